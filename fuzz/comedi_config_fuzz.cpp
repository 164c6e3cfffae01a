// Arbitrary bytes as quorbit-comedi.ini: reading every device's setup stays
// inside the text, and the values found are within their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comedi_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int device = 1; device <= qcomedi::kMaxDevices; ++device) {
        const qcomedi::DeviceSetup s = qcomedi::ReadDeviceSetup(text, device);
        if (s.type < -1 || s.aiSubdevice < -1 || s.aiSubdevice > 255 || s.aoSubdevice < -1 ||
            s.aoSubdevice > 255 || s.aiRange < 0 || s.aiRange > 255 || s.aoRange < 0 ||
            s.aoRange > 255 || s.reference > 3 || s.file.size() > size + 16) {
            std::abort();
        }
    }
    return 0;
}
