#include "scpi_link.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <libserialport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "scpi_reply.h"

namespace qscpi {

namespace {

// A socket or a terminal: a file descriptor read and written without
// blocking, waited on with poll.
class FdLink : public Link {
public:
    FdLink(int fd, bool socket) : fd_(fd), socket_(socket) {}
    ~FdLink() override { ::close(fd_); }

    bool Write(std::string_view bytes, Clock::time_point deadline) override {
        while (!bytes.empty()) {
            const ssize_t n = socket_ ? ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                      : ::write(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
            if (Wait(POLLOUT, deadline) <= 0) {
                return false;
            }
        }
        return true;
    }

    long Read(char* buffer, std::size_t size, Clock::time_point deadline) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n > 0) {
                return n;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return -1; // the peer closed, or the terminal hung up
            }
            const int ready = Wait(POLLIN, deadline);
            if (ready <= 0) {
                return ready;
            }
        }
    }

private:
    // 1 ready, 0 deadline passed, -1 error.
    int Wait(short events, Clock::time_point deadline) {
        for (;;) {
            const int ms = RemainingMs(deadline);
            if (ms == 0) {
                return 0;
            }
            pollfd p{fd_, events, 0};
            const int r = ::poll(&p, 1, ms);
            if (r > 0) {
                return (p.revents & (events | POLLHUP | POLLERR)) != 0 ? 1 : -1;
            }
            if (r < 0 && errno != EINTR) {
                return -1;
            }
        }
    }

    int fd_;
    bool socket_;
};

std::unique_ptr<Link> OpenTcp(const Resource& r, Clock::time_point deadline, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(r.port);
    // An address as digits is taken without asking the name service, which
    // could take longer than the timeout.
    if (::getaddrinfo(r.host.c_str(), port.c_str(), &hints, &found) != 0) {
        hints.ai_flags = AI_NUMERICSERV;
        if (::getaddrinfo(r.host.c_str(), port.c_str(), &hints, &found) != 0) {
            error = "unknown host " + r.host;
            return nullptr;
        }
    }
    std::unique_ptr<Link> link;
    error = "connection refused";
    for (addrinfo* a = found; a != nullptr && link == nullptr; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int r2 = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r2 != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ms = RemainingMs(deadline);
            if (ms > 0 && ::poll(&p, 1, ms) == 1) {
                int soError = 0;
                socklen_t len = sizeof soError;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                r2 = soError == 0 ? 0 : -1;
            } else {
                error = "timeout";
            }
        }
        if (r2 == 0) {
            link = std::make_unique<FdLink>(fd, true);
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return link;
}

// A serial port through libserialport.
class SerialLink : public Link {
public:
    explicit SerialLink(sp_port* port) : port_(port) {}
    ~SerialLink() override {
        sp_close(port_);
        sp_free_port(port_);
    }

    bool Write(std::string_view bytes, Clock::time_point deadline) override {
        const int ms = RemainingMs(deadline);
        return ms > 0 &&
               sp_blocking_write(port_, bytes.data(), bytes.size(), static_cast<unsigned>(ms)) ==
                   static_cast<int>(bytes.size());
    }

    long Read(char* buffer, std::size_t size, Clock::time_point deadline) override {
        const int ms = RemainingMs(deadline);
        if (ms == 0) {
            return 0;
        }
        const int n = sp_blocking_read_next(port_, buffer, size, static_cast<unsigned>(ms));
        return n < 0 ? -1 : n;
    }

private:
    sp_port* port_;
};

speed_t BaudConstant(int baud) {
    constexpr std::pair<int, speed_t> kBauds[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& [rate, constant] : kBauds) {
        if (rate == baud) {
            return constant;
        }
    }
    return B0;
}

// A terminal that libserialport does not list, as a pseudo-terminal: the
// same settings through the terminal interface.
std::unique_ptr<Link> OpenTerminal(const std::string& path, const SerialSetup& s,
                                   std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return nullptr;
    }
    termios t{};
    const speed_t speed = BaudConstant(s.baud);
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0 || speed == B0) {
        ::close(fd);
        error = path + " is no serial port";
        return nullptr;
    }
    // The terminal interface has no DTR/DSR handshake: a line set up for
    // one is refused rather than run without it.
    if (s.flow == Flow::DtrDsr) {
        ::close(fd);
        error = path + ": DTR/DSR flow control needs a serial port the system lists";
        return nullptr;
    }
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[s.dataBits - 5] | CLOCAL | CREAD;
    // Mark and space parity: a parity bit that is always 1 or 0 (CMSPAR,
    // with PARODD for mark).
    if (s.parity != Parity::None) {
        t.c_cflag |= PARENB;
    }
    if (s.parity == Parity::Odd || s.parity == Parity::Mark) {
        t.c_cflag |= PARODD;
    }
    if (s.parity == Parity::Mark || s.parity == Parity::Space) {
        t.c_cflag |= CMSPAR;
    }
    if (s.stopBits == 2) {
        t.c_cflag |= CSTOPB;
    }
    if (s.flow == Flow::RtsCts) {
        t.c_cflag |= CRTSCTS;
    } else if (s.flow == Flow::XonXoff) {
        t.c_iflag |= IXON | IXOFF;
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = std::string("cannot set up ") + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<FdLink>(fd, false);
}

std::unique_ptr<Link> OpenSerial(const std::string& path, const SerialSetup& s,
                                 std::string& error) {
    sp_port* port = nullptr;
    if (sp_get_port_by_name(path.c_str(), &port) != SP_OK) {
        return OpenTerminal(path, s, error);
    }
    constexpr sp_parity kParities[] = {SP_PARITY_NONE, SP_PARITY_ODD, SP_PARITY_EVEN,
                                       SP_PARITY_MARK, SP_PARITY_SPACE};
    constexpr sp_flowcontrol kFlows[] = {SP_FLOWCONTROL_NONE, SP_FLOWCONTROL_XONXOFF,
                                         SP_FLOWCONTROL_RTSCTS, SP_FLOWCONTROL_DTRDSR};
    if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
        char* message = sp_last_error_message();
        error = "cannot open " + path + ": " + (message != nullptr ? message : "");
        sp_free_error_message(message);
        sp_free_port(port);
        return nullptr;
    }
    if (sp_set_baudrate(port, s.baud) != SP_OK || sp_set_bits(port, s.dataBits) != SP_OK ||
        sp_set_parity(port, kParities[static_cast<int>(s.parity)]) != SP_OK ||
        sp_set_stopbits(port, s.stopBits) != SP_OK ||
        sp_set_flowcontrol(port, kFlows[static_cast<int>(s.flow)]) != SP_OK) {
        error = "cannot set up " + path;
        sp_close(port);
        sp_free_port(port);
        return nullptr;
    }
    sp_flush(port, SP_BUF_BOTH);
    return std::make_unique<SerialLink>(port);
}

// The kernel's usbtmc device: one write is one message, a read returns the
// reply (or part of it); the kernel's own timeout bounds both, set before
// each to what is left (the kernel takes no less than 100 ms).
class UsbtmcLink : public Link {
public:
    explicit UsbtmcLink(int fd) : fd_(fd) {}
    ~UsbtmcLink() override { ::close(fd_); }

    bool Write(std::string_view bytes, Clock::time_point deadline) override {
        if (!SetTimeout(deadline)) {
            return false;
        }
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    long Read(char* buffer, std::size_t size, Clock::time_point deadline) override {
        if (!SetTimeout(deadline)) {
            return 0;
        }
        const ssize_t n = ::read(fd_, buffer, size);
        if (n > 0) {
            return n;
        }
        return n < 0 && (errno == ETIMEDOUT || errno == EINTR) ? 0 : -1;
    }

private:
    bool SetTimeout(Clock::time_point deadline) {
        const int ms = RemainingMs(deadline);
        if (ms == 0) {
            return false;
        }
        __u32 timeout = static_cast<__u32>(ms < 100 ? 100 : ms);
        // Without it the kernel's own timeout would hold the call longer
        // than the instrument's Timeout allows.
        return ::ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &timeout) == 0;
    }

    int fd_;
};

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    return line.substr(0, 128);
}

std::unique_ptr<Link> OpenUsbtmc(const Resource& r, std::string& error) {
    const std::string path = r.path.empty() ? FindUsbtmcDevice(r, "/sys") : r.path;
    if (path.empty()) {
        error = "no such USB instrument attached";
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<UsbtmcLink>(fd);
}

} // namespace

int RemainingMs(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

std::unique_ptr<Link> OpenLink(const Resource& resource, const SerialSetup& serial,
                               Clock::time_point deadline, std::string& error) {
    switch (resource.kind) {
    case LinkKind::Tcp:
        return OpenTcp(resource, deadline, error);
    case LinkKind::Serial:
        return OpenSerial(resource.path, serial, error);
    case LinkKind::Usbtmc:
        return OpenUsbtmc(resource, error);
    case LinkKind::None:
        break;
    }
    error = "no resource name we can reach";
    return nullptr;
}

std::string FindUsbtmcDevice(const Resource& resource, const std::string& sysRoot) {
    const std::string classDir = sysRoot + "/class/usbmisc";
    DIR* dir = ::opendir(classDir.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    for (int seen = 0; seen < 256 && found.empty(); ++seen) {
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            break;
        }
        const std::string name = e->d_name;
        if (name.rfind("usbtmc", 0) != 0) {
            continue;
        }
        // The usbtmc interface's parent is the USB device with the ids.
        const std::string device = classDir + "/" + name + "/device/../";
        int vendor = -1, product = -1;
        try {
            vendor = std::stoi(ReadSmallFile(device + "idVendor"), nullptr, 16);
            product = std::stoi(ReadSmallFile(device + "idProduct"), nullptr, 16);
        } catch (...) {
            continue;
        }
        if (vendor == resource.vendor && product == resource.product &&
            (resource.serial.empty() || ReadSmallFile(device + "serial") == resource.serial)) {
            found = "/dev/" + name;
        }
    }
    ::closedir(dir);
    return found;
}

Connection::Connection(Resource resource, SerialSetup serial, std::string readTerminator,
                       std::string writeTerminator)
    : resource_(std::move(resource)), serial_(serial), readTerminator_(std::move(readTerminator)),
      writeTerminator_(std::move(writeTerminator)) {}

bool Connection::Fail(std::string reason) {
    error_ = std::move(reason);
    Close();
    return false;
}

bool Connection::Open(Clock::time_point deadline) {
    Close();
    std::string reason;
    link_ = OpenLink(resource_, serial_, deadline, reason);
    if (link_ == nullptr) {
        error_ = reason;
        return false;
    }
    ++generation_;
    return true;
}

void Connection::Close() {
    link_.reset();
    pending_.clear();
    idn_.clear();
}

bool Connection::Send(std::string_view command, Clock::time_point deadline) {
    if (link_ == nullptr) {
        error_ = "not connected";
        return false;
    }
    message_.assign(command);
    message_ += writeTerminator_;
    if (!link_->Write(message_, deadline)) {
        return Fail("cannot send");
    }
    return true;
}

bool Connection::Query(std::string_view command, std::string& reply, Clock::time_point deadline) {
    return Send(command, deadline) && ReadReply(reply, deadline, true);
}

bool Connection::Identify(Clock::time_point deadline) {
    if (!Send("*IDN?", deadline)) {
        return false;
    }
    for (int line = 0; line < 16; ++line) {
        std::string reply;
        if (!ReadReply(reply, deadline, false)) {
            return false;
        }
        // Four fields, the first the maker's name: a late list of readings
        // has commas too, but its first field is a number.
        double number = 0;
        const std::string_view maker = std::string_view(reply).substr(0, reply.find(','));
        if (!TrimReply(maker).empty() && !ParseReplyNumber(maker, number) &&
            std::count(reply.begin(), reply.end(), ',') >= 3) {
            idn_ = reply;
            pending_.clear();
            return true;
        }
    }
    return Fail("no *IDN? answer");
}

bool Connection::ReadReply(std::string& reply, Clock::time_point deadline, bool only) {
    if (link_ == nullptr) {
        error_ = "not connected";
        return false;
    }
    // A reply ends at the last character of the read terminator; the others
    // before it (the CR of CR LF) are taken off.
    const char end = readTerminator_.empty() ? '\n' : readTerminator_.back();
    std::size_t scanned = 0;
    for (;;) {
        const std::size_t at = pending_.find(end, scanned);
        if (at != std::string::npos) {
            if (only && at + 1 != pending_.size()) {
                return Fail("garbled reply");
            }
            std::size_t size = at;
            for (std::size_t k = readTerminator_.size(); k > 1 && size > 0; --k) {
                if (pending_[size - 1] == readTerminator_[k - 2]) {
                    --size;
                }
            }
            reply.assign(pending_, 0, size);
            pending_.erase(0, at + 1);
            return true;
        }
        scanned = pending_.size();
        if (pending_.size() >= kMaxReplyBytes) {
            return Fail("reply too long");
        }
        char buffer[4096];
        const long n = link_->Read(buffer, sizeof buffer, deadline);
        if (n == 0) {
            return Fail("timeout");
        }
        if (n < 0) {
            return Fail("connection lost");
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace qscpi
