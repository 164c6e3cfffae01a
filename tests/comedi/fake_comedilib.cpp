/*
 * Simulates one acquisition board behind comedilib's C functions, answering from a fixed table of
 * subdevices and from one State that the tests change and inspect. An exported call usually passes
 * Fails, which runs the test's hook, counts the call and injects failures, and then Dead, which
 * rejects handles of a board that was taken out. Commands go through TestCommand and are logged;
 * input samples are then written to a memory file at once, while output flows through a pipe whose
 * read end lies in State. State lasts as long as the process, so each test needs a Reset to start
 * afresh.
 */
#include "fake_comedilib.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Gives comedilib's opaque handle a body. inputFile and outputWrite own their descriptors; fd
// merely repeats the number of one of them, so it is never closed itself, and it is -1 until a
// command has been started.
struct comedi_t_struct {
    int fd = -1;        // the fd of the running command: input file or output pipe
    int inputFile = -1; // the samples of the last input command
    // The pipe's write end; the matching read end is State::outputPipe, so stopping the output has
    // to close both.
    int outputWrite = -1;
    bool outputRunning = false;
    // An input command keeps its subdevice busy until it is cancelled (the
    // kernel also frees it once the stream is read to its end).
    bool inputBusy = false;
    int generation = 0; // the board's plug-in this handle belongs to
};

namespace fake_comedi {

namespace {

// Positions in the table that Model() builds: reordering the table means changing these too.
constexpr unsigned kAi = 0, kAo = 1;
// The shortest scan periods in nanoseconds, to which TestCommand raises a shorter one.
constexpr unsigned kAiMinPeriod = 50000, kAoMinPeriod = 1000;

struct SubdeviceModel {
    int type;
    unsigned channels;
    lsampl_t maxdata;
    int flags;
    std::vector<comedi_range> ranges;
};

// Built on first use and never changed, so the range pointers that comedi_get_range hands out stay
// valid until the process ends. The analog input's maxdata in this table is not the one reported:
// Maxdata takes State::aiMaxdata instead.
const std::vector<SubdeviceModel>& Model() {
    static const std::vector<SubdeviceModel> model = {
        {COMEDI_SUBD_AI,
         16,
         65535,
         SDF_READABLE | SDF_GROUND | SDF_CMD | SDF_CMD_READ,
         {{-10, 10, UNIT_volt},
          {-5, 5, UNIT_volt},
          {-1, 1, UNIT_volt},
          {-0.1, 0.1, UNIT_volt},
          {0, 10, UNIT_volt},
          {0, 5, UNIT_volt},
          {0, 1, UNIT_volt},
          {0, 0.1, UNIT_volt}}},
        {COMEDI_SUBD_AO,
         2,
         4095,
         SDF_WRITABLE | SDF_GROUND | SDF_CMD | SDF_CMD_WRITE,
         {{-10, 10, UNIT_volt}, {0, 10, UNIT_volt}}},
        {COMEDI_SUBD_DIO, 8, 1, SDF_READABLE | SDF_WRITABLE, {{0, 5, UNIT_volt}}},
    };
    return model;
}

State& Current() {
    static State state;
    static bool initialised = false;
    // Reset calls Current itself, so the flag has to be set before Reset runs, or the first use
    // would recurse without end. Going through Reset also means that the very first caller sees
    // the environment's settings and no injected failures.
    if (!initialised) {
        initialised = true;
        Reset();
    }
    return state;
}

// Counts the call; true when it is to fail (with errno set as the library sets it).
bool Fails(Call call) {
    State& s = Current();
    // The hook runs before the count and the limit are looked at, so a FailFrom or Unplug made
    // inside it already affects the call that triggered it.
    if (s.beforeCall) {
        s.beforeCall(call);
    }
    const long n = ++s.calls[call];
    // The limit counts calls since the last Reset, not since FailFrom. With failAfter 2, calls 1
    // and 2 pass and call 3 fails, as do all later ones; with 0 the next call fails at once; a
    // negative limit switches the check off.
    if (s.failAfter[call] >= 0 && n > s.failAfter[call]) {
        errno = EIO;
        return true;
    }
    return false;
}

// Sets errno as it answers, so callers just return their error value. They test Fails first, which
// means that a call on a null or dead handle is still counted.
bool Dead(comedi_t* it) {
    if (it == nullptr) {
        errno = EINVAL;
        return true;
    }
    // The generation outlasts the unplugged flag: a handle opened at generation 0 stays dead after
    // Unplug has raised it to 1, even once Replug clears the flag, while a handle opened after
    // that carries 1 and works.
    if (Current().unplugged || it->generation != Current().generation) {
        errno = ENODEV;
        return true;
    }
    return false;
}

// Null for a subdevice beyond the table; callers test for that before they use the model.
const SubdeviceModel* Sub(unsigned subdevice) {
    return subdevice < Model().size() ? &Model()[subdevice] : nullptr;
}

// The subdevice must exist, because the model is used here without a null check.
lsampl_t Maxdata(unsigned subdevice) {
    return subdevice == kAi ? Current().aiMaxdata : Sub(subdevice)->maxdata;
}

// Takes the descriptor by reference and leaves -1 behind, so that closing twice does nothing; a
// stale number could by then belong to another open file.
void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Does nothing unless an output command is running, so both cancel and close may call it. It also
// closes the test's read end: whatever the test wants from the pipe has to be read before that.
void StopOutput(comedi_t* it) {
    if (it->outputRunning) {
        it->outputRunning = false;
        // fd may hold the same number as outputWrite, so it is cleared before that descriptor
        // goes, and comedi_fileno then reports -1.
        if (it->fd == it->outputWrite) {
            it->fd = -1;
        }
        CloseFd(it->outputWrite);
        CloseFd(Current().outputPipe);
    }
}

lsampl_t InputSample(unsigned chan, unsigned range) {
    State& s = Current();
    // One counter serves single readings and commands on any channel, so a test's input function
    // can give a sequence. Callers mask the result with Maxdata, which keeps the low bits rather
    // than clamping: the default 32768 stays as it is under 65535 but becomes 0 under 4095.
    const unsigned index = s.inputIndex++;
    return s.input ? s.input(chan, range, index) : 32768;
}

// Each entry packs channel, range and reference into one number; channel and range are unpacked
// and checked against the subdevice, the reference is not looked at.
bool ChanlistValid(const comedi_cmd* cmd, const SubdeviceModel& sub) {
    if (cmd->chanlist == nullptr || cmd->chanlist_len == 0) {
        return false;
    }
    for (unsigned i = 0; i < cmd->chanlist_len; ++i) {
        const unsigned c = cmd->chanlist[i];
        if (CR_CHAN(c) >= sub.channels || CR_RANGE(c) >= sub.ranges.size()) {
            return false;
        }
    }
    return true;
}

// The checks of a command, in the kernel's stages: 1 sources, 3 arguments,
// 4 timing adjusted, 5 channel list.
int TestCommand(comedi_cmd* cmd) {
    if (cmd->subdev != kAi && cmd->subdev != kAo) {
        return 1;
    }
    const bool input = cmd->subdev == kAi;
    // Both kinds of command need a timer for their scans and a count for the scan's end. Only
    // output may run without a stop count, because the input's samples are all made in advance and
    // their number must be known.
    if ((cmd->start_src != TRIG_NOW && cmd->start_src != TRIG_INT) ||
        cmd->scan_begin_src != TRIG_TIMER || cmd->scan_end_src != TRIG_COUNT ||
        (cmd->stop_src != TRIG_COUNT && cmd->stop_src != TRIG_NONE) ||
        (input && cmd->stop_src != TRIG_COUNT)) {
        return 1;
    }
    if (cmd->scan_end_arg != cmd->chanlist_len ||
        (cmd->stop_src == TRIG_COUNT && cmd->stop_arg == 0)) {
        return 3;
    }
    // Checked before the timing although its number is higher: a command with a bad channel list
    // and a short period gets 5, and its period is left alone. Stage 1 has already limited subdev
    // to the two analog ones, so Sub cannot give null here.
    if (!ChanlistValid(cmd, *Sub(cmd->subdev))) {
        return 5;
    }
    const unsigned minimum = input ? kAiMinPeriod : kAoMinPeriod;
    // Changes the caller's command. An input period of 20000 ns becomes 50000 and the answer is 4;
    // testing the same command again then gives 0.
    if (cmd->scan_begin_arg < minimum) {
        cmd->scan_begin_arg = minimum;
        return 4;
    }
    return 0;
}

} // namespace

// The names follow the order of the Call enum, and the compiler does not notice a swapped or
// forgotten entry, so a new Call needs its name at the same place.
const char* CallName(Call call) {
    static const char* const names[kCallCount] = {
        "comedi_open",
        "comedi_close",
        "comedi_get_board_name",
        "comedi_find_subdevice_by_type",
        "comedi_get_subdevice_type",
        "comedi_get_subdevice_flags",
        "comedi_get_n_channels",
        "comedi_get_maxdata",
        "comedi_get_n_ranges",
        "comedi_get_range",
        "comedi_data_read",
        "comedi_data_write",
        "comedi_get_cmd_generic_timed",
        "comedi_command_test",
        "comedi_command",
        "comedi_cancel",
        "comedi_fileno",
        "comedi_internal_trigger",
        "comedi_get_read_subdevice",
        "comedi_get_write_subdevice",
        "comedi_set_read_subdevice",
        "comedi_set_write_subdevice",
        "comedi_apply_calibration",
        "comedi_get_default_calibration_path",
        "comedi_parse_calibration_file",
        "comedi_apply_parsed_calibration",
    };
    return call >= 0 && call < kCallCount ? names[call] : "?";
}

State& TheState() {
    return Current();
}

void Reset() {
    State& s = Current();
    // Has to come before the assignment below, which overwrites the descriptor's number and would
    // leave the pipe open.
    CloseFd(s.outputPipe);
    s = State{};
    // A new State holds zeros here, and a limit of zero would make every call fail.
    s.failAfter.fill(-1);
    // An unset variable keeps the default device, whereas a set but empty one leaves the list
    // empty, so that no device opens.
    if (const char* devices = std::getenv("FAKE_COMEDI_DEVICES")) {
        s.devices.clear();
        std::string list = devices;
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            // Skips empty parts: "/dev/comedi0::/dev/comedi1" gives two devices, not three.
            if (end > start) {
                s.devices.push_back(list.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    if (const char* board = std::getenv("FAKE_COMEDI_BOARD")) {
        s.boardName = board;
    }
}

void FailFrom(Call call, long after) {
    Current().failAfter[call] = after;
}

void Unplug() {
    State& s = Current();
    s.unplugged = true;
    // Makes every handle opened so far dead for good; Replug does not take this back.
    ++s.generation;
    // The writer of a broken pipe gets EPIPE instead of being killed, as a
    // writer to a vanished device gets an error.
    std::signal(SIGPIPE, SIG_IGN);
    CloseFd(s.outputPipe);
}

void Replug() {
    Current().unplugged = false;
}

} // namespace fake_comedi

using namespace fake_comedi;

extern "C" {

comedi_t* comedi_open(const char* fn) {
    // A failure injected here shows ENOENT, not the EIO that Fails has set, just as for a device
    // file that is not there.
    if (Fails(Open) || fn == nullptr || Current().unplugged) {
        errno = ENOENT;
        return nullptr;
    }
    for (const std::string& d : Current().devices) {
        if (d == fn) {
            ++Current().openHandles;
            comedi_t* it = new comedi_t_struct;
            // The handle remembers which plug-in of the board it was opened on, for Dead to
            // compare. openHandles goes up here and down in comedi_close, so a test can look for
            // handles left open.
            it->generation = Current().generation;
            return it;
        }
    }
    errno = ENOENT;
    return nullptr;
}

int comedi_close(comedi_t* it) {
    // A null handle is turned away before Fails, so it is not counted. Dead is not asked further
    // down: the handle of an unplugged board must still be freed.
    if (it == nullptr) {
        return -1;
    }
    // Closing always releases the handle, as closing a file does.
    const bool fail = Fails(Close);
    StopOutput(it);
    CloseFd(it->inputFile);
    delete it;
    --Current().openHandles;
    return fail ? -1 : 0;
}

const char* comedi_get_board_name(comedi_t* it) {
    if (Fails(GetBoardName) || Dead(it)) {
        return nullptr;
    }
    return Current().boardName.c_str();
}

int comedi_find_subdevice_by_type(comedi_t* it, int type, unsigned int subd) {
    if (Fails(FindSubdeviceByType) || Dead(it)) {
        return -1;
    }
    // The search includes subd itself, so going on after a match means passing its index plus one.
    // For COMEDI_SUBD_AO a start at 0 gives 1, and a start at 2 gives -1 with ENOENT.
    for (unsigned i = subd; i < Model().size(); ++i) {
        if (Model()[i].type == type) {
            return static_cast<int>(i);
        }
    }
    errno = ENOENT;
    return -1;
}

int comedi_get_subdevice_type(comedi_t* it, unsigned int subdevice) {
    if (Fails(GetSubdeviceType) || Dead(it) || Sub(subdevice) == nullptr) {
        return -1;
    }
    return Sub(subdevice)->type;
}

int comedi_get_subdevice_flags(comedi_t* it, unsigned int subdevice) {
    if (Fails(GetSubdeviceFlags) || Dead(it) || Sub(subdevice) == nullptr) {
        return -1;
    }
    // Busy is reported for output only, and only on the handle that started it; a running input
    // command does not show here.
    return Sub(subdevice)->flags | (it->outputRunning && subdevice == kAo ? SDF_BUSY : 0) |
           (subdevice == kAi && Current().aiLongSamples ? SDF_LSAMPL : 0);
}

int comedi_get_n_channels(comedi_t* it, unsigned int subdevice) {
    if (Fails(GetNChannels) || Dead(it) || Sub(subdevice) == nullptr) {
        return -1;
    }
    return static_cast<int>(Sub(subdevice)->channels);
}

lsampl_t comedi_get_maxdata(comedi_t* it, unsigned int subdevice, unsigned int chan) {
    // The result is unsigned, so errors are reported as 0, not -1.
    if (Fails(GetMaxdata) || Dead(it) || Sub(subdevice) == nullptr ||
        chan >= Sub(subdevice)->channels) {
        return 0;
    }
    return Maxdata(subdevice);
}

int comedi_get_n_ranges(comedi_t* it, unsigned int subdevice, unsigned int chan) {
    if (Fails(GetNRanges) || Dead(it) || Sub(subdevice) == nullptr ||
        chan >= Sub(subdevice)->channels) {
        return -1;
    }
    return static_cast<int>(Sub(subdevice)->ranges.size());
}

comedi_range* comedi_get_range(comedi_t* it, unsigned int subdevice, unsigned int chan,
                               unsigned int range) {
    if (Fails(GetRange) || Dead(it) || Sub(subdevice) == nullptr ||
        chan >= Sub(subdevice)->channels || range >= Sub(subdevice)->ranges.size()) {
        return nullptr;
    }
    // comedilib hands out pointers into its own tables.
    return const_cast<comedi_range*>(&Sub(subdevice)->ranges[range]);
}

int comedi_data_read(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int range,
                     unsigned int aref, lsampl_t* data) {
    if (Fails(DataRead) || Dead(it) || data == nullptr || subd != kAi ||
        chan >= Sub(kAi)->channels || range >= Sub(kAi)->ranges.size()) {
        return -1;
    }
    // Checked before a sample is taken, so a refused reading does not advance the input index.
    if (it->inputBusy) {
        errno = EBUSY;
        return -1;
    }
    const lsampl_t sample = InputSample(chan, range) & Maxdata(kAi);
    Current().reads.push_back({subd, chan, range, aref, sample});
    *data = sample;
    return 1;
}

int comedi_data_write(comedi_t* it, unsigned int subd, unsigned int chan, unsigned int range,
                      unsigned int aref, lsampl_t data) {
    // Values above maxdata are refused, not cut: 4095 is written, 4096 gives -1 and leaves no
    // record.
    if (Fails(DataWrite) || Dead(it) || subd != kAo || chan >= Sub(kAo)->channels ||
        range >= Sub(kAo)->ranges.size() || data > Sub(kAo)->maxdata) {
        return -1;
    }
    if (it->outputRunning) {
        errno = EBUSY;
        return -1;
    }
    Current().writes.push_back({subd, chan, range, aref, data});
    return 1;
}

int comedi_get_cmd_generic_timed(comedi_t* it, unsigned int subdevice, comedi_cmd* cmd,
                                 unsigned chanlist_len, unsigned scan_period_ns) {
    if (Fails(GetCmdGenericTimed) || Dead(it) || cmd == nullptr ||
        (subdevice != kAi && subdevice != kAo)) {
        return -1;
    }
    // This also clears chanlist and chanlist_len, which the caller has to fill in before the
    // command can pass TestCommand. The period is stored as asked for, even below the minimum;
    // comedi_command_test adjusts it.
    std::memset(cmd, 0, sizeof *cmd);
    cmd->subdev = subdevice;
    cmd->start_src = TRIG_NOW;
    cmd->scan_begin_src = TRIG_TIMER;
    cmd->scan_begin_arg = scan_period_ns;
    cmd->convert_src = subdevice == kAi ? TRIG_TIMER : TRIG_NOW;
    cmd->convert_arg = subdevice == kAi ? 10000 : 0;
    cmd->scan_end_src = TRIG_COUNT;
    cmd->scan_end_arg = chanlist_len;
    cmd->stop_src = TRIG_COUNT;
    cmd->stop_arg = 2;
    return 0;
}

int comedi_command_test(comedi_t* it, comedi_cmd* cmd) {
    if (Fails(CommandTest) || Dead(it) || cmd == nullptr) {
        return -1;
    }
    return TestCommand(cmd);
}

int comedi_command(comedi_t* it, comedi_cmd* cmd) {
    if (Fails(Command) || Dead(it) || cmd == nullptr) {
        return -1;
    }
    // The kernel takes only a command that stands as it is.
    State& s = Current();
    // Tests a copy, so the caller's command stays untouched. Any result but 0 refuses it,
    // including 4, so a period that is too short has to be adjusted with comedi_command_test
    // first.
    comedi_cmd probe = *cmd;
    if (TestCommand(&probe) != 0) {
        errno = EINVAL;
        return -1;
    }
    CommandRecord record;
    record.cmd = *cmd;
    // The list is copied because the caller's array need not outlive the call. The pointer is set
    // again only once the record is in its final place in the log.
    record.chanlist.assign(cmd->chanlist, cmd->chanlist + cmd->chanlist_len);
    record.cmd.chanlist = nullptr;
    // The command's data go through the device file only on its stream's subdevice.
    if (cmd->subdev !=
        static_cast<unsigned>(cmd->subdev == kAi ? s.readSubdevice : s.writeSubdevice)) {
        errno = EINVAL;
        return -1;
    }
    if (cmd->subdev == kAi) {
        if (it->inputBusy) {
            errno = EBUSY;
            return -1;
        }
        it->inputBusy = true;
        CloseFd(it->inputFile);
        it->inputFile = ::memfd_create("fake-comedi-input", MFD_CLOEXEC);
        if (it->inputFile < 0) {
            return -1;
        }
        std::size_t total = static_cast<std::size_t>(cmd->stop_arg) * cmd->chanlist_len;
        // Guards the unsigned subtraction against wrapping. 100 scans of 3 channels with 5 samples
        // missing give 295 samples; with more missing than there are, the stream is empty.
        total = total > s.samplesMissing ? total - s.samplesMissing : 0;
        const std::size_t width = s.aiLongSamples ? sizeof(lsampl_t) : sizeof(sampl_t);
        std::vector<unsigned char> bytes(total * width);
        for (std::size_t i = 0; i < total; ++i) {
            // Samples are interleaved scan by scan: with 3 channels, sample 4 belongs to the
            // list's second entry.
            const unsigned c = cmd->chanlist[i % cmd->chanlist_len];
            const lsampl_t sample = InputSample(CR_CHAN(c), CR_RANGE(c)) & Maxdata(kAi);
            if (s.aiLongSamples) {
                std::memcpy(bytes.data() + i * width, &sample, width);
            } else {
                const sampl_t narrow = static_cast<sampl_t>(sample);
                std::memcpy(bytes.data() + i * width, &narrow, width);
            }
        }
        // Writing leaves the file position at the end, so it goes back to 0; otherwise the reader
        // would see an empty stream.
        if (::write(it->inputFile, bytes.data(), bytes.size()) !=
                static_cast<ssize_t>(bytes.size()) ||
            ::lseek(it->inputFile, 0, SEEK_SET) != 0) {
            return -1;
        }
        it->fd = it->inputFile;
        // Input has its data at once, whatever its start source, and needs no trigger;
        // comedi_internal_trigger accepts output only.
        record.triggered = true;
    } else {
        if (it->outputRunning) {
            errno = EBUSY;
            return -1;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return -1;
        }
        // Drops the read end left by an earlier command before the new one takes its place.
        CloseFd(s.outputPipe);
        s.outputPipe = ends[0];
        it->outputWrite = ends[1];
        it->outputRunning = true;
        it->fd = ends[1];
    }
    s.commands.push_back(std::move(record));
    // Points at the stored copy of the list. Later growth of the log moves the records, but a
    // moved vector keeps its buffer, so the pointer holds.
    s.commands.back().cmd.chanlist = s.commands.back().chanlist.data();
    return 0;
}

int comedi_cancel(comedi_t* it, unsigned int subdevice) {
    if (Fails(Cancel) || Dead(it)) {
        return -1;
    }
    State& s = Current();
    // Searches from the newest record back, so only the subdevice's latest command is marked. With
    // none logged the call still succeeds.
    for (auto r = s.commands.rbegin(); r != s.commands.rend(); ++r) {
        if (r->cmd.subdev == subdevice) {
            r->cancelled = true;
            break;
        }
    }
    if (subdevice == kAo) {
        StopOutput(it);
    } else if (subdevice == kAi) {
        // Only the busy mark goes; the sample file stays open and readable until the next input
        // command or comedi_close.
        it->inputBusy = false;
    }
    return 0;
}

int comedi_fileno(comedi_t* it) {
    if (Fails(Fileno) || Dead(it)) {
        return -1;
    }
    return it->fd;
}

int comedi_internal_trigger(comedi_t* it, unsigned subd, unsigned trignum) {
    if (Fails(InternalTrigger) || Dead(it) || subd != kAo || !it->outputRunning || trignum != 0) {
        return -1;
    }
    for (auto r = Current().commands.rbegin(); r != Current().commands.rend(); ++r) {
        if (r->cmd.subdev == subd) {
            // Only a command waiting for an internal start can be triggered, and only once: a
            // second trigger gives -1.
            if (r->cmd.start_src != TRIG_INT || r->triggered) {
                return -1;
            }
            r->triggered = true;
            return 1;
        }
    }
    return -1;
}

} // extern "C"

extern "C" {

int comedi_get_read_subdevice(comedi_t* it) {
    if (Fails(GetReadSubdevice) || Dead(it)) {
        return -1;
    }
    return Current().readSubdevice;
}

int comedi_get_write_subdevice(comedi_t* it) {
    if (Fails(GetWriteSubdevice) || Dead(it)) {
        return -1;
    }
    return Current().writeSubdevice;
}

char* comedi_get_default_calibration_path(comedi_t* it) {
    if (fake_comedi::Fails(fake_comedi::GetDefaultCalibrationPath) || fake_comedi::Dead(it)) {
        return nullptr;
    }
    const std::string& path = fake_comedi::Current().calibrationPath;
    // The copy is made with malloc, so the caller has to release it with free, as
    // comedi_apply_calibration does.
    return ::strdup(path.empty() ? "/var/lib/comedi/calibrations/fake" : path.c_str());
}

comedi_calibration_t* comedi_parse_calibration_file(const char* cal_file_path) {
    using namespace fake_comedi;
    if (Fails(ParseCalibrationFile) || cal_file_path == nullptr) {
        return nullptr;
    }
    const State& s = Current();
    std::vector<std::array<unsigned, 2>> settings;
    // calibrationPath only decides that a real file is read; the file opened is the one the caller
    // names. Without it the settings come from State, and calibrationFile decides whether there
    // are any.
    if (!s.calibrationPath.empty()) {
        FILE* f = std::fopen(cal_file_path, "r");
        if (f == nullptr) {
            return nullptr;
        }
        char line[256];
        unsigned subdevice = 0, range = 0;
        while (std::fgets(line, sizeof line, f) != nullptr) {
            // Only the first two numbers of a line count, the rest is ignored, and a line that
            // does not start with two numbers is skipped.
            if (std::sscanf(line, "%u %u", &subdevice, &range) == 2) {
                settings.push_back({subdevice, range});
            }
        }
        std::fclose(f);
    } else if (!s.calibrationFile) {
        errno = ENOENT;
        return nullptr;
    } else if (s.calibrationSettings.empty()) {
        // One setting per range: 8 for the input, 2 for the output and 1 for the digital lines, 11
        // in all.
        for (unsigned sub = 0; sub < Model().size(); ++sub) {
            for (unsigned r = 0; r < Model()[sub].ranges.size(); ++r) {
                settings.push_back({sub, r});
            }
        }
    } else {
        settings = s.calibrationSettings;
    }
    auto* calibration =
        static_cast<comedi_calibration_t*>(std::calloc(1, sizeof(comedi_calibration_t)));
    calibration->num_settings = static_cast<unsigned>(settings.size());
    // The extra element keeps the request above zero bytes when there are no settings. All of this
    // memory comes from the C allocator because comedi_cleanup_calibration releases it with free.
    calibration->settings = static_cast<comedi_calibration_setting_t*>(
        std::calloc(settings.size() + 1, sizeof(comedi_calibration_setting_t)));
    for (std::size_t i = 0; i < settings.size(); ++i) {
        comedi_calibration_setting_t& setting = calibration->settings[i];
        setting.subdevice = settings[i][0];
        setting.num_ranges = 1;
        setting.ranges = static_cast<unsigned*>(std::malloc(sizeof(unsigned)));
        setting.ranges[0] = settings[i][1];
    }
    return calibration;
}

void comedi_cleanup_calibration(comedi_calibration_t* calibration) {
    if (calibration == nullptr) {
        return;
    }
    for (unsigned i = 0; i < calibration->num_settings; ++i) {
        std::free(calibration->settings[i].ranges);
    }
    std::free(calibration->settings);
    std::free(calibration);
}

int comedi_apply_parsed_calibration(comedi_t* dev, unsigned int subdev, unsigned int channel,
                                    unsigned int range, unsigned int aref,
                                    const comedi_calibration_t* calibration) {
    using namespace fake_comedi;
    if (Fails(ApplyParsedCalibration) || Dead(dev) || calibration == nullptr ||
        Sub(subdev) == nullptr || channel >= Sub(subdev)->channels ||
        range >= Sub(subdev)->ranges.size()) {
        return -1;
    }
    for (unsigned i = 0; i < calibration->num_settings; ++i) {
        const comedi_calibration_setting_t& setting = calibration->settings[i];
        if (setting.subdevice != subdev) {
            continue;
        }
        for (unsigned r = 0; r < setting.num_ranges; ++r) {
            if (setting.ranges[r] == range) {
                // The first setting that names the range is enough. Nothing is adjusted; the call
                // is logged for the test, with 0 in the unused sample field.
                Current().calibrations.push_back({subdev, channel, range, aref, 0});
                return 0;
            }
        }
    }
    return -1; // no setting for this range
}

// The file parsed anew at every call, as comedilib does.
int comedi_apply_calibration(comedi_t* it, unsigned int subdev, unsigned int channel,
                             unsigned int range, unsigned int aref, const char* cal_file_path) {
    using namespace fake_comedi;
    // Accepts only a null path, meaning the board's default file.
    if (Fails(ApplyCalibration) || Dead(it) || cal_file_path != nullptr) {
        return -1;
    }
    // These steps use the exported functions, so each is counted and can be made to fail on its
    // own, and this call fails with it. A null path needs no check here, as the parser refuses it.
    char* path = comedi_get_default_calibration_path(it);
    comedi_calibration_t* calibration = comedi_parse_calibration_file(path);
    std::free(path);
    if (calibration == nullptr) {
        errno = ENOENT;
        return -1;
    }
    const int r = comedi_apply_parsed_calibration(it, subdev, channel, range, aref, calibration);
    comedi_cleanup_calibration(calibration);
    return r;
}

int comedi_set_read_subdevice(comedi_t* it, unsigned int subdevice) {
    if (Fails(SetReadSubdevice) || Dead(it) || subdevice != kAi) {
        return -1;
    }
    Current().readSubdevice = static_cast<int>(subdevice);
    return 0;
}

int comedi_set_write_subdevice(comedi_t* it, unsigned int subdevice) {
    if (Fails(SetWriteSubdevice) || Dead(it) || subdevice != kAo) {
        return -1;
    }
    Current().writeSubdevice = static_cast<int>(subdevice);
    return 0;
}

} // extern "C"
