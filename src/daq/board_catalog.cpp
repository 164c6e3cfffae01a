/*
 * Resolves a board type code or SCXI module ID to a name and a board type code to its amplifier
 * gains, trying constant tables first for boards and profile files after that. The name and gain
 * lookups are independent: code 11 has built-in gains but takes its name from the file, while code
 * 7 has a built-in name but takes its gains from the file. File gains pass through a tolerant
 * parser, so a gain list handed to a caller has at least one entry. Nothing is cached, so each
 * fallback reads the profile again.
 */
#include "daq/board_catalog.h"

#include <charconv>
#include <cmath>

#include "daq/board_names.h"
#include "settings/ini_file.h"

namespace quorbit::daq {

namespace {

constexpr float kGainsLowLevel[] = {1, 10, 100, 500};
constexpr float kGainsHighLevel[] = {1, 2, 4, 8};
constexpr float kGainsESeries[] = {0.5f, 1, 2, 5, 10, 20, 50, 100};
constexpr float kGainsXSeries[] = {1, 2, 5, 10, 20, 50, 100};
constexpr float kGainsXE50[] = {1, 2, 10, 100};
constexpr float kGainsFixed[] = {1};

// Pairs one gain list with the type codes that share it. Both spans view the constant arrays here,
// so copying a group copies no data.
struct GainGroup {
    std::span<const float> gains;
    std::span<const std::int32_t> codes;
};

constexpr std::int32_t kCodesLowLevel[] = {0, 1, 2, 21, 22};
constexpr std::int32_t kCodesHighLevel[] = {4, 5, 6, 23, 24};
constexpr std::int32_t kCodesESeries[] = {11, 20, 25, 32, 36, 37, 38,  40, 44,
                                          50, 51, 52, 53, 59, 60, 205, 206};
constexpr std::int32_t kCodesXSeries[] = {19, 28, 30, 33, 48, 57, 58, 201, 204};
constexpr std::int32_t kCodesXE50[] = {39, 41, 42, 43, 202};
constexpr std::int32_t kCodesFixed[] = {13, 31, 49, 54, 55, 56};

// No code appears in two groups, so their order does not matter; keep it so, because the search
// stops at the first match.
constexpr GainGroup kGainGroups[] = {
    {kGainsLowLevel, kCodesLowLevel}, {kGainsHighLevel, kCodesHighLevel},
    {kGainsESeries, kCodesESeries},   {kGainsXSeries, kCodesXSeries},
    {kGainsXE50, kCodesXE50},         {kGainsFixed, kCodesFixed},
};

bool IsGainSeparator(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';' || c == '\t' || c == ':';
}

// A gain token: the whole token must be a decimal number, positive and
// finite as a float.
bool ParseGain(std::string_view token, float& gain) {
    // std::from_chars does not accept a leading plus sign, so "+5" is parsed as "5"; a lone "+"
    // becomes empty and fails below.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
    }
    double value = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    const float narrowed = static_cast<float>(value);
    // This also refuses "inf" and "nan", which from_chars accepts, and values such as 1e-60 that
    // narrow to zero.
    if (!std::isfinite(narrowed) || !(narrowed > 0.0f)) {
        return false;
    }
    gain = narrowed;
    return true;
}

BoardNameText NameFromFile(std::string_view file, std::int32_t code, std::string_view directory) {
    BoardNameText name;
    const std::string section = std::to_string(code);
    ReadProfileString(section, "name", "???", name.data(), name.capacity(),
                      ConfigFilePath(directory, file));
    return name;
}

} // namespace

std::string ConfigFilePath(std::string_view directory, std::string_view file) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += file;
    return path;
}

BoardNameText BoardName(std::int32_t typeCode, std::string_view directory) {
    for (const NamedBoard& board : kBoardNames) {
        if (board.code == typeCode) {
            return BoardNameText(board.name);
        }
    }
    return NameFromFile(kBoardConfigFile, typeCode, directory);
}

// Module IDs are numbered apart from board codes, so the built-in board names are not consulted.
BoardNameText ScxiModuleName(std::int32_t moduleId, std::string_view directory) {
    return NameFromFile(kModuleConfigFile, moduleId, directory);
}

std::span<const float> BuiltInGains(std::int32_t typeCode) {
    for (const GainGroup& group : kGainGroups) {
        for (std::int32_t code : group.codes) {
            if (code == typeCode) {
                return group.gains;
            }
        }
    }
    // The empty span is what sends BoardGains to the file.
    return {};
}

std::vector<float> ParseGains(std::string_view text) {
    std::vector<float> gains;
    std::size_t pos = 0;
    while (pos < text.size() && gains.size() < kMaxGains) {
        while (pos < text.size() && IsGainSeparator(text[pos])) {
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < text.size() && !IsGainSeparator(text[pos])) {
            ++pos;
        }
        float gain = 0;
        // Trailing separators leave an empty token, which is passed over: "1, x2;5 " yields 1 and
        // 5.
        if (pos > start && ParseGain(text.substr(start, pos - start), gain)) {
            gains.push_back(gain);
        }
    }
    if (gains.empty()) {
        gains.push_back(1.0f);
    }
    return gains;
}

std::vector<float> BoardGains(std::int32_t typeCode, std::string_view directory) {
    const std::span<const float> builtIn = BuiltInGains(typeCode);
    if (!builtIn.empty()) {
        return std::vector<float>(builtIn.begin(), builtIn.end());
    }
    const std::string text = ReadProfileString(std::to_string(typeCode), "gains", "1.0",
                                               ConfigFilePath(directory, kBoardConfigFile));
    return ParseGains(text);
}

} // namespace quorbit::daq
