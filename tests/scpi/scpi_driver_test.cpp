// The shipped driver library through its driver functions, against the
// simulated instruments: discovery, every model's command subset in its
// role, the output-on policy, gains and ranges, thermometers, buffered
// readings, and every kind of fault.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "scpi_support.h"

namespace qscpi::testing {
namespace {

using sim::Instrument;

// A loopback port nobody listens on.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::size_t CountOf(const std::vector<std::string>& log, const std::string& unit) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), unit));
}

std::ptrdiff_t IndexOf(const std::vector<std::string>& log, const std::string& prefix) {
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind(prefix, 0) == 0) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

// 1 mA at 10 V into 100 ohms, read on 0.1 V at 10 V: a reading is the
// value written.
const std::string kOhmic = "Dac0.FullScale=1e-3\nAdc0.Range=0.1\n";

using ScpiDriver = ScpiTest;

TEST_F(ScpiDriver, DiscoveryFindsTheDeviceWithoutAskingTheInstruments) {
    Instrument source("6221", junction), meter("2182A", junction);
    Configure(SourceAndMeter(source, meter, "Adc1=" + meter.Resource() + "\n"));
    quorbit::testing::WriteBytes(dir.File("nidaq.ini"), "[65100]\nname=SCPI bench\n");
    std::string report;
    const quorbit::daq::BoardTables tables = Discover(&report);
    EXPECT_EQ(report, "NI-DAQ version 0100 detected\n"
                      "Slot #01: SCPI bench\n"
                      "  ADC:   2 channels, Reading=[0,32768,65535], "
                      "ADC Voltage=[-10.000000,9.999695]\n"
                      "  DAC:   1 channels, Reading=[0,32768,65535], "
                      "DAC Voltage=[-10.000000,9.999695]\n");
    ASSERT_EQ(tables.adcCount, 1);
    ASSERT_EQ(tables.dacCount, 1);
    EXPECT_EQ(tables.DacBoards[0].zeroOffset, 32768);
    EXPECT_EQ(tables.AdcBoards[0].zeroOffset, 32768);
    EXPECT_EQ(source.connections.load(), 0);
    EXPECT_EQ(meter.connections.load(), 0);
}

TEST_F(ScpiDriver, TheDeviceTypeAndItsLimits) {
    Instrument source("6221", junction), meter("2182A", junction);
    Configure(SourceAndMeter(source, meter, "Type=31234\n") +
              "[Device3]\nAdc0=" + meter.Resource() + "\n");
    std::uint32_t type = 0;
    EXPECT_EQ(d.Get_DAQ_Device_Info(1, 15300, &type), 0);
    EXPECT_EQ(type, 31234u);
    EXPECT_EQ(d.Get_DAQ_Device_Info(3, 15300, &type), 0);
    EXPECT_EQ(type, 65100u);
    type = 7;
    EXPECT_NE(d.Get_DAQ_Device_Info(2, 15300, &type), 0);
    EXPECT_NE(d.Get_DAQ_Device_Info(1, 15301, &type), 0);
    EXPECT_NE(d.Get_DAQ_Device_Info(0, 15300, &type), 0);
    EXPECT_NE(d.Get_DAQ_Device_Info(17, 15300, &type), 0);
    EXPECT_EQ(type, 7u);

    std::int16_t value = 5;
    const struct {
        double volts;
        int status;
        std::int16_t value;
    } scale[] = {{0.0, 0, 0},   {-10.0, 0, -32768}, {9.99969482421875, 0, 32767}, {1.0, 0, 3277},
                 {10.0, -1, 5}, {-10.0001, -1, 5},  {std::nan(""), -1, 5}};
    for (const auto& c : scale) {
        value = 5;
        EXPECT_EQ(d.AO_VScale(1, 0, c.volts, &value), c.status) << c.volts;
        EXPECT_EQ(value, c.value) << c.volts;
    }
    EXPECT_NE(d.AO_VScale(1, 1, 0.0, &value), 0) << "one DAC channel";
    EXPECT_NE(d.AO_VScale(3, 0, 0.0, &value), 0) << "device 3 has no source";
    double volts = 0;
    EXPECT_EQ(d.AI_VScale(1, 0, 1, 1.0, 0.0, -32768, &volts), 0);
    EXPECT_EQ(volts, -10.0);
    EXPECT_EQ(d.AI_VScale(1, 0, 1, 2.0, 16384.0, 0, &volts), 0);
    EXPECT_EQ(volts, -10.0);
    volts = 3;
    EXPECT_NE(d.AI_VScale(1, 1, 1, 1.0, 0.0, 0, &volts), 0);
    EXPECT_NE(d.AI_VScale(1, 0, 1, std::nan(""), 0.0, 0, &volts), 0);
    EXPECT_EQ(volts, 3.0);
}

TEST_F(ScpiDriver, WaveformsAndScxiAreNotThere) {
    Instrument source("6221", junction), meter("2182A", junction);
    Configure(SourceAndMeter(source, meter));
    std::int16_t tb = 0, chans[1] = {0}, values[2] = {0, 0}, t = 0, a = 0, m = 0, p = 0, n = 0;
    std::uint32_t interval = 0;
    std::int32_t id = 0;
    double v[2] = {0, 1};
    EXPECT_NE(d.WFM_Scale(1, 0, 2, 1.0, v, values), 0);
    EXPECT_NE(d.WFM_Rate(1000.0, 0, &tb, &interval), 0);
    EXPECT_NE(d.WFM_Load(1, 1, chans, values, 2, 0, 1), 0);
    EXPECT_NE(d.WFM_Group_Setup(1, 1, chans, 1), 0);
    EXPECT_NE(d.WFM_ClockRate(1, 1, 0, -3, 100, 0), 0);
    EXPECT_NE(d.WFM_Group_Control(1, 1, 1), 0);
    EXPECT_NE(d.SCXI_Get_Chassis_Info(1, &t, &a, &m, &p, &n), 0);
    EXPECT_NE(d.SCXI_ModuleID_Read(1, 1, &id), 0);
    EXPECT_NE(d.SCXI_AO_Write(1, 1, 0, 2, 6, 0.0, 0, &tb), 0);
    EXPECT_EQ(source.connections.load(), 0);
}

struct Pair {
    const char* source;
    const char* meter; // null: the source measures too
};

const Pair kPairs[] = {
    {"6221", "2182A"},   {"6221", "2000"},    {"6221", "DMM6500"}, {"6221", "34401A"},
    {"GS200", "34461A"}, {"GS200", "34465A"}, {"2450", nullptr},   {"2400", nullptr},
    {"2410", nullptr},   {"2450", "2182A"},
};

TEST_F(ScpiDriver, EveryModelPlaysItsRole) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(std::string(pair.source) + " + " + (pair.meter ? pair.meter : "itself"));
        Instrument source(pair.source, junction);
        std::unique_ptr<Instrument> meter;
        if (pair.meter != nullptr) {
            meter = std::make_unique<Instrument>(pair.meter, junction);
        }
        Configure(SourceAndMeter(source, meter ? *meter : source, kOhmic));
        for (std::int16_t value : {0, 1234, -30000, 32767, -32768, 100}) {
            ASSERT_EQ(d.AO_Write(1, 0, value), 0) << value;
            std::int16_t reading = 0;
            ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0) << value;
            EXPECT_NEAR(reading, value, 1);
        }
        EXPECT_TRUE(source.outputOn);
        EXPECT_EQ(source.connections.load(), 1) << "a source that measures shares its connection";
        for (Instrument* in : {&source, meter.get()}) {
            if (in == nullptr) {
                continue;
            }
            const std::vector<std::string> log = in->Log();
            EXPECT_EQ(CountOf(log, "*IDN?"), 1u) << "the model comes from *IDN? once";
            EXPECT_EQ(CountOf(log, "*RST"), 0u) << "no reset unless asked";
            EXPECT_GE(CountOf(log, ":SYST:ERR?"), 1u);
        }
        libMain();
    }
}

TEST_F(ScpiDriver, TheOutputGoesOnOnceAfterTheFirstLevelAndStaysAtUnload) {
    Instrument source("6221", junction), meter("2182A", junction);
    Configure(SourceAndMeter(source, meter, kOhmic));
    EXPECT_FALSE(source.outputOn);
    ASSERT_EQ(d.AO_Write(1, 0, 3000), 0);
    EXPECT_TRUE(source.outputOn);
    ASSERT_EQ(d.AO_Write(1, 0, 0), 0);
    libMain();
    std::vector<std::string> log = source.Log();
    const std::ptrdiff_t level = IndexOf(log, ":SOUR:CURR 9.155273e-05");
    const std::ptrdiff_t on = IndexOf(log, ":OUTP ON");
    ASSERT_GE(level, 0);
    EXPECT_GT(on, level) << "the level is set before the output goes on";
    EXPECT_EQ(CountOf(log, ":OUTP ON"), 1u);
    EXPECT_EQ(IndexOf(log, ":OUTP OFF"), -1) << "unloading leaves the output as it is";
    EXPECT_TRUE(source.outputOn);

    Instrument quiet("6221", junction);
    Configure(SourceAndMeter(quiet, meter, kOhmic + "Dac0.OutputOn=no\nDac0.Reset=yes\n"));
    ASSERT_EQ(d.AO_Write(1, 0, 3000), 0);
    EXPECT_FALSE(quiet.outputOn);
    log = quiet.Log();
    EXPECT_EQ(IndexOf(log, ":OUTP"), -1);
    EXPECT_GE(IndexOf(log, "*RST"), 0);
    EXPECT_LT(IndexOf(log, "*RST"), IndexOf(log, ":SOUR:CURR:RANG")) << "the reset comes first";
}

TEST_F(ScpiDriver, ComplianceRangeAndMeterSettingsAreSent) {
    Instrument source("2400", junction), meter("2000", junction);
    Configure(SourceAndMeter(source, meter,
                             "Dac0.Compliance=2.5\nDac0.SourceRange=0.01\nAdc0.Nplc=5\n"
                             "Adc0.Filter=off\nAdc0.Autozero=on\n"));
    ASSERT_EQ(d.AO_Write(1, 0, 0), 0);
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    const std::vector<std::string> s = source.Log(), m = meter.Log();
    EXPECT_GE(IndexOf(s, ":SENS:VOLT:PROT 2.500000e+00"), 0);
    EXPECT_GE(IndexOf(s, ":SOUR:CURR:RANG 1.000000e-02"), 0);
    EXPECT_GE(IndexOf(m, ":SENS:VOLT:DC:NPLC 5.000000e+00"), 0);
    EXPECT_GE(IndexOf(m, ":SENS:VOLT:DC:AVER:STAT OFF"), 0);
    EXPECT_GE(IndexOf(m, ":SYST:AZER:STAT ON"), 0);
}

TEST_F(ScpiDriver, GainsSelectTheSmallerRanges) {
    Instrument source("6221", junction), meter("2182A", junction);
    // 10 V of the channel stand for 1 V at gain 1.
    Configure(SourceAndMeter(source, meter, "Dac0.FullScale=1e-3\nAdc0.Range=1\n"));
    ASSERT_EQ(d.AO_Write(1, 0, 1638), 0); // 50 uA: 5 mV
    const struct {
        std::int16_t gain;
        double range; // the 2182A's range
        int reading;
    } cases[] = {{1, 1, 164}, {10, 0.1, 1638}, {100, 0.01, 16380}, {-1, 10, 82}};
    for (const auto& c : cases) {
        std::int16_t reading = 0;
        ASSERT_EQ(d.AI_Read(1, 0, c.gain, &reading), 0) << c.gain;
        EXPECT_NEAR(reading, c.reading, 1) << c.gain;
        EXPECT_EQ(meter.SenseRange(), c.range) << c.gain;
    }
    std::int16_t reading = 9;
    EXPECT_NE(d.AI_Read(1, 0, 0, &reading), 0) << "no gain 0";
    EXPECT_EQ(reading, 9);
}

TEST_F(ScpiDriver, AReadingBeyondTheSpanIsClampedAndFails) {
    Instrument source("6221", junction), meter("2182A", junction);
    Configure(SourceAndMeter(source, meter, "Dac0.FullScale=1e-3\nAdc0.Range=0.01\n"));
    ASSERT_EQ(d.AO_Write(1, 0, 3604), 0); // 0.11 mA: 11 mV on a span of 10 mV
    std::int16_t reading = 0;
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(reading, 32767);
    ASSERT_EQ(d.AO_Write(1, 0, -3604), 0);
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(reading, -32768);
    // Far beyond the instrument's range: its overflow mark.
    ASSERT_EQ(d.AO_Write(1, 0, 32000), 0); // 98 mV on the 10 mV range
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(reading, 32767);
    ASSERT_EQ(d.AO_Write(1, 0, -32000), 0);
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(reading, -32768);
    ASSERT_EQ(d.AO_Write(1, 0, 100), 0);
    EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_NEAR(reading, 1000, 1);
}

TEST_F(ScpiDriver, ThermometersReadTheSensor) {
    const struct {
        const char* model;
        const char* keys;
        const char* query;
        int reading;
    } cases[] = {
        {"336", "Adc0.Range=10000\n", "SRDG? A", 4045},
        {"340", "Adc0.Range=10000\nAdc0.Input=B\n", "SRDG? B", 4045},
        {"350", "Adc0.Kelvin=yes\n", "KRDG? A", 13763},
        {"372", "Adc0.Range=10000\n", "RDGR? 1", 4045},
        {"372", "Adc0.Range=10000\nAdc0.Input=5\nAdc0.Kelvin=yes\n", "KRDG? 5", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.query);
        Instrument controller(c.model, junction);
        Configure("[Device1]\nAdc0=" + controller.Resource() + "\nAdc0.Timeout=300\n" + c.keys);
        std::int16_t reading = 0;
        ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        EXPECT_NEAR(reading, c.reading, 1);
        const std::vector<std::string> log = controller.Log();
        EXPECT_GE(IndexOf(log, c.query), 0);
        EXPECT_GE(IndexOf(log, "*ESR?"), 0) << "its errors are in the event status register";
        libMain();
    }
}

TEST_F(ScpiDriver, BufferedReadingsUseTheInstrumentsCount) {
    const struct {
        const char* meter;
        const char* count;
        const char* read;
        std::size_t reads;
    } cases[] = {
        {"2182A", ":SAMP:COUN 100", ":READ?", 1},
        {"34401A", ":SAMP:COUN 100", ":READ?", 1},
        {"DMM6500", ":SENS:COUN 100", ":TRAC:DATA? 1,100,\"defbuffer1\"", 1},
        {"2400", ":TRIG:COUN 100", ":READ?", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meter);
        Instrument source("6221", junction), meter(c.meter, junction);
        const bool alone = std::string(c.meter) == "2400";
        Configure(SourceAndMeter(alone ? meter : source, meter, kOhmic));
        ASSERT_EQ(d.AO_Write(1, 0, 2000), 0);
        std::vector<std::int16_t> buffer(100, 0);
        ASSERT_EQ(d.DAQ_Op(1, 0, 1, buffer.data(), 100, 1000.0), 0);
        for (std::int16_t r : buffer) {
            EXPECT_NEAR(r, 2000, 1);
        }
        std::vector<std::string> log = meter.Log();
        EXPECT_GE(IndexOf(log, c.count), 0);
        EXPECT_EQ(CountOf(log, c.read), c.reads);
        // A single reading again sets the count back to 1.
        std::int16_t reading = 0;
        ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        EXPECT_EQ(meter.Count(), 1u);
        libMain();
    }
}

TEST_F(ScpiDriver, AControllerWithoutABufferReadsOneByOne) {
    Instrument controller("336", junction);
    Configure("[Device1]\nAdc0=" + controller.Resource() + "\nAdc0.Range=10000\n");
    std::vector<std::int16_t> buffer(8, 0);
    ASSERT_EQ(d.DAQ_Op(1, 0, 1, buffer.data(), 8, 100.0), 0);
    EXPECT_EQ(buffer, std::vector<std::int16_t>(8, 4045));
    EXPECT_EQ(CountOf(controller.Log(), "SRDG? A"), 8u);
    EXPECT_NE(d.DAQ_Op(1, 0, 1, buffer.data(), 0, 100.0), 0);
    EXPECT_NE(d.DAQ_Op(1, 0, 1, nullptr, 8, 100.0), 0);
}

// The faults of a lab: each makes one call fail without writing its result,
// and the call after it works again.
struct FaultCase {
    const char* name;
    void (*inject)(sim::Faults&);
    bool onWrite;    // the write fails (else a read)
    int readsBefore; // reads that still work after the fault is set
};

const FaultCase kFaults[] = {
    {"late reply", [](sim::Faults& f) { f.delayMs = 450; }, false, 0},
    {"garbage", [](sim::Faults& f) { f.garbage = 1; }, false, 0},
    {"two replies for one", [](sim::Faults& f) { f.extraBytes = 1; }, false, 0},
    {"closed after the next reply", [](sim::Faults& f) { f.closeAfter = 1; }, false, 1},
    {"data out of range", [](sim::Faults& f) { f.levelErrors = 1; }, true, 0},
    {"late error reply", [](sim::Faults& f) { f.delayMs = 450; }, true, 0},
    {"garbled error reply", [](sim::Faults& f) { f.garbage = 1; }, true, 0},
};

TEST_F(ScpiDriver, EveryFaultFailsOneCallAndTheNextWorks) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        Instrument source("6221", junction), meter("2182A", junction);
        Configure(SourceAndMeter(source, meter, kOhmic));
        ASSERT_EQ(d.AO_Write(1, 0, 500), 0);
        std::int16_t reading = 0;
        ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        Instrument& faulty = c.onWrite ? source : meter;
        c.inject(faulty.faults);
        for (int i = 0; i < c.readsBefore; ++i) {
            EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        }
        reading = 12345;
        if (c.onWrite) {
            EXPECT_NE(d.AO_Write(1, 0, 700), 0);
        } else {
            EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
            EXPECT_EQ(reading, 12345) << "a failed call writes no result";
        }
        faulty.faults.delayMs = 0;
        faulty.faults.garbage = 0;
        ASSERT_EQ(d.AO_Write(1, 0, 900), 0);
        ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        EXPECT_NEAR(reading, 900, 1);
        libMain();
    }
}

TEST_F(ScpiDriver, AnInstrumentThatIsNotThereFailsEveryCall) {
    Configure("[Device1]\nDac0=TCPIP0::127.0.0.1::" + std::to_string(ClosedPort()) +
              "::SOCKET\nAdc0=GPIB0::12::INSTR\nAdc1=ASRL/dev/nonexistent-tty::INSTR\n");
    EXPECT_NE(d.AO_Write(1, 0, 0), 0);
    std::int16_t reading = 5;
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_NE(d.AI_Read(1, 1, 1, &reading), 0);
    EXPECT_EQ(reading, 5);
    int status = 0;
    const std::string lines = Report(&status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(lines.find("Device 1 DAC 0: current source, TCPIP0::127.0.0.1::"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("no answer (connection refused)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Device 1 ADC 0: input, GPIB0::12::INSTR, no answer (no resource name"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("Device 1 ADC 1: input, ASRL/dev/nonexistent-tty::INSTR, no answer"),
              std::string::npos)
        << lines;
}

TEST_F(ScpiDriver, AnUnknownOrWrongModelIsRefused) {
    Instrument source("6221", junction), meter("2182A", junction);
    Configure(SourceAndMeter(meter, source));
    EXPECT_NE(d.AO_Write(1, 0, 0), 0) << "a 2182A sources nothing";
    std::int16_t reading = 0;
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0) << "a 6221 measures nothing";
    Configure(SourceAndMeter(source, meter, "Adc0.Model=3458A\n"));
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    int status = 0;
    EXPECT_NE(Report(&status).find("no answer (unknown model 3458A)"), std::string::npos);
    EXPECT_EQ(status, 1);
}

TEST_F(ScpiDriver, TheReportNamesEveryInstrument) {
    Instrument source("6221", junction), meter("2182A", junction), controller("336", junction);
    Configure(SourceAndMeter(source, meter) + "Adc1=" + controller.Resource() + "\n");
    int status = -1;
    const std::string lines = Report(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, "Device 1 DAC 0: current source, " + source.Resource() + ", " + source.Idn() +
                         "\nDevice 1 ADC 0: voltmeter, " + meter.Resource() + ", " + meter.Idn() +
                         "\nDevice 1 ADC 1: thermometer, " + controller.Resource() + ", " +
                         controller.Idn() + "\n");
    char small[8];
    EXPECT_EQ(report(small, sizeof small), 0);
    EXPECT_STREQ(small, "Device ");
    EXPECT_EQ(report(nullptr, 10), -1);
}

TEST_F(ScpiDriver, ASerialInstrumentBehindAPseudoTerminal) {
    Instrument source("6221", junction), meter("2182A", junction, sim::Wire::Pty);
    Configure(SourceAndMeter(source, meter, kOhmic + "Adc0.Baud=19200\n"));
    ASSERT_EQ(d.AO_Write(1, 0, -4321), 0);
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_NEAR(reading, -4321, 1);
    // A late reply over the serial line fails, and the line is opened again.
    meter.faults.delayMs = 450;
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    meter.faults.delayMs = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_NEAR(reading, -4321, 1);
    // A late list of readings (four of them: four fields, like an *IDN?
    // answer) comes down the line after it was opened again; the driver
    // knows it is no answer to *IDN? and reads on.
    std::vector<std::int16_t> buffer(4, 0);
    ASSERT_EQ(d.DAQ_Op(1, 0, 1, buffer.data(), 4, 100.0), 0);
    meter.faults.delayMs = 700;
    EXPECT_NE(d.DAQ_Op(1, 0, 1, buffer.data(), 4, 100.0), 0);
    meter.faults.delayMs = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_NEAR(reading, -4321, 1);
}

// The line's parity as configured, mark and space included; a handshake the
// terminal interface cannot give is refused, not left out.
TEST_F(ScpiDriver, APseudoTerminalGetsItsParityOrIsRefused) {
    Instrument source("6221", junction), meter("2182A", junction, sim::Wire::Pty);
    const std::string tty = meter.Resource().substr(4, meter.Resource().size() - 4 - 7);
    // A pseudo-terminal keeps PARODD and CMSPAR as set but always clears
    // PARENB (it carries no bits on a wire), so those two tell the cases.
    const struct {
        const char* parity;
        tcflag_t bits;
    } cases[] = {{"none", 0},
                 {"odd", PARODD},
                 {"even", 0},
                 {"mark", PARODD | CMSPAR},
                 {"space", CMSPAR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parity);
        Configure(SourceAndMeter(source, meter, kOhmic + "Adc0.Parity=" + c.parity + "\n"));
        std::int16_t reading = 0;
        ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << tty;
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        ::close(fd);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.bits);
        libMain();
    }
    Configure(SourceAndMeter(source, meter, kOhmic + "Adc0.Flow=dtrdsr\n"));
    std::int16_t reading = 0;
    EXPECT_NE(d.AI_Read(1, 0, 1, &reading), 0);
    int status = 0;
    EXPECT_NE(Report(&status).find("DTR/DSR flow control needs a serial port"), std::string::npos);
}

} // namespace
} // namespace qscpi::testing
