// What the SCPI driver costs per query above the wire: a reading
// (AI_READ: ":READ?" and its reply) and a current write (AO_WRITE: the level
// and the error query, one reply) through the shipped library, against a
// bare socket that writes the same bytes to the same simulated instrument
// and reads its reply, alternating iteration by iteration in the same run.
// The counter "ratio" is the library's time over the bare socket's.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "daq/daq_driver.h"
#include "daq/driver_loader.h"
#include "scpi/instrument_sim.h"
#include "settings/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The bare exchange: the bytes out, then read up to the newline.
bool Exchange(int fd, const std::string& bytes) {
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        return false;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        if (buffer[n - 1] == '\n')
            return true;
    }
}

int PortOf(const std::string& resource) {
    const std::size_t a = resource.find("::", 8);
    return std::stoi(resource.substr(a + 2));
}

// range(0): 0 a reading, 1 a current write.
void ScpiQueryVersusBareSocket(benchmark::State& state) {
    const bool write = state.range(0) == 1;
    qscpi::sim::Junction junction;
    qscpi::sim::Instrument source("6221", junction), meter("2182A", junction);
    quorbit::testing::TempDir dir;
    quorbit::testing::WriteBytes(dir.File("quorbit-scpi.ini"),
                                 "[Device1]\nDac0=" + source.Resource() +
                                     "\nDac0.FullScale=1e-3\nAdc0=" + meter.Resource() +
                                     "\nAdc0.Range=0.1\n");
    ::setenv("QUORBIT_SCPI_INI", dir.File("quorbit-scpi.ini").c_str(), 1);
    DaqDriver d{};
    std::string error;
    const quorbit::daq::DriverLibrary library =
        quorbit::daq::LoadDaqDriver(SCPI_DRIVER_PATH, d, error);
    if (!library.IsLoaded()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The library may still be loaded from the benchmark's previous run:
    // LIBMAIN has it read the configuration of this one.
    void* handle = ::dlopen(SCPI_DRIVER_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        if (auto libMain = reinterpret_cast<std::int16_t (*)()>(::dlsym(handle, "LIBMAIN")))
            libMain();
        ::dlclose(handle);
    }
    std::int16_t reading = 0;
    // The first calls open and set up the instruments.
    if (d.AO_Write(1, 0, 1000) != 0 || d.AI_Read(1, 0, 1, &reading) != 0) {
        state.SkipWithError("the simulated instruments do not answer");
        return;
    }
    // The same bytes the library sends for these calls.
    const std::string bytes = write ? ":SOUR:CURR 3.051758e-05;:SYST:ERR?\n" : ":READ?\n";
    const int fd = Connect(PortOf(write ? source.Resource() : meter.Resource()));
    if (fd < 0) {
        state.SkipWithError("no bare connection");
        return;
    }
    double library_s = 0, bare_s = 0;
    bool ok = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ok = ok && (write ? d.AO_Write(1, 0, 1000) : d.AI_Read(1, 0, 1, &reading)) == 0;
        const auto t1 = Clock::now();
        ok = ok && Exchange(fd, bytes);
        const auto t2 = Clock::now();
        library_s += std::chrono::duration<double>(t1 - t0).count();
        bare_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    ::close(fd);
    if (!ok) {
        state.SkipWithError("a query failed");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["library_us"] = library_s / n * 1e6;
    state.counters["bare_us"] = bare_s / n * 1e6;
    state.counters["ratio"] = bare_s > 0 ? library_s / bare_s : 0;
}

BENCHMARK(ScpiQueryVersusBareSocket)
    ->ArgName("write")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
