/*
 * Gives each test a configuration file in its own directory and calls the driver's LIBMAIN
 * wherever the driver must start afresh: at construction, after a new configuration and at the
 * end. LIBMAIN is also what makes the driver close its boards, so it runs before the open handles
 * are counted and before the fake's state is thrown away.
 */
#include "comedi_support.h"

#include <stdlib.h>

#include "daq/discovery.h"

namespace qcomedi::testing {

ComediTest::ComediTest() {
    ::setenv("QUORBIT_COMEDI_INI", dir.File("quorbit-comedi.ini").c_str(), 1);
    libMain = reinterpret_cast<std::int16_t (*)()>(library.Symbol("LIBMAIN"));
    EXPECT_NE(libMain, nullptr);
    if (libMain != nullptr) {
        libMain();
    }
    fake_comedi::Reset();
}

ComediTest::~ComediTest() {
    if (libMain != nullptr) {
        libMain();
    }
    EXPECT_EQ(fake.openHandles, 0) << "every board the driver opened is closed again";
    fake_comedi::Reset();
    ::unsetenv("QUORBIT_COMEDI_INI");
}

void ComediTest::Configure(const std::string& text) {
    quorbit::testing::WriteBytes(dir.File("quorbit-comedi.ini"), text);
    if (libMain != nullptr) {
        libMain();
    }
}

quorbit::daq::BoardTables ComediTest::Discover(std::string* report) {
    quorbit::daq::BoardTables tables;
    quorbit::daq::BoardReport text;
    quorbit::daq::DiscoverBoards(d, tables, text, dir.Path() + "/");
    if (report != nullptr) {
        *report = text.c_str();
    }
    return tables;
}

} // namespace qcomedi::testing
