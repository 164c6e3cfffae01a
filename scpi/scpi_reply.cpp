#include "scpi_reply.h"

#include <charconv>
#include <cmath>

#include "scpi_config.h"

namespace qscpi {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// from_chars takes no leading '+'; SCPI numbers often carry one.
bool ParseNumberField(std::string_view s, double& value) {
    s = TrimReply(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') {
            return false;
        }
    }
    if (s.empty()) {
        return false;
    }
    double x = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(x)) {
        return false;
    }
    value = x;
    return true;
}

} // namespace

std::string_view TrimReply(std::string_view reply) {
    while (!reply.empty() && IsBlank(reply.front())) {
        reply.remove_prefix(1);
    }
    while (!reply.empty() && IsBlank(reply.back())) {
        reply.remove_suffix(1);
    }
    return reply;
}

bool ParseReplyNumber(std::string_view reply, double& value) {
    return ParseNumberField(reply, value);
}

bool ParseReplyList(std::string_view reply, double* values, std::size_t count) {
    reply = TrimReply(reply);
    // The fields are checked first and written after, so that a bad list
    // leaves the buffer as it was.
    std::string_view rest = reply;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = rest.find(',');
        if ((comma == std::string_view::npos) != (i + 1 == count)) {
            return false;
        }
        double x = 0;
        if (!ParseNumberField(rest.substr(0, comma), x)) {
            return false;
        }
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    if (count == 0) {
        return reply.empty();
    }
    rest = reply;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = rest.find(',');
        ParseNumberField(rest.substr(0, comma), values[i]);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return true;
}

bool ParseErrorReply(std::string_view reply, int& code, std::string& message) {
    reply = TrimReply(reply);
    const std::size_t comma = reply.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    std::string_view number = TrimReply(reply.substr(0, comma));
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    int n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size()) {
        return false;
    }
    std::string_view text = TrimReply(reply.substr(comma + 1));
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return false;
    }
    text = text.substr(1, text.size() - 2);
    const std::size_t detail = text.find(';');
    code = n;
    message.assign(text.substr(0, detail));
    return true;
}

std::string IdnModel(std::string_view idn) {
    idn = TrimReply(idn);
    const std::size_t first = idn.find(',');
    if (first == std::string_view::npos) {
        return {};
    }
    std::string_view model = idn.substr(first + 1);
    model = TrimReply(model.substr(0, model.find(',')));
    constexpr std::string_view kPrefix = "MODEL";
    if (model.size() >= kPrefix.size() && SameText(model.substr(0, kPrefix.size()), kPrefix)) {
        model = TrimReply(model.substr(kPrefix.size()));
    }
    return std::string(model.substr(0, 32));
}

bool ParseStatusByte(std::string_view reply, int& value) {
    double x = 0;
    if (!ParseNumberField(reply, x) || x < 0 || x > 255 || x != std::floor(x)) {
        return false;
    }
    value = static_cast<int>(x);
    return true;
}

} // namespace qscpi
