// What the about box tells of the machine, in the lines it always had: the
// processor, the coprocessor and the system, the free memory and the free
// share of it. On Linux they are what the kernel reports:
// - processor: "CPU " and the "model name" of /proc/cpuinfo; without one (some
//   other architectures) the x86 "cpu family" as the box told it (2 "CPU
//   Intel 286", 3 "CPU Intel 386", 4 or higher "CPU Intel 486+"), else "CPU
//   unknown";
// - "coprocessor" when the processor has a floating-point unit ("fpu: yes"
//   or an "fpu" flag on x86, "fp" or "vfp" among the features on ARM),
//   else "no coprocessor";
// - the system: its name and release from uname ("Linux 6.1.0-18-amd64");
// - free memory: MemAvailable of /proc/meminfo;
// - free system resources: MemAvailable as a share of MemTotal.
#pragma once

#include <string>
#include <string_view>

namespace quorbit::app {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // "<processor>, <coprocessor>, <mode>".
    virtual std::string Description() = 0;
    virtual unsigned long FreeMemoryKb() = 0;
    virtual int FreeResourcesPercent() = 0;
};

std::string ProcessorText(std::string_view cpuinfo);
std::string_view CoprocessorText(std::string_view cpuinfo);
// "<name> <release>"; "unknown system" without a name.
std::string SystemText(std::string_view name, std::string_view release);
// The kilobytes of a /proc/meminfo line ("MemTotal"); false when there is
// none. ParseMemAvailableKb reads MemAvailable.
bool ParseMemInfoKb(std::string_view meminfo, std::string_view key, unsigned long& kb);
bool ParseMemAvailableKb(std::string_view meminfo, unsigned long& kb);
// The free share in percent, rounded down; 0 for a limit of 0.
int FreePercent(unsigned long inUse, unsigned long limit);

// The running machine's figures, read from /proc at each call.
class ProcSystemInfo final : public SystemInfo {
public:
    std::string Description() override;
    unsigned long FreeMemoryKb() override;
    int FreeResourcesPercent() override;
};

} // namespace quorbit::app
