// Which Comedi device stands behind each driver device number, read from
// quorbit-comedi.ini beside the program (a private profile file like the
// program's own settings):
//
//   ; device 1 is the first Comedi board, device 2 a second one
//   [Device1]
//   File=/dev/comedi0
//   [Device2]
//   File=/dev/comedi1
//   Type=39            ; answer this board type code instead of the looked-up one
//   AiSubdevice=0      ; Comedi subdevice of the inputs (default: the first AI one)
//   AoSubdevice=1      ; Comedi subdevice of the outputs (default: the first AO one)
//   AiRange=0          ; the Comedi input range that stands for gain 1
//   AoRange=0          ; the Comedi output range
//   Reference=ground   ; inputs: ground, common, diff or other (outputs: ground)
//
// Without the file, or without a device's section or key, device n is
// /dev/comedi(n-1) with the defaults above. "File=" with an empty value
// hides device n. The environment variable QUORBIT_COMEDI_INI names
// another file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qcomedi {

inline constexpr std::string_view kConfigFileName = "quorbit-comedi.ini";
inline constexpr const char* kConfigEnvironment = "QUORBIT_COMEDI_INI";
// Driver device numbers run from 1 to 16.
inline constexpr int kMaxDevices = 16;
// A file larger than this is no configuration file; only its start is read.
inline constexpr std::size_t kMaxConfigBytes = 64 * 1024;

struct DeviceSetup {
    std::string file;       // empty: no device
    std::int32_t type = -1; // -1: the code found from the board name
    int aiSubdevice = -1;   // -1: the first analog input subdevice
    int aoSubdevice = -1;   // -1: the first analog output subdevice
    int aiRange = 0;        // range of gain 1
    int aoRange = 0;
    unsigned reference = 0; // of the inputs; AREF_GROUND
};

// The value of `key` in `section` of an INI text, with the rules of the
// program's settings files: names match without regard to case, lines and
// values are trimmed, a value quoted with " or ' at both ends loses the
// quotes, ';' starts a comment line, the first matching section and key
// win. Returns false when there is no such key.
bool FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value);

// Every key line of the first section of that name, in order, trimmed and
// unquoted as FindIniValue gives them (a key may come more than once).
std::vector<std::pair<std::string, std::string>> ReadIniSection(std::string_view text,
                                                                std::string_view section);

// An integer value as the program's settings files read one: optional
// sign, then digits up to the first non-digit. False when there is no digit.
bool ParseIniInteger(std::string_view value, long long& number);

// The setup of device n (1-16) from an INI text (empty when there is no file).
DeviceSetup ReadDeviceSetup(std::string_view text, int device);

// The configuration text: the file QUORBIT_COMEDI_INI names, else
// quorbit-comedi.ini in the folder of the running program; empty when it
// cannot be read.
std::string LoadConfigText();

// The same for another driver library's file: the file the environment
// variable names, else fileName in the folder of the running program.
std::string LoadConfigText(const char* environment, std::string_view fileName);

} // namespace qcomedi
