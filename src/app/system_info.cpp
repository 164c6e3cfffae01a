#include "app/system_info.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorbit::app {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The value of the first "key : value" line of /proc/cpuinfo with this key.
bool FieldValue(std::string_view text, std::string_view key, std::string_view& value) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (Trim(line.substr(0, colon)) == key) {
            value = Trim(line.substr(colon + 1));
            return true;
        }
    }
    return false;
}

bool HasWord(std::string_view words, std::string_view word) {
    while (!words.empty()) {
        const std::size_t end = words.find_first_of(" \t");
        if (words.substr(0, end) == word)
            return true;
        if (end == std::string_view::npos)
            break;
        words.remove_prefix(end + 1);
    }
    return false;
}

std::string ReadFile(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    if (ok)
        s << in.rdbuf();
    return s.str();
}

} // namespace

std::string ProcessorText(std::string_view cpuinfo) {
    // The model as the kernel names it ("Intel(R) Xeon(R) CPU E5-2690 v4 @
    // 2.60GHz"), its runs of blanks made one; on machines whose cpuinfo has
    // no model name, the family as the box always told it.
    std::string_view model;
    if (FieldValue(cpuinfo, "model name", model) && !model.empty()) {
        std::string out = "CPU ";
        for (char c : model) {
            if ((c == ' ' || c == '\t') && (out.back() == ' '))
                continue;
            out += c == '\t' ? ' ' : c;
        }
        return out;
    }
    std::string_view family;
    if (FieldValue(cpuinfo, "cpu family", family)) {
        int n = 0;
        bool digits = !family.empty();
        for (char c : family) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            n = n * 10 + (c - '0');
            if (n > 1000)
                break;
        }
        if (digits) {
            if (n == 2)
                return "CPU Intel 286";
            if (n == 3)
                return "CPU Intel 386";
            if (n >= 4)
                return "CPU Intel 486+";
        }
    }
    return "CPU unknown";
}

std::string_view CoprocessorText(std::string_view cpuinfo) {
    std::string_view v;
    if (FieldValue(cpuinfo, "fpu", v))
        return v == "yes" ? "coprocessor" : "no coprocessor";
    if (FieldValue(cpuinfo, "flags", v) && HasWord(v, "fpu"))
        return "coprocessor";
    if (FieldValue(cpuinfo, "Features", v) &&
        (HasWord(v, "fp") || HasWord(v, "vfp") || HasWord(v, "vfpv3") || HasWord(v, "vfpv4")))
        return "coprocessor";
    return "no coprocessor";
}

std::string SystemText(std::string_view name, std::string_view release) {
    if (name.empty())
        return "unknown system";
    std::string out(name);
    if (!release.empty())
        out += " " + std::string(release);
    return out;
}

bool ParseMemAvailableKb(std::string_view meminfo, unsigned long& kb) {
    return ParseMemInfoKb(meminfo, "MemAvailable", kb);
}

bool ParseMemInfoKb(std::string_view meminfo, std::string_view key, unsigned long& kb) {
    std::string_view v;
    if (!FieldValue(meminfo, key, v))
        return false;
    unsigned long n = 0;
    bool any = false;
    for (char c : v) {
        if (c < '0' || c > '9')
            break;
        if (n > (~0UL - 9) / 10)
            return false;
        n = n * 10 + static_cast<unsigned long>(c - '0');
        any = true;
    }
    if (!any)
        return false;
    kb = n;
    return true;
}

int FreePercent(unsigned long inUse, unsigned long limit) {
    if (limit == 0)
        return 0;
    if (inUse >= limit)
        return 0;
    return static_cast<int>((static_cast<unsigned long long>(limit - inUse) * 100) / limit);
}

std::string ProcSystemInfo::Description() {
    bool cpuOk = false;
    const std::string cpuinfo = ReadFile("/proc/cpuinfo", cpuOk);
    utsname system{};
    const bool named = ::uname(&system) == 0;
    std::string out = ProcessorText(cpuinfo);
    out += ", ";
    out += CoprocessorText(cpuinfo);
    out += ", ";
    out += named ? SystemText(system.sysname, system.release) : SystemText("", "");
    return out;
}

unsigned long ProcSystemInfo::FreeMemoryKb() {
    bool ok = false;
    const std::string meminfo = ReadFile("/proc/meminfo", ok);
    unsigned long kb = 0;
    if (ok && ParseMemAvailableKb(meminfo, kb))
        return kb;
    return 0;
}

int ProcSystemInfo::FreeResourcesPercent() {
    // The share of the memory still available to programs: what running
    // out of stops a measurement on this system.
    bool ok = false;
    const std::string meminfo = ReadFile("/proc/meminfo", ok);
    unsigned long available = 0, total = 0;
    if (!ok || !ParseMemInfoKb(meminfo, "MemAvailable", available) ||
        !ParseMemInfoKb(meminfo, "MemTotal", total))
        return 0;
    return FreePercent(total > available ? total - available : 0, total);
}

} // namespace quorbit::app
