// A stand-in for comedilib (libcomedi.so.0) with one board and no kernel:
// the Comedi adapter's tests load it in place of the real library, so the
// adapter's own code runs against a board whose every answer and every
// failure the test decides.
//
// The board, "pci-mio-16xe-50" by default, behind /dev/comedi0:
//   subdevice 0: analog input, 16 channels, 16-bit (maxdata 65535, or what
//                the test sets), ranges
//                +-10, +-5, +-1, +-0.1 V, 0..10, 0..5, 0..1, 0..0.1 V;
//                commands with scans of at least 50000 ns (20 kHz)
//   subdevice 1: analog output, 2 channels, 12-bit (maxdata 4095), ranges
//                +-10 V and 0..10 V; commands with scans of at least 1000 ns
//   subdevice 2: digital I/O, 8 channels, no commands
// An input command's samples are ready at once in a file the command's fd
// reads; an output command's fd is the write end of a pipe whose read end
// the test reads from.
//
// In a subprocess the environment sets it up: FAKE_COMEDI_DEVICES lists the
// device files that open, separated by ':' (empty: none), FAKE_COMEDI_BOARD
// names the board.
#pragma once

#include <comedilib.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace fake_comedi {

// Every comedilib function the fake has; each can be made to fail.
enum Call {
    Open,
    Close,
    GetBoardName,
    FindSubdeviceByType,
    GetSubdeviceType,
    GetSubdeviceFlags,
    GetNChannels,
    GetMaxdata,
    GetNRanges,
    GetRange,
    DataRead,
    DataWrite,
    GetCmdGenericTimed,
    CommandTest,
    Command,
    Cancel,
    Fileno,
    InternalTrigger,
    GetReadSubdevice,
    GetWriteSubdevice,
    SetReadSubdevice,
    SetWriteSubdevice,
    ApplyCalibration,
    GetDefaultCalibrationPath,
    ParseCalibrationFile,
    ApplyParsedCalibration,
    kCallCount
};
const char* CallName(Call call);

struct DataCall {
    unsigned subdevice, chan, range, aref;
    lsampl_t sample;
};

struct CommandRecord {
    comedi_cmd cmd; // chanlist points into `chanlist` below
    std::vector<unsigned> chanlist;
    bool triggered = false;
    bool cancelled = false;
};

struct State {
    std::vector<std::string> devices{"/dev/comedi0"};
    std::string boardName = "pci-mio-16xe-50";
    // The sample an input channel gives on a range; index counts the
    // samples taken so far (single readings and command samples alike).
    std::function<lsampl_t(unsigned chan, unsigned range, unsigned index)> input;
    unsigned inputIndex = 0;
    // The input converter: its highest sample, and 32-bit samples in its
    // stream (as Comedi gives them for converters wider than 16 bits).
    lsampl_t aiMaxdata = 65535;
    bool aiLongSamples = false;
    // An input command's stream ends this many samples early.
    unsigned samplesMissing = 0;

    std::vector<DataCall> reads, writes;
    // comedi_calibrate's file for the board: without it parsing or applying
    // a calibration fails, as for a board never calibrated.
    bool calibrationFile = false;
    // The settings in the file, as (subdevice, range); empty: one for every
    // range of every subdevice.
    std::vector<std::array<unsigned, 2>> calibrationSettings;
    // When set, the file that every parse reads from disk instead: a line
    // "subdevice range" for each setting, followed by its caldac values.
    std::string calibrationPath;
    std::vector<DataCall> calibrations; // applied: subdevice, chan, range, aref
    std::vector<CommandRecord> commands;
    int openHandles = 0;
    // The subdevices of the device file's input and output streams.
    int readSubdevice = 0, writeSubdevice = 1;
    // The read end of the last output command's pipe (-1: none).
    int outputPipe = -1;
    // A board taken out: every call on it fails, its output pipe breaks, and
    // its handles stay dead even when it is plugged in again.
    bool unplugged = false;
    int generation = 0;
    // Called before every call of the fake, with the call's kind.
    std::function<void(Call)> beforeCall;

    std::array<long, kCallCount> calls{};
    // Calls beyond this many of a function fail (-1: never).
    std::array<long, kCallCount> failAfter{};
};

// The fake's state; Reset gives the board above with no failures (and the
// environment's settings).
State& TheState();
void Reset();
void FailFrom(Call call, long after = 0);
void Unplug();
// The board is back: it opens again (as a new handle).
void Replug();

} // namespace fake_comedi
