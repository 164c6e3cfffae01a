// Arbitrary bytes as an instrument's reply: every parser stays inside it,
// writes a list only when the whole list is good, and what it takes from
// the reply is no longer than the reply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scpi_models.h"
#include "scpi_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    double x = 0;
    if (qscpi::ParseReplyNumber(reply, x) && !std::isfinite(x)) {
        std::abort();
    }
    double list[4] = {1, 2, 3, 4};
    const std::size_t count = size % 5;
    if (!qscpi::ParseReplyList(reply, list, count)) {
        for (int i = 0; i < 4; ++i) {
            if (list[i] != i + 1) {
                std::abort();
            }
        }
    }
    int code = 0;
    std::string message;
    if (qscpi::ParseErrorReply(reply, code, message) && message.size() > size) {
        std::abort();
    }
    const std::string model = qscpi::IdnModel(reply);
    if (model.size() > size || model.size() > 32) {
        std::abort();
    }
    qscpi::FindModel(model);
    int status = -1;
    if (qscpi::ParseStatusByte(reply, status) && (status < 0 || status > 255)) {
        std::abort();
    }
    return 0;
}
