// A driver that stands in front of another one (QUORBIT_WRAPPED_DRIVER, a
// library path) and passes every call through, appending each analog output
// write to the file QUORBIT_DRIVER_LOG as "AO device chan value". A tool
// run over it leaves the history of every DAC register behind.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "daq/daq_driver.h"

namespace {

void* Wrapped() {
    static void* library = [] {
        const char* path = std::getenv("QUORBIT_WRAPPED_DRIVER");
        return path ? ::dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    }();
    return library;
}

template <class Fn> Fn Resolve(const char* name) {
    void* library = Wrapped();
    return library ? reinterpret_cast<Fn>(::dlsym(library, name)) : nullptr;
}

FILE* Log() {
    static FILE* log = [] {
        const char* path = std::getenv("QUORBIT_DRIVER_LOG");
        return path ? std::fopen(path, "a") : nullptr;
    }();
    return log;
}

} // namespace

#define FORWARD(NAME, FN, PARAMS, ARGS)                                                            \
    extern "C" __attribute__((visibility("default"))) int16_t NAME PARAMS {                        \
        static const FN fn = Resolve<FN>(#NAME);                                                   \
        return fn ? fn ARGS : -1;                                                                  \
    }

FORWARD(GET_NI_DAQ_VERSION, GetNiDaqVersionFn, (uint32_t * v), (v))
FORWARD(AO_VSCALE, AoVScaleFn, (int16_t d, int16_t c, double v, int16_t* o), (d, c, v, o))
FORWARD(DAQ_OP, DaqOpFn, (int16_t d, int16_t c, int16_t g, int16_t* b, uint32_t n, double r),
        (d, c, g, b, n, r))
FORWARD(WFM_SCALE, WfmScaleFn, (int16_t d, int16_t c, uint32_t n, double g, double* v, int16_t* o),
        (d, c, n, g, v, o))
FORWARD(WFM_RATE, WfmRateFn, (double r, int16_t u, int16_t* t, uint32_t* i), (r, u, t, i))
FORWARD(WFM_LOAD, WfmLoadFn,
        (int16_t d, int16_t n, int16_t* c, int16_t* v, uint32_t k, uint32_t it, int16_t m),
        (d, n, c, v, k, it, m))
FORWARD(WFM_GROUP_CONTROL, WfmGroupControlFn, (int16_t d, int16_t g, int16_t o), (d, g, o))
FORWARD(WFM_GROUP_SETUP, WfmGroupSetupFn, (int16_t d, int16_t n, int16_t* c, int16_t g),
        (d, n, c, g))
FORWARD(WFM_CLOCKRATE, WfmClockRateFn,
        (int16_t d, int16_t g, int16_t c, int16_t t, uint32_t i, int16_t m), (d, g, c, t, i, m))
FORWARD(SCXI_GET_CHASSIS_INFO, ScxiGetChassisInfoFn,
        (int16_t c, int16_t* t, int16_t* a, int16_t* m, int16_t* p, int16_t* s), (c, t, a, m, p, s))
FORWARD(AI_VSCALE, AiVScaleFn,
        (int16_t d, int16_t c, int16_t g, double ga, double o, int16_t r, double* v),
        (d, c, g, ga, o, r, v))
FORWARD(SCXI_AO_WRITE, ScxiAoWriteFn,
        (int16_t c, int16_t s, int16_t ch, int16_t op, int16_t r, double v, int16_t val,
         int16_t* w),
        (c, s, ch, op, r, v, val, w))
FORWARD(GET_DAQ_DEVICE_INFO, GetDaqDeviceInfoFn, (int16_t d, uint32_t t, uint32_t* v), (d, t, v))
FORWARD(SCXI_MODULEID_READ, ScxiModuleIdReadFn, (int16_t c, int16_t s, int32_t* id), (c, s, id))

// With QUORBIT_FAIL_READS_OF=D,C every read of device D's ADC channel C
// fails, as a board that stopped answering does.
extern "C" __attribute__((visibility("default"))) int16_t AI_READ(int16_t device, int16_t chan,
                                                                  int16_t gain, int16_t* reading) {
    static const AiReadFn fn = Resolve<AiReadFn>("AI_READ");
    static const auto failing = [] {
        int d = -1, c = -1;
        if (const char* chosen = std::getenv("QUORBIT_FAIL_READS_OF"))
            std::sscanf(chosen, "%d,%d", &d, &c);
        return std::pair<int, int>{d, c};
    }();
    if (device == failing.first && chan == failing.second)
        return -10;
    return fn ? fn(device, chan, gain, reading) : -1;
}

extern "C" __attribute__((visibility("default"))) int16_t AO_WRITE(int16_t device, int16_t chan,
                                                                   int16_t value) {
    static const AoWriteFn fn = Resolve<AoWriteFn>("AO_WRITE");
    const int16_t status = fn ? fn(device, chan, value) : -1;
    if (FILE* log = Log()) {
        std::fprintf(log, "AO %d %d %d\n", device, chan, value);
        std::fflush(log);
    }
    return status;
}
