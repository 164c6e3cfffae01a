#include "daq/discovery.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "daq/board_catalog.h"

namespace quorbit::daq {

namespace {

// Plug-in boards are driver devices 1 to 16; SCXI chassis are numbered 1 to 3.
constexpr std::int16_t kLastDevice = 16;
constexpr std::int16_t kLastChassis = 3;

// A driver call; a function the table lacks fails like a board that does not
// answer.
template <typename Fn, typename... Args> std::int16_t Call(Fn fn, Args... args) {
    return fn != nullptr ? fn(args...) : std::int16_t{-1};
}

class ReportLines {
public:
    explicit ReportLines(BoardReport& report) : report_(report) { report_.Clear(); }

    // Lines are formatted with printf: the report keeps its historical formats.
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        if (full_) {
            return;
        }
        char line[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof line ||
            report_.size() + static_cast<std::size_t>(n) > kReportCapacity) {
            full_ = true;
            return;
        }
        report_.Append(line);
    }

private:
    BoardReport& report_;
    bool full_ = false;
};

void AddEntry(std::array<BoardInfo, kMaxBoards>& table, std::uint16_t& count, BoardInfo&& entry) {
    if (count < kMaxBoards) {
        table[count++] = std::move(entry);
    }
}

void AddAdcLine(ReportLines& out, const BoardInfo& e) {
    out.Add("  ADC: %3u channels, Reading=[%u,%u,%u], ADC Voltage=[%f,%f]\n",
            static_cast<unsigned>(e.channels), static_cast<unsigned>(e.readingMin),
            static_cast<unsigned>(e.readingMid), static_cast<unsigned>(e.readingMax), e.voltsMin,
            e.voltsMax);
}

void AddDacLine(ReportLines& out, const BoardInfo& e) {
    out.Add("  DAC: %3u channels, Reading=[%u,%u,%u], DAC Voltage=[%f,%f]\n",
            static_cast<unsigned>(e.channels), static_cast<unsigned>(e.readingMin),
            static_cast<unsigned>(e.readingMid), static_cast<unsigned>(e.readingMax), e.voltsMin,
            e.voltsMax);
}

bool AdcAccepts(const DaqDriver& d, std::int16_t device, std::int16_t chan, std::int16_t reading,
                double& volts) {
    return Call(d.AI_VScale, device, chan, std::int16_t{1}, 1.0, 0.0, reading, &volts) == 0;
}

bool DacAccepts(const DaqDriver& d, std::int16_t device, double volts, std::int16_t& value) {
    return Call(d.AO_VScale, device, std::int16_t{0}, volts, &value) == 0;
}

std::int16_t CountAdcChannels(const DaqDriver& d, std::int16_t device) {
    std::int16_t count = 0;
    double volts = 0;
    while (count < kMaxChannels && AdcAccepts(d, device, count, 0, volts)) {
        ++count;
    }
    return count;
}

std::int16_t CountDacChannels(const DaqDriver& d, std::int16_t device) {
    std::int16_t count = 0;
    std::int16_t value = 0;
    while (count < kMaxChannels && Call(d.AO_VScale, device, count, 0.0, &value) == 0) {
        ++count;
    }
    return count;
}

std::int16_t CountModuleOutputs(const DaqDriver& d, std::int16_t chassis, std::int16_t slot) {
    // Operation 2 on range 6 asks the module whether the output exists
    // without driving it.
    std::int16_t count = 0;
    std::int16_t written = 0;
    while (count < kMaxChannels && Call(d.SCXI_AO_Write, chassis, slot, count, std::int16_t{2},
                                        std::int16_t{6}, 0.0, std::int16_t{0}, &written) == 0) {
        ++count;
    }
    return count;
}

// Resolution from whether reading 4096 exists (only a 16-bit converter has
// it); polarity from the sign of a reading in the lower half of the code
// range, since a unipolar board reads its codes as unsigned.
void ClassifyAdc(const DaqDriver& d, BoardInfo& e) {
    const std::int16_t device = e.device;
    double volts = 0;
    e.readingMin = 0;
    if (AdcAccepts(d, device, 0, 4096, volts)) {
        e.readingMax = 65535;
        e.readingMid = 32768;
        double lowHalf = 0;
        const bool bipolar = AdcAccepts(d, device, 0, -32767, lowHalf) && lowHalf <= 0.0;
        e.zeroOffset = bipolar ? 32768 : 0;
    } else {
        e.readingMax = 4095;
        e.readingMid = 2048;
        e.zeroOffset = AdcAccepts(d, device, 0, 2049, volts) ? 0 : 2048;
    }
    // The driver takes its values as signed 16-bit, so the ends of an
    // unsigned range pass as their bit patterns. A refused conversion
    // leaves the end at 0 V.
    double low = 0;
    double high = 0;
    AdcAccepts(d, device, 0, static_cast<std::int16_t>(e.readingMin - e.zeroOffset), low);
    AdcAccepts(d, device, 0, static_cast<std::int16_t>(e.readingMax - e.zeroOffset), high);
    e.voltsMin = low;
    e.voltsMax = high;
}

// The driver only says whether it can put out a voltage, so the output
// range is found by bisection. It ends when the mean of the two ends is one
// of them, i.e. at the last representable voltage the board accepts.
double BisectDacLimit(const DaqDriver& d, std::int16_t device, double accepted, double rejected) {
    double probe = (accepted + rejected) / 2;
    while (probe != accepted && probe != rejected) {
        std::int16_t value = 0;
        if (DacAccepts(d, device, probe, value)) {
            accepted = probe;
        } else {
            rejected = probe;
        }
        probe = (accepted + rejected) / 2;
    }
    return accepted;
}

// The driver value of the top of the range tells the converter's format:
// 2047 a bipolar and 4095 a unipolar 12-bit one, 32767 a bipolar and -1
// (65535) a unipolar 16-bit one. Other tops (a converter whose full scale
// lies beyond the probed voltages, or a driver of another width) take the
// narrowest of those formats that holds the value.
void ClassifyDac(const DaqDriver& d, BoardInfo& e) {
    e.voltsMin = BisectDacLimit(d, e.device, 0.0, -1000.0);
    e.voltsMax = BisectDacLimit(d, e.device, 0.0, 1000.0);
    std::int16_t top = 0;
    DacAccepts(d, e.device, e.voltsMax, top);
    if (top < 0) {
        e.zeroOffset = 0;
        e.readingMax = 65535;
    } else if (top <= 2047) {
        e.zeroOffset = 2048;
        e.readingMax = 4095;
    } else if (top <= 4095) {
        e.zeroOffset = 0;
        e.readingMax = 4095;
    } else {
        e.zeroOffset = 32768;
        e.readingMax = 65535;
    }
    e.readingMin = 0;
    std::int16_t zero = 0;
    DacAccepts(d, e.device, 0.0, zero);
    e.readingMid = static_cast<std::uint16_t>(e.zeroOffset + zero);
}

struct Discovery {
    const DaqDriver& d;
    BoardTables& tables;
    ReportLines& out;
    std::string_view directory;

    void VisitBoard(std::int16_t device) {
        std::uint32_t type = 0;
        if (Call(d.Get_DAQ_Device_Info, device, std::uint32_t{DAQ_INFO_BOARD_TYPE}, &type) != 0) {
            return;
        }
        BoardInfo board;
        board.typeCode = static_cast<std::int32_t>(type);
        board.chassis = 0;
        board.device = device;
        board.name = BoardName(board.typeCode, directory);
        out.Add("Slot #%02d: %s\n", static_cast<int>(device), board.name.c_str());

        const std::int16_t inputs = CountAdcChannels(d, device);
        if (inputs > 0) {
            BoardInfo adc = board;
            adc.channels = inputs;
            ClassifyAdc(d, adc);
            adc.gains = BoardGains(adc.typeCode, directory);
            AddAdcLine(out, adc);
            AddEntry(tables.AdcBoards, tables.adcCount, std::move(adc));
        }
        const std::int16_t outputs = CountDacChannels(d, device);
        if (outputs > 0) {
            BoardInfo dac = board;
            dac.channels = outputs;
            ClassifyDac(d, dac);
            AddDacLine(out, dac);
            AddEntry(tables.DacBoards, tables.dacCount, std::move(dac));
        }
    }

    void VisitModule(std::int16_t chassis, std::int16_t slot) {
        std::int32_t id = 0;
        if (Call(d.SCXI_ModuleID_Read, chassis, slot, &id) != 0 || id <= 0) {
            return;
        }
        BoardInfo module;
        module.typeCode = id;
        module.chassis = chassis;
        module.device = slot;
        module.name = ScxiModuleName(id, directory);
        out.Add("  module in slot #%2d: name=%s [ID=%d]\n", static_cast<int>(slot),
                module.name.c_str(), static_cast<int>(id));

        // Modules are analog output modules only; their outputs are 12-bit
        // over -10 V to +10 V and written as unsigned codes.
        const std::int16_t outputs = CountModuleOutputs(d, chassis, slot);
        if (outputs > 0) {
            module.channels = outputs;
            module.voltsMin = -10.0;
            module.voltsMax = 9.9951171875;
            module.readingMin = 0;
            module.readingMax = 4095;
            module.readingMid = 2048;
            module.zeroOffset = 0;
            AddDacLine(out, module);
            AddEntry(tables.DacBoards, tables.dacCount, std::move(module));
        }
    }

    void VisitChassis(std::int16_t chassis) {
        std::int16_t type = 0, address = 0, commMode = 0, commPath = 0, slots = 0;
        if (Call(d.SCXI_Get_Chassis_Info, chassis, &type, &address, &commMode, &commPath, &slots) !=
                0 ||
            commMode == 0) {
            return;
        }
        out.Add("SCXI_Chassis #%02d: addr=%2d, contains %d slots\n", static_cast<int>(chassis),
                static_cast<int>(address), static_cast<int>(slots));
        for (int slot = 1; slot <= slots; ++slot) {
            VisitModule(chassis, static_cast<std::int16_t>(slot));
        }
    }
};

} // namespace

int DiscoverBoards(const DaqDriver& driver, BoardTables& tables, BoardReport& report,
                   std::string_view directory) {
    tables = BoardTables{};
    ReportLines out(report);

    std::uint32_t version = 0;
    if (Call(driver.Get_NI_DAQ_Version, &version) == 0) {
        out.Add("NI-DAQ version %04X detected\n", static_cast<unsigned>(version & 0xFFFFu));
    } else {
        out.Add("Get_NI_DAQ_Version() failed\n");
    }

    Discovery discovery{driver, tables, out, directory};
    for (std::int16_t device = 1; device <= kLastDevice; ++device) {
        discovery.VisitBoard(device);
    }
    for (std::int16_t chassis = 1; chassis <= kLastChassis; ++chassis) {
        discovery.VisitChassis(chassis);
    }
    return tables.adcCount > 0 && tables.dacCount > 0 ? 0 : 1;
}

int LoadGains(BoardTables& tables, std::size_t adcIndex, std::string_view directory) {
    if (adcIndex >= tables.adcCount || adcIndex >= kMaxBoards) {
        return 0;
    }
    BoardInfo& entry = tables.AdcBoards[adcIndex];
    entry.gains = BoardGains(entry.typeCode, directory);
    return 1;
}

} // namespace quorbit::daq
