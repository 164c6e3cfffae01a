// Arbitrary bytes as quorbit-scpi.ini, and as one resource name: reading
// every device's setup stays inside the text, and what is read keeps to
// its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scpi_config.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void CheckChannel(const qscpi::ChannelSetup& c, std::size_t size) {
    Check(c.resourceName.size() <= size && c.timeoutMs >= 1 && c.timeoutMs <= 600000);
    Check(c.fullScale > 0 && c.fullScale <= 100 && c.compliance >= 0 && c.range >= 0);
    Check(c.serial.dataBits >= 5 && c.serial.dataBits <= 8 && c.serial.stopBits >= 1 &&
          c.serial.stopBits <= 2 && c.serial.baud >= 50);
    Check(c.senseChannel >= 1 && c.senseChannel <= 2 && c.input.size() <= 8);
    Check(c.filter >= -1 && c.filter <= 1 && c.autozero >= -1 && c.autozero <= 1);
    if (c.resource.kind == qscpi::LinkKind::Tcp) {
        Check(c.resource.port >= 1 && c.resource.port <= 65535 && !c.resource.host.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int device = 1; device <= qscpi::kMaxDevices; ++device) {
        const qscpi::DeviceSetup s = qscpi::ReadDeviceSetup(text, device);
        Check(s.dacs.size() <= qscpi::kMaxChannels && s.adcs.size() <= qscpi::kMaxChannels);
        for (const qscpi::ChannelSetup& c : s.dacs) {
            CheckChannel(c, size);
        }
        for (const qscpi::ChannelSetup& c : s.adcs) {
            CheckChannel(c, size);
        }
    }
    qscpi::Resource r;
    if (qscpi::ParseResource(text, r)) {
        Check(r.kind != qscpi::LinkKind::None && r.host.size() + r.path.size() <= size);
    } else {
        Check(r.kind == qscpi::LinkKind::None);
    }
    return 0;
}
