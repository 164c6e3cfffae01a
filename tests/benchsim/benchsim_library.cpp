/*
 * Loads the simulator as a shared library at run time and binds its exports to a table of function
 * pointers, through which the test helpers make their calls. The fixture opens a fresh copy for
 * each test and can reload it in the middle of one; both first check that no earlier copy is still
 * mapped, because its state would carry over. The read and write helpers convert between 12-bit
 * units and the counts of device 3, and a small generator computes a noise sequence on its own.
 */
#include "benchsim_library.h"

#include <dlfcn.h>

namespace {

// The pointer type comes from the table field passed in, and nothing compares it with the real
// export, so a field with a wrong signature would bind without complaint. On failure fn is left
// alone and error names the export.
template <typename Fn> bool Resolve(void* handle, const char* name, Fn& fn, std::string& error) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        error = std::string("missing export ") + name;
        return false;
    }
    fn = reinterpret_cast<Fn>(symbol);
    return true;
}

} // namespace

// All or nothing: one missing export unloads the library and empties the table again. The && chain
// stops at the first failure, so error names that export.
bool BenchsimLibrary::Open(std::string& error) {
    Close();
    handle_ = dlopen(BENCHSIM_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "dlopen failed";
        return false;
    }
    BenchsimDriver& d = driver_;
    const bool ok = Resolve(handle_, "LIBMAIN", d.libMain, error) &&
                    Resolve(handle_, "GET_NI_DAQ_VERSION", d.getNiDaqVersion, error) &&
                    Resolve(handle_, "GET_DAQ_DEVICE_INFO", d.getDaqDeviceInfo, error) &&
                    Resolve(handle_, "AI_READ", d.aiRead, error) &&
                    Resolve(handle_, "AI_VSCALE", d.aiVScale, error) &&
                    Resolve(handle_, "AO_VSCALE", d.aoVScale, error) &&
                    Resolve(handle_, "AO_WRITE", d.aoWrite, error) &&
                    Resolve(handle_, "DAQ_OP", d.daqOp, error) &&
                    Resolve(handle_, "WFM_SCALE", d.wfmScale, error) &&
                    Resolve(handle_, "WFM_RATE", d.wfmRate, error) &&
                    Resolve(handle_, "WFM_LOAD", d.wfmLoad, error) &&
                    Resolve(handle_, "WFM_GROUP_CONTROL", d.wfmGroupControl, error) &&
                    Resolve(handle_, "WFM_GROUP_SETUP", d.wfmGroupSetup, error) &&
                    Resolve(handle_, "WFM_CLOCKRATE", d.wfmClockRate, error) &&
                    Resolve(handle_, "SCXI_GET_CHASSIS_INFO", d.scxiGetChassisInfo, error) &&
                    Resolve(handle_, "SCXI_MODULEID_READ", d.scxiModuleIdRead, error) &&
                    Resolve(handle_, "SCXI_AO_WRITE", d.scxiAoWrite, error);
    if (!ok)
        Close();
    return ok;
}

// May be called repeatedly. The table is emptied too, since its pointers would otherwise lead into
// unloaded code.
void BenchsimLibrary::Close() {
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
    driver_ = BenchsimDriver{};
}

bool BenchsimIsResident() {
    // RTLD_NOLOAD gives a handle only if the library is already loaded, but that handle counts as
    // a reference. Without the dlclose below, the probe itself would keep the library resident.
    void* handle = dlopen(BENCHSIM_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

int NoiseOracle::Next() {
    // The result lies between -5 and 4. From seed 0 the new seed is 2531011; shifted by 16 bits
    // that is 38, the remainder by ten is 8, and the result 3.
    seed_ = seed_ * 214013u + 2531011u;
    return static_cast<int>((seed_ >> 16) & 0x7FFFu) % 10 - 5;
}

void NoiseOracle::Skip(int draws) {
    for (int i = 0; i < draws; ++i)
        Next();
}

void BenchsimTest::SetUp() {
    ASSERT_FALSE(BenchsimIsResident()) << "an earlier test left the library loaded";
    std::string error;
    ASSERT_TRUE(library_.Open(error)) << error;
}

// The old copy must really be gone before the second Open: dlopen on a library still mapped
// returns the same instance with its old state.
void BenchsimTest::Reload() {
    library_.Close();
    ASSERT_FALSE(BenchsimIsResident()) << "the loader kept the library mapped";
    std::string error;
    ASSERT_TRUE(library_.Open(error)) << error;
}

int BenchsimTest::ReadChannel(int chan) {
    // A preset that is no multiple of 16 (its remainder is 10), so a call that wrote nothing fails
    // the check below. A reading of 800 counts returns 50.
    int16_t reading = 0x5A5A;
    EXPECT_EQ(Daq().aiRead(3, static_cast<int16_t>(chan), 1, &reading), 0) << "channel " << chan;
    EXPECT_EQ(reading % 16, 0) << "device 3 reports 16 counts per 12-bit unit";
    return reading / 16;
}

// Output 0 sets the current and output 1 the field. The product must fit 16 bits, which limits
// units to -2048 through 2047.
void BenchsimTest::SetCurrent(int units) {
    EXPECT_EQ(Daq().aoWrite(3, 0, static_cast<int16_t>(units * 16)), 0);
}

void BenchsimTest::SetField(int units) {
    EXPECT_EQ(Daq().aoWrite(3, 1, static_cast<int16_t>(units * 16)), 0);
}

// Returns the raw count from device 7, without the division by 16 used for device 3.
int BenchsimTest::TakeNoise() {
    int16_t reading = 0x5A5A;
    EXPECT_EQ(Daq().aiRead(7, 0, 1, &reading), 0);
    return reading;
}
