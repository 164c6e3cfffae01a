// Feeds arbitrary bytes to the option parser as an options file, as a
// command-line text and as shell-split arguments, and asks for options of
// every kind. Errors go to a recording sink, so the parser must stay inside
// its buffers and in a defined state after each of them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/cmdline.h"

namespace {

using quorbit::OptionParser;
using quorbit::OptionSource;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool IsKnownMessage(const std::string& m) {
    return m.starts_with("Invalid -") || m.starts_with("Can't open option's file '") ||
           m == "Options file error: file bigger than 4096 bytes\n" ||
           m == "Internal Error in line 1 of file cmdline";
}

// Buffers of exactly the asked size on the heap, so a write past the end is
// caught by the address sanitizer.
void AskEverything(OptionParser& parser, std::string_view name) {
    const std::size_t sizes[] = {0, 1, 7, 512};
    for (OptionSource source : {OptionSource::CommandLine, OptionSource::OptionsText}) {
        for (std::size_t size : sizes) {
            std::unique_ptr<char[]> value(new char[size + 1]);
            if (size > 0) {
                std::memset(value.get(), 'q', size);
            }
            value[size] = '\xAB';
            const int position = parser.FindOption(source, name, value.get(), size);
            Check(value[size] == '\xAB');
            if (position != 0 && size > 0) {
                Check(std::strlen(value.get()) < size);
            }
            const int found = parser.GetStringOption(source, name, "dflt", value.get(), size);
            Check(found >= -1 && found <= 1);
            Check(value[size] == '\xAB');
        }
        parser.GetIntegerOption(source, name, 3);
        parser.GetRealOption(source, name, 0.5);
        parser.GetSwitchOption(source, name, true);
    }
    for (std::size_t size : sizes) {
        std::unique_ptr<char[]> value(new char[size + 1]);
        value[size] = '\xAB';
        parser.GetStringOptionWithDefault(name, "anonymous", value.get(), size);
        Check(value[size] == '\xAB');
        if (size > 0) {
            Check(std::strlen(value.get()) < size);
        }
    }
    for (int n = 0; n < 4; ++n) {
        parser.GetPositionalArgument(n);
    }
}

void AskAll(OptionParser& parser, std::string_view input) {
    // One name with a value ("i:" and "d:" are asked for the same way),
    // the options file, the empty and the bare names, and one from the input.
    for (std::string_view name : {"u:", "@", "", "-"}) {
        AskEverything(parser, name);
    }
    AskEverything(parser, input.substr(0, input.size() % 4));
    Check(std::strlen(parser.OptionsText()) <= OptionParser::OptionsFileLimit);
    Check(parser.ArgumentCount() >= 1);
    Check(std::string_view(parser.Argument(0)) == "prog.exe");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Twice the options file's limit covers every path of the parser.
    if (size > 2 * OptionParser::OptionsFileLimit)
        return -1;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The options file lives in memory; its name comes first on every
    // command line, so an "@" in the input itself never opens another file.
    const int fd = memfd_create("options", 0);
    if (fd < 0) {
        return 0;
    }
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string at = "-@/proc/self/fd/" + std::to_string(fd);

    std::vector<std::string> messages;
    OptionParser parser;
    parser.fatal = [&messages](const std::string& m) { messages.push_back(m); };

    // As a command-line text.
    const int split = parser.SplitCommandLine(at + " " + std::string(input));
    Check(split == 0 || split == 1);
    Check(split == 1 || !messages.empty());
    Check(split == 1 || parser.OptionsText()[0] == '\0');
    AskAll(parser, input);

    // As arguments split by a shell, at the zero bytes of the input.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= input.size() && pieces.size() < 64) {
        const std::size_t stop = std::min(input.find('\0', start), input.size());
        pieces.emplace_back(input.substr(start, stop - start));
        start = stop + 1;
    }
    std::vector<const char*> argv{"quorbit", at.c_str()};
    for (const std::string& piece : pieces) {
        argv.push_back(piece.c_str());
    }
    parser.SetArguments(static_cast<int>(argv.size()), argv.data());
    AskAll(parser, input);

    // As options text set directly, cut at the limit.
    parser.SetOptionsText(input);
    AskAll(parser, input);

    close(fd);
    for (const std::string& m : messages) {
        Check(IsKnownMessage(m));
    }
    Check(parser.ErrorCount() == static_cast<int>(messages.size()));
    return 0;
}
