#include "files/profile_text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "shell/field_helpers.h"

namespace quorbit {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void LowerInto(std::string& out, std::string_view s) {
    out.assign(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

std::string WithoutLineEnds(std::string_view value) {
    std::string out(value);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// A C text read into a buffer ends at its first NUL.
std::string_view UpToNul(std::string_view s) {
    const std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// The text that the real and long reads convert: the value (or "?" for a
// missing key) as read into their 512-character buffer.
std::string_view NumberText(std::optional<std::string_view> value) {
    std::string_view text = value ? *value : std::string_view("?");
    text = text.substr(0, std::min(text.size(), kSettingTextSize - 1));
    return UpToNul(text);
}

} // namespace

void ProfileBuilder::Write(std::string_view section, std::string_view key, std::string_view value) {
    const std::string lowerSection = Lower(section);
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const Section& s) { return Lower(s.name) == lowerSection; });
    if (it == sections_.end()) {
        sections_.push_back(Section{std::string(section), {}, {}});
        it = sections_.end() - 1;
    }
    std::string lowerKey = Lower(key);
    const auto found = it->index.find(lowerKey);
    if (found != it->index.end()) {
        it->keys[found->second].value = WithoutLineEnds(value);
        return;
    }
    it->index.emplace(std::move(lowerKey), it->keys.size());
    it->keys.push_back(Key{std::string(key), WithoutLineEnds(value)});
}

std::string ProfileBuilder::Text() const {
    std::size_t size = 0;
    for (const Section& s : sections_) {
        size += s.name.size() + 4;
        for (const Key& k : s.keys)
            size += k.name.size() + k.value.size() + 3;
    }
    std::string text;
    text.reserve(size);
    for (const Section& s : sections_) {
        text.push_back('[');
        text.append(s.name);
        text.append("]\r\n");
        for (const Key& k : s.keys) {
            text.append(k.name);
            text.push_back('=');
            text.append(k.value);
            text.append("\r\n");
        }
    }
    return text;
}

ProfileLookup::Id ProfileLookup::Want(std::string_view section, std::string_view key) {
    auto& keys = sections_[Lower(section)];
    const auto [it, added] = keys.emplace(Lower(key), values_.size());
    if (added)
        values_.emplace_back();
    return it->second;
}

void ProfileLookup::Collect(std::string_view text) {
    std::fill(values_.begin(), values_.end(), std::nullopt);
    // Only the first section of a name is read: the wanted sections met so
    // far.
    std::unordered_set<const void*> seen;
    const std::unordered_map<std::string, Id>* current = nullptr;
    std::string name;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = TrimProfileText(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                LowerInto(name, TrimProfileText(line.substr(1, close - 1)));
                current = nullptr;
                const auto it = sections_.find(name);
                if (it != sections_.end() && seen.insert(&it->second).second)
                    current = &it->second;
                continue;
            }
        }
        if (current == nullptr || line.front() == ';')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        LowerInto(name, TrimProfileText(line.substr(0, eq)));
        const auto it = current->find(name);
        if (it != current->end() && !values_[it->second])
            values_[it->second] = CleanProfileValue(line.substr(eq + 1));
    }
}

std::optional<std::string_view> ProfileLookup::Value(Id id) const {
    return id < values_.size() ? values_[id] : std::nullopt;
}

std::string ProfileStringValue(std::optional<std::string_view> value, std::string_view defaultText,
                               std::size_t size) {
    if (size == 0)
        return {};
    std::string_view text = value ? *value : CleanProfileValue(defaultText);
    text = text.substr(0, std::min(text.size(), size - 1));
    return std::string(UpToNul(text));
}

std::int16_t ProfileIntValue(std::optional<std::string_view> value, int defaultValue) {
    const std::uint32_t n = ProfileIntFromText(value ? *value : std::string_view(), defaultValue);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFFu));
}

double ProfileRealValue(std::optional<std::string_view> value, double defaultValue) {
    const std::string_view text = NumberText(value);
    if (!text.empty() && text.front() == '?')
        return defaultValue;
    double v = 0;
    if (!ParseRealPrefix(text, v))
        return 0;
    return v;
}

std::int32_t ProfileLongValue(std::optional<std::string_view> value, std::int32_t defaultValue) {
    const std::string_view text = NumberText(value);
    if (!text.empty() && text.front() == '?')
        return defaultValue;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative)
        n = 0u - n;
    return static_cast<std::int32_t>(n);
}

} // namespace quorbit
