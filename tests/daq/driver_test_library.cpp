// A driver library for tests, exporting the sixteen driver functions over a
// constant description of boards, SCXI chassis and modules. It is built
// several times; DRIVER_SETUP picks the description:
//   1 no boards at all          2 one input-only board
//   3 one output-only board     4 a mix of formats, SCXI chassis and modules
//   5 more boards than the tables hold
// DRIVER_WITHOUT_AI_READ and DRIVER_WITHOUT_SCXI_MODULEID_READ leave those
// exports out. The functions check the arguments discovery is meant to pass
// and fail on any other, like hardware that does not understand the call.
#include <array>
#include <cmath>
#include <cstdint>

#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Inputs: the readings the converter accepts and their voltage; a unipolar
// board takes its codes as unsigned.
struct AdcModel {
    std::int16_t channels;
    std::int32_t lowest, highest;
    double voltsPerCount;
    bool unsignedCodes;
};

// Outputs: the accepted voltages (both ends included) and the scale.
struct DacModel {
    std::int16_t channels;
    double lowest, highest;
    double countsPerVolt;
};

struct Board {
    std::int16_t device;
    std::uint32_t typeCode;
    AdcModel adc;
    DacModel dac;
};

struct Chassis {
    std::int16_t number, status, address, commMode, slots;
};

struct Module {
    std::int16_t chassis, slot, status;
    std::int32_t id;
    std::int16_t outputs;
};

[[maybe_unused]] constexpr AdcModel kNoAdc{0, 0, 0, 0, false};
[[maybe_unused]] constexpr AdcModel kBipolar12Adc{16, -2048, 2047, 10.0 / 2048, false};
[[maybe_unused]] constexpr AdcModel kUnipolar12Adc{16, 0, 4095, 10.0 / 4096, false};
[[maybe_unused]] constexpr AdcModel kUnipolar16Adc{8, -32768, 32767, 10.0 / 65536, true};

[[maybe_unused]] constexpr DacModel kNoDac{0, 0, 0, 0};
[[maybe_unused]] constexpr DacModel kBipolar12Dac{2, -5.0, 2047 / 409.6, 409.6};
[[maybe_unused]] constexpr DacModel kUnipolar12Dac{2, 0.0, 4095 / 409.6, 409.6};
[[maybe_unused]] constexpr DacModel kUnipolar16Dac{1, 0.0, 65535 / 6553.6, 6553.6};
// Full scale at 1000 counts: a format the usual converters do not have.
[[maybe_unused]] constexpr DacModel kOddDac{1, -5.0, 5.0, 200.0};

#if DRIVER_SETUP == 1
constexpr std::int16_t kVersionStatus = 0;
constexpr std::array<Board, 0> kBoards{};
constexpr std::array<Chassis, 0> kChassis{};
constexpr std::array<Module, 0> kModules{};
#elif DRIVER_SETUP == 2
constexpr std::int16_t kVersionStatus = 0;
constexpr std::array kBoards{Board{1, 0, kUnipolar12Adc, kNoDac}};
constexpr std::array<Chassis, 0> kChassis{};
constexpr std::array<Module, 0> kModules{};
#elif DRIVER_SETUP == 3
constexpr std::int16_t kVersionStatus = 0;
constexpr std::array kBoards{Board{4, 15, kNoAdc, kBipolar12Dac}};
constexpr std::array<Chassis, 0> kChassis{};
constexpr std::array<Module, 0> kModules{};
#elif DRIVER_SETUP == 4
constexpr std::int16_t kVersionStatus = -1;
constexpr std::array kBoards{
    Board{2, 50, kUnipolar16Adc, kUnipolar12Dac},
    Board{5, 20, kNoAdc, kNoDac},
    Board{9, 9, kNoAdc, kOddDac},
    Board{16, 65535, kNoAdc, kUnipolar16Dac},
    Board{17, 39, kBipolar12Adc, kBipolar12Dac}, // beyond the device range
};
constexpr std::array kChassis{
    Chassis{1, 0, 3, 1, 4}, Chassis{2, -1, 4, 1, 4}, // does not answer
    Chassis{3, 0, 5, 0, 4},                          // answers, but is not connected
};
constexpr std::array kModules{
    Module{1, 1, 0, 7, 0},   // present, no outputs
    Module{1, 2, 0, 12, 6},  // analog output module
    Module{1, 3, 0, 0, 2},   // empty slot
    Module{1, 4, -1, 44, 2}, // does not answer
    Module{1, 5, 0, 55, 2},  // beyond the chassis' slot count
    Module{3, 1, 0, 77, 2},  // in the chassis that is not connected
};
#elif DRIVER_SETUP == 5
constexpr std::int16_t kVersionStatus = 0;
constexpr std::array<Board, 16> ManyBoards() {
    std::array<Board, 16> boards{};
    for (int i = 0; i < 16; ++i) {
        boards[i] = Board{static_cast<std::int16_t>(i + 1), 3, kBipolar12Adc, kBipolar12Dac};
    }
    return boards;
}
constexpr std::array<Board, 16> kBoards = ManyBoards();
constexpr std::array kChassis{Chassis{1, 0, 1, 1, 12}};
constexpr std::array<Module, 12> ManyModules() {
    std::array<Module, 12> modules{};
    for (int i = 0; i < 12; ++i) {
        modules[i] = Module{1, static_cast<std::int16_t>(i + 1), 0, 100 + i + 1, 4};
    }
    return modules;
}
constexpr std::array<Module, 12> kModules = ManyModules();
#else
#error "DRIVER_SETUP names no setup"
#endif

const Board* FindBoard(std::int16_t device) {
    for (const Board& b : kBoards) {
        if (b.device == device) {
            return &b;
        }
    }
    return nullptr;
}

const Module* FindModule(std::int16_t chassis, std::int16_t slot) {
    for (const Module& m : kModules) {
        if (m.chassis == chassis && m.slot == slot) {
            return &m;
        }
    }
    return nullptr;
}

} // namespace

DRIVER_EXPORT std::int16_t GET_NI_DAQ_VERSION(std::uint32_t* version) {
    if (kVersionStatus != 0 || version == nullptr) {
        return -1;
    }
    *version = 0x00070612u;
    return 0;
}

DRIVER_EXPORT std::int16_t GET_DAQ_DEVICE_INFO(std::int16_t device, std::uint32_t infoType,
                                               std::uint32_t* value) {
    const Board* b = FindBoard(device);
    if (b == nullptr || infoType != 15300u || value == nullptr) {
        return -1;
    }
    *value = b->typeCode;
    return 0;
}

DRIVER_EXPORT std::int16_t AI_VSCALE(std::int16_t device, std::int16_t chan, std::int16_t gain,
                                     double gainAdjust, double offset, std::int16_t reading,
                                     double* volts) {
    const Board* b = FindBoard(device);
    if (b == nullptr || chan < 0 || chan >= b->adc.channels || gain != 1 || gainAdjust != 1.0 ||
        offset != 0.0 || reading < b->adc.lowest || reading > b->adc.highest || volts == nullptr) {
        return -1;
    }
    const double code = b->adc.unsignedCodes ? static_cast<std::uint16_t>(reading) : reading;
    *volts = code * b->adc.voltsPerCount;
    return 0;
}

DRIVER_EXPORT std::int16_t AO_VSCALE(std::int16_t device, std::int16_t chan, double volts,
                                     std::int16_t* value) {
    const Board* b = FindBoard(device);
    if (b == nullptr || chan < 0 || chan >= b->dac.channels || !(volts >= b->dac.lowest) ||
        !(volts <= b->dac.highest) || value == nullptr) {
        return -1;
    }
    // Unsigned codes above 32767 pass as their 16-bit patterns.
    const long counts = static_cast<long>(std::trunc(volts * b->dac.countsPerVolt + 0.5));
    *value = static_cast<std::int16_t>(static_cast<std::uint16_t>(counts));
    return 0;
}

DRIVER_EXPORT std::int16_t SCXI_GET_CHASSIS_INFO(std::int16_t chassis, std::int16_t* type,
                                                 std::int16_t* address, std::int16_t* commMode,
                                                 std::int16_t* commPath, std::int16_t* nSlots) {
    if (type == nullptr || address == nullptr || commMode == nullptr || commPath == nullptr ||
        nSlots == nullptr) {
        return -1;
    }
    for (const Chassis& c : kChassis) {
        if (c.number == chassis && c.status == 0) {
            *type = 1;
            *address = c.address;
            *commMode = c.commMode;
            *commPath = 0;
            *nSlots = c.slots;
            return 0;
        }
    }
    return -1;
}

#ifndef DRIVER_WITHOUT_SCXI_MODULEID_READ
DRIVER_EXPORT std::int16_t SCXI_MODULEID_READ(std::int16_t chassis, std::int16_t slot,
                                              std::int32_t* id) {
    const Module* m = FindModule(chassis, slot);
    if (m == nullptr || m->status != 0 || id == nullptr) {
        return -1;
    }
    *id = m->id;
    return 0;
}
#endif

DRIVER_EXPORT std::int16_t SCXI_AO_WRITE(std::int16_t chassis, std::int16_t slot, std::int16_t chan,
                                         std::int16_t opCode, std::int16_t range,
                                         double voltCurrent, std::int16_t value,
                                         std::int16_t* written) {
    const Module* m = FindModule(chassis, slot);
    if (m == nullptr || m->status != 0 || m->id <= 0 || chan < 0 || chan >= m->outputs) {
        return -1;
    }
    // Probe (operation 2, range 6) or write (operation 1, range 5).
    const bool probe = opCode == 2 && range == 6;
    const bool write = opCode == 1 && range == 5;
    if (!probe && !write) {
        return -1;
    }
    if (written != nullptr) {
        *written = value;
    }
    return 0;
}

#ifndef DRIVER_WITHOUT_AI_READ
DRIVER_EXPORT std::int16_t AI_READ(std::int16_t, std::int16_t, std::int16_t, std::int16_t*) {
    return -1;
}
#endif

DRIVER_EXPORT std::int16_t AO_WRITE(std::int16_t, std::int16_t, std::int16_t) {
    return -1;
}

DRIVER_EXPORT std::int16_t DAQ_OP(std::int16_t, std::int16_t, std::int16_t, std::int16_t*,
                                  std::uint32_t, double) {
    return -1;
}

DRIVER_EXPORT std::int16_t WFM_SCALE(std::int16_t, std::int16_t, std::uint32_t, double, double*,
                                     std::int16_t*) {
    return -1;
}

DRIVER_EXPORT std::int16_t WFM_RATE(double, std::int16_t, std::int16_t*, std::uint32_t*) {
    return -1;
}

DRIVER_EXPORT std::int16_t WFM_LOAD(std::int16_t, std::int16_t, std::int16_t*, std::int16_t*,
                                    std::uint32_t, std::uint32_t, std::int16_t) {
    return -1;
}

DRIVER_EXPORT std::int16_t WFM_GROUP_CONTROL(std::int16_t, std::int16_t, std::int16_t) {
    return -1;
}

DRIVER_EXPORT std::int16_t WFM_GROUP_SETUP(std::int16_t, std::int16_t, std::int16_t*,
                                           std::int16_t) {
    return -1;
}

DRIVER_EXPORT std::int16_t WFM_CLOCKRATE(std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                         std::uint32_t, std::int16_t) {
    return -1;
}
