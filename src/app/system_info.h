// What the about box tells of the machine: the processor, the coprocessor
// and the operating mode, the free memory and the free share of the
// program's system resources.
//
// The texts are those the program always showed; on Linux they are chosen
// from /proc:
// - processor, from the "cpu family" of /proc/cpuinfo (an x86 machine):
//   family 2 "CPU Intel 286", 3 "CPU Intel 386", 4 or higher "CPU Intel
//   486+"; no such field (another architecture) "CPU unknown";
// - "coprocessor" when the processor has a floating-point unit ("fpu: yes"
//   or an "fpu" flag on x86, "fp" or "vfp" among the features on ARM),
//   else "no coprocessor";
// - "enchaced mode" (paged virtual memory, which every Linux kernel
//   manages) when /proc/meminfo can be read, else "unknown Windows mode";
// - free memory: MemAvailable of /proc/meminfo;
// - free system resources: the share of the process's open-file limit not
//   in use, the nearest thing to the window system's shared heaps that
//   running out of would stop the program.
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

std::string_view ProcessorText(std::string_view cpuinfo);
std::string_view CoprocessorText(std::string_view cpuinfo);
std::string_view ModeText(bool pagedMemory);
// The MemAvailable line's kilobytes; false when there is none.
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
