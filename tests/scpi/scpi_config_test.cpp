// quorbit-scpi.ini and the resource names in it, read on their own.
#include <gtest/gtest.h>

#include <filesystem>

#include "scpi_config.h"
#include "scpi_link.h"
#include "settings/temp_dir.h"

namespace qscpi {
namespace {

struct ResourceCase {
    const char* text;
    bool ok;
    LinkKind kind;
    const char* host;
    int port;
    const char* path;
    int vendor, product;
    const char* serial;
};

const ResourceCase kResources[] = {
    {"TCPIP0::10.0.0.5::5025::SOCKET", true, LinkKind::Tcp, "10.0.0.5", 5025, "", -1, -1, ""},
    {"tcpip::lakeshore.lab::7777::socket", true, LinkKind::Tcp, "lakeshore.lab", 7777, "", -1, -1,
     ""},
    {"TCPIP1::::5025::SOCKET", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"TCPIP0::10.0.0.5::0::SOCKET", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"TCPIP0::10.0.0.5::65536::SOCKET", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"TCPIP0::10.0.0.5::50x25::SOCKET", false, LinkKind::None, "", 0, "", -1, -1, ""},
    // VXI-11 and HiSLIP need a VISA library; we speak raw sockets only.
    {"TCPIP0::10.0.0.5::INSTR", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"TCPIP0::10.0.0.5::hislip0::INSTR", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"TCPIPX::10.0.0.5::5025::SOCKET", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"ASRL/dev/ttyUSB0::INSTR", true, LinkKind::Serial, "", 0, "/dev/ttyUSB0", -1, -1, ""},
    {"asrl/dev/ttyS1", true, LinkKind::Serial, "", 0, "/dev/ttyS1", -1, -1, ""},
    {"ASRL3::INSTR", true, LinkKind::Serial, "", 0, "/dev/ttyS2", -1, -1, ""},
    {"ASRL0::INSTR", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"ASRL/dev/ttyUSB0::SOCKET", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"/dev/ttyUSB1", true, LinkKind::Serial, "", 0, "/dev/ttyUSB1", -1, -1, ""},
    {"/dev/usbtmc0", true, LinkKind::Usbtmc, "", 0, "/dev/usbtmc0", -1, -1, ""},
    {"USB0::0x05E6::0x2450::04412345::INSTR", true, LinkKind::Usbtmc, "", 0, "", 0x05E6, 0x2450,
     "04412345"},
    {"USB::1510::8448::INSTR", true, LinkKind::Usbtmc, "", 0, "", 1510, 8448, ""},
    {"USB0::0x2A8D::0x1301::MY53212345::0::INSTR", true, LinkKind::Usbtmc, "", 0, "", 0x2A8D,
     0x1301, "MY53212345"},
    {"USB0::0x12345::0x2450::INSTR", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"USB0::0x05E6::INSTR", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"GPIB0::12::INSTR", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"", false, LinkKind::None, "", 0, "", -1, -1, ""},
    {"::::::::::::::::::::", false, LinkKind::None, "", 0, "", -1, -1, ""},
};

TEST(ScpiResource, NamesAsLabsWriteThem) {
    for (const ResourceCase& c : kResources) {
        SCOPED_TRACE(c.text);
        Resource r;
        r.port = 99; // a failed parse leaves nothing of an earlier one
        EXPECT_EQ(ParseResource(c.text, r), c.ok);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.port, c.port);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.vendor, c.vendor);
        EXPECT_EQ(r.product, c.product);
        EXPECT_EQ(r.serial, c.serial);
    }
}

TEST(ScpiConfig, ChannelsCountFromZeroUpToTheFirstMissing) {
    const DeviceSetup s = ReadDeviceSetup("[Device2]\n"
                                          "Dac0=TCPIP0::10.0.0.5::1394::SOCKET\n"
                                          "Dac1=TCPIP0::10.0.0.6::5025::SOCKET\n"
                                          "Dac3=TCPIP0::10.0.0.7::5025::SOCKET\n"
                                          "Adc0=ASRL/dev/ttyUSB0::INSTR\n",
                                          2);
    ASSERT_EQ(s.dacs.size(), 2u);
    EXPECT_EQ(s.dacs[1].resource.host, "10.0.0.6");
    ASSERT_EQ(s.adcs.size(), 1u);
    EXPECT_EQ(s.type, kScpiBoardType);
    EXPECT_TRUE(s.Present());
    EXPECT_FALSE(ReadDeviceSetup("[Device2]\nDac0=TCPIP0::10.0.0.5::1394::SOCKET\n", 1).Present());
}

TEST(ScpiConfig, KeysOfEachRole) {
    const DeviceSetup s = ReadDeviceSetup("[device1]\n"
                                          "type=65101\n"
                                          "dac0=TCPIP0::10.0.0.5::1394::SOCKET\n"
                                          "DAC0.FullScale = 2.5e-4\n"
                                          "Dac0.Compliance=5\n"
                                          "Dac0.SourceRange=0.001\n"
                                          "Dac0.OutputOn=no\n"
                                          "Dac0.Model=6221\n"
                                          "Dac0.Timeout=500\n"
                                          "Dac0.Reset=yes\n"
                                          "Adc0=ASRL/dev/ttyUSB0::INSTR\n"
                                          "Adc0.Baud=57600\n"
                                          "Adc0.DataBits=7\n"
                                          "Adc0.Parity=odd\n"
                                          "Adc0.StopBits=2\n"
                                          "Adc0.Flow=rtscts\n"
                                          "Adc0.Terminator=crlf\n"
                                          "Adc0.WriteTerminator=cr\n"
                                          "Adc0.Range=0.01\n"
                                          "Adc0.Nplc=5\n"
                                          "Adc0.Filter=on\n"
                                          "Adc0.Autozero=off\n"
                                          "Adc0.Channel=2\n"
                                          "Adc1=TCPIP0::10.0.0.7::7777::SOCKET\n"
                                          "Adc1.Input=B\n"
                                          "Adc1.Kelvin=yes\n",
                                          1);
    EXPECT_EQ(s.type, 65101u);
    ASSERT_EQ(s.dacs.size(), 1u);
    const ChannelSetup& src = s.dacs[0];
    EXPECT_EQ(src.fullScale, 2.5e-4);
    EXPECT_EQ(src.compliance, 5.0);
    EXPECT_EQ(src.sourceRange, 0.001);
    EXPECT_FALSE(src.outputOn);
    EXPECT_EQ(src.model, "6221");
    EXPECT_EQ(src.timeoutMs, 500);
    EXPECT_TRUE(src.reset);
    ASSERT_EQ(s.adcs.size(), 2u);
    const ChannelSetup& vm = s.adcs[0];
    EXPECT_EQ(vm.serial.baud, 57600);
    EXPECT_EQ(vm.serial.dataBits, 7);
    EXPECT_EQ(vm.serial.parity, Parity::Odd);
    EXPECT_EQ(vm.serial.stopBits, 2);
    EXPECT_EQ(vm.serial.flow, Flow::RtsCts);
    EXPECT_EQ(vm.readTerminator, "\r\n");
    EXPECT_EQ(vm.writeTerminator, "\r");
    EXPECT_EQ(vm.range, 0.01);
    EXPECT_EQ(vm.nplc, 5.0);
    EXPECT_EQ(vm.filter, 1);
    EXPECT_EQ(vm.autozero, 0);
    EXPECT_EQ(vm.senseChannel, 2);
    EXPECT_EQ(s.adcs[1].input, "B");
    EXPECT_TRUE(s.adcs[1].kelvin);
}

TEST(ScpiConfig, ValuesOutOfBoundsKeepTheDefaults) {
    const DeviceSetup s = ReadDeviceSetup("[Device1]\n"
                                          "Type=-5\n"
                                          "Dac0=TCPIP0::10.0.0.5::1394::SOCKET\n"
                                          "Dac0.FullScale=0\n"
                                          "Dac0.Timeout=0\n"
                                          "Dac0.Compliance=nan\n"
                                          "Dac0.OutputOn=perhaps\n"
                                          "Dac0.Baud=12\n"
                                          "Dac0.DataBits=9\n"
                                          "Dac0.Parity=sometimes\n"
                                          "Dac0.Terminator=semicolon\n"
                                          "Adc0=TCPIP0::10.0.0.5::1394::SOCKET\n"
                                          "Adc0.Range=-1\n"
                                          "Adc0.Nplc=1e9\n"
                                          "Adc0.Filter=maybe\n"
                                          "Adc0.Channel=3\n"
                                          "Adc0.Input=ABCDEFGHIJ\n"
                                          "Adc1=TCPIP0::10.0.0.5::1394::SOCKET\n"
                                          "Adc1.Input=A;*RST\n",
                                          1);
    const ChannelSetup defaults;
    ASSERT_EQ(s.dacs.size(), 1u);
    EXPECT_EQ(s.type, kScpiBoardType);
    EXPECT_EQ(s.dacs[0].fullScale, defaults.fullScale);
    EXPECT_EQ(s.dacs[0].timeoutMs, defaults.timeoutMs);
    EXPECT_EQ(s.dacs[0].compliance, defaults.compliance);
    EXPECT_TRUE(s.dacs[0].outputOn);
    EXPECT_EQ(s.dacs[0].serial.baud, defaults.serial.baud);
    EXPECT_EQ(s.dacs[0].serial.dataBits, 8);
    EXPECT_EQ(s.dacs[0].serial.parity, Parity::None);
    EXPECT_EQ(s.dacs[0].readTerminator, "\n");
    ASSERT_EQ(s.adcs.size(), 2u);
    EXPECT_EQ(s.adcs[1].input, "") << "an input that would add a command";
    EXPECT_EQ(s.adcs[0].range, 0.0);
    EXPECT_EQ(s.adcs[0].nplc, 0.0);
    EXPECT_EQ(s.adcs[0].filter, -1);
    EXPECT_EQ(s.adcs[0].senseChannel, 1);
    EXPECT_EQ(s.adcs[0].input, "");
}

TEST(ScpiConfig, AResourceWeCannotReachStillHoldsItsChannel) {
    const DeviceSetup s = ReadDeviceSetup("[Device1]\n"
                                          "Adc0=GPIB0::12::INSTR\n"
                                          "Adc1=TCPIP0::10.0.0.5::5025::SOCKET\n",
                                          1);
    ASSERT_EQ(s.adcs.size(), 2u);
    EXPECT_EQ(s.adcs[0].resource.kind, LinkKind::None);
    EXPECT_EQ(s.adcs[0].resourceName, "GPIB0::12::INSTR");
    EXPECT_EQ(s.adcs[1].resource.kind, LinkKind::Tcp);
}

TEST(ScpiConfig, Numbers) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1e-3", true, 1e-3}, {" +0.5 ", true, 0.5}, {"-2", true, -2},
                 {"1,5", false, 0},    {"", false, 0},        {"inf", false, 0},
                 {"1e999", false, 0},  {"0x10", false, 0},    {"++1", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double x = 42;
        EXPECT_EQ(ParseConfigNumber(c.text, x), c.ok);
        EXPECT_EQ(x, c.ok ? c.value : 42);
    }
}

} // namespace
} // namespace qscpi

namespace qscpi {
namespace {

// The kernel's device tree as the usbtmc driver lays it out: the class
// entry's "device" is the USB interface, whose parent holds the ids.
void AddUsbInstrument(const std::string& root, const std::string& tmc, const std::string& port,
                      const char* vendor, const char* product, const char* serial) {
    namespace fs = std::filesystem;
    const fs::path device = fs::path(root) / "devices" / port;
    fs::create_directories(device / (port + ":1.0"));
    fs::create_directories(fs::path(root) / "class/usbmisc" / tmc);
    fs::create_directory_symlink(device / (port + ":1.0"),
                                 fs::path(root) / "class/usbmisc" / tmc / "device");
    quorbit::testing::WriteBytes((device / "idVendor").string(), std::string(vendor) + "\n");
    quorbit::testing::WriteBytes((device / "idProduct").string(), std::string(product) + "\n");
    quorbit::testing::WriteBytes((device / "serial").string(), std::string(serial) + "\n");
}

TEST(ScpiUsb, TheUsbtmcDeviceOfAnInstrumentIsFoundByItsIds) {
    quorbit::testing::TempDir sys;
    AddUsbInstrument(sys.Path(), "usbtmc0", "1-1", "2a8d", "1301", "MY53212345");
    AddUsbInstrument(sys.Path(), "usbtmc1", "1-2", "05e6", "2450", "04412345");
    AddUsbInstrument(sys.Path(), "usbtmc2", "1-3", "05e6", "2450", "04499999");
    const struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"USB0::0x05E6::0x2450::04412345::INSTR", "/dev/usbtmc1"},
        {"USB0::0x05E6::0x2450::04499999::INSTR", "/dev/usbtmc2"},
        {"USB0::0x2A8D::0x1301::INSTR", "/dev/usbtmc0"},
        {"USB0::0x05E6::0x2450::00000000::INSTR", ""},
        {"USB0::0x05E6::0x6500::04412345::INSTR", ""},
    };
    for (const auto& c : cases) {
        Resource r;
        ASSERT_TRUE(ParseResource(c.name, r)) << c.name;
        EXPECT_EQ(FindUsbtmcDevice(r, sys.Path()), c.device) << c.name;
    }
    Resource r;
    ParseResource("USB0::0x05E6::0x2450::INSTR", r);
    EXPECT_EQ(FindUsbtmcDevice(r, sys.Path() + "/nonexistent"), "");
}

} // namespace
} // namespace qscpi
