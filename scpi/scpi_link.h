// The wires to the instruments: a raw TCP socket (LAN), a serial port
// (libserialport, or the terminal interface for a pseudo-terminal such as
// a serial-to-network bridge makes), and the kernel's usbtmc device for
// USB. Every operation ends by a deadline: nothing here waits longer.
//
// A Connection speaks the message layer over one of them: a command is its
// bytes and the write terminator; a reply is everything up to the read
// terminator, and nothing may follow it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "scpi_config.h"

namespace qscpi {

using Clock = std::chrono::steady_clock;

// A reply longer than this is no reply (a buffer of 65535 readings of 16
// characters fits).
inline constexpr std::size_t kMaxReplyBytes = 2u << 20;

class Link {
public:
    virtual ~Link() = default;
    // All the bytes written before the deadline; false on timeout or error.
    virtual bool Write(std::string_view bytes, Clock::time_point deadline) = 0;
    // Bytes read before the deadline: their count, 0 on timeout, -1 when the
    // link is gone.
    virtual long Read(char* buffer, std::size_t size, Clock::time_point deadline) = 0;
};

// Opens the link a resource names; null with a reason when it cannot.
std::unique_ptr<Link> OpenLink(const Resource& resource, const SerialSetup& serial,
                               Clock::time_point deadline, std::string& error);

// The /dev/usbtmcN of a USB instrument, found by vendor, product and serial
// number in the kernel's device tree under sysRoot ("/sys"); empty when
// none is attached.
std::string FindUsbtmcDevice(const Resource& resource, const std::string& sysRoot);

class Connection {
public:
    Connection(Resource resource, SerialSetup serial, std::string readTerminator,
               std::string writeTerminator);

    bool IsOpen() const { return link_ != nullptr; }
    bool Open(Clock::time_point deadline);
    void Close();
    // Counts the openings, so that the instruments behind a connection know
    // when to configure themselves again.
    unsigned Generation() const { return generation_; }

    bool Send(std::string_view command, Clock::time_point deadline);
    // The reply without its terminator. A failure of the wire, a reply too
    // long, or bytes after the reply close the connection: what comes next
    // could no longer be told apart from this reply.
    bool Query(std::string_view command, std::string& reply, Clock::time_point deadline);

    // Asks *IDN? and keeps the answer: the first reply line that has the
    // four fields of one. Lines before it are taken for late replies to
    // questions asked before the connection was (re)opened, which a serial
    // line still delivers, and dropped.
    bool Identify(Clock::time_point deadline);
    const std::string& Idn() const { return idn_; }

    // Why the last operation failed.
    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string reason);
    // The next reply line; with `only`, nothing may follow it.
    bool ReadReply(std::string& reply, Clock::time_point deadline, bool only);

    Resource resource_;
    SerialSetup serial_;
    std::string readTerminator_, writeTerminator_;
    std::unique_ptr<Link> link_;
    std::string pending_;
    std::string message_;
    std::string error_;
    std::string idn_;
    unsigned generation_ = 0;
};

// The milliseconds from now to a deadline, at least 1 (0 would mean
// "forever" to some of the calls below) and 0 when it has passed.
int RemainingMs(Clock::time_point deadline);

} // namespace qscpi
