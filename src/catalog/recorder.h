// What the program records through: it hands a record over and goes on.
// A worker thread, which looks for records a few times a second (a record
// handed over wakes nobody, so handing it over costs the program next to
// nothing), writes it to the catalog; when the catalog cannot be
// opened or written (a locked or full database, a server that is down) the
// record goes into the queue file instead, the program is told once, and
// the queue is sent first thing when the catalog answers again. A
// measurement or a save never waits for the catalog and never fails
// because of it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "catalog/catalog.h"
#include "catalog/record_queue.h"

namespace quorbit::catalog {

using CatalogOpener = std::function<std::unique_ptr<Catalog>(std::string& error)>;

class Recorder {
public:
    // `shown` names the catalog in the notice. With `background` the
    // records are written by a thread of the recorder's own; without, by
    // the caller of Submit (the command-line tools).
    Recorder(CatalogOpener open, std::string queuePath, std::string shown, bool background = true);
    ~Recorder(); // what was handed over is written or queued first
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A record whose texts `finish` completes on the worker's thread first,
    // from a copy of the `size` bytes at `data` (a trivially copyable block
    // aligned no more strictly than a pointer, kept in the same allocation
    // as the record: the end of a run, whose settings it formats).
    using Finisher = void (*)(Record& record, const void* data);
    void Submit(Record record, Finisher finish = nullptr, const void* data = nullptr,
                std::size_t size = 0);
    // The same with the finisher's bytes written in place, so that they are
    // not built elsewhere first and copied: Place gives room for `size`
    // bytes (aligned as a pointer), the caller writes them there and hands
    // them over with SubmitPlaced, saying how many it used. One place at a
    // time, from the thread that submits.
    void* Place(std::size_t size);
    void SubmitPlaced(Record record, Finisher finish, std::size_t used);
    // Waits until every record handed over so far is written or queued,
    // trying the catalog again first; true when the catalog holds them all
    // and the queue is empty.
    bool Flush();
    // The message that the catalog is not being written, once per outage;
    // none while it works or once told.
    std::optional<std::string> TakeNotice();

    // How long after a failure the next record waits before the catalog is
    // tried again (Flush always tries).
    void SetRetryInterval(std::chrono::milliseconds interval) { retry_ = interval; }

    // How often the worker looks for records handed over.
    static constexpr std::chrono::milliseconds kPollInterval{250};

private:
    void Work();
    // Writes the batch, or queues it; the caller holds no lock.
    void Deliver(std::vector<Record>& batch, bool force);
    bool Connected(bool force);

    CatalogOpener open_;
    RecordQueue queue_;
    std::string shown_;
    std::unique_ptr<Catalog> catalog_;
    std::chrono::steady_clock::time_point lastTry_{};
    std::chrono::milliseconds retry_{10000};
    bool everTried_ = false;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    // One allocation: the record, then room for the finisher's bytes.
    struct Pending {
        Record record;
        Finisher finish;
        Pending* next = nullptr;
        std::size_t size = 0;
        std::size_t room = 0;
        unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
        // The memory of a block with room for at least `size` bytes: the
        // spare when it has the room (else it is freed), or a new one.
        static void* Block(std::size_t size, void* spare, std::size_t& room);
    };
    // Gives the worker's finished record back as the spare (or frees it
    // when one waits already).
    void Recycle(Pending* p);

    // What handing a record over reads and writes, on one line of its own.
    // The block Place gave, not yet handed over, and its room.
    alignas(64) void* placed_ = nullptr;
    std::size_t placedRoom_ = 0;
    // The memory of one record the worker is done with, handed back for the
    // next Submit: an allocation on the program's thread of memory another
    // thread freed is slow (its allocator's lists are cold), so the program
    // reuses the block instead. The block starts with its room in bytes.
    std::atomic<void*> spare_{nullptr};
    // Records handed over and not yet taken, newest first: the program
    // pushes without a lock, the worker takes them all at once.
    std::atomic<Pending*> inbox_{nullptr};
    // Whether the notice waits to be told (read without the lock).
    std::atomic<bool> noticeWaiting_{false};
    // Whether a worker thread of the recorder's own writes the records.
    const bool background_;

    void SetNotice(std::string text); // with mutex_ held
    std::string NotWritten(const std::string& why) const;
    alignas(64) bool busy_ = false;
    bool stop_ = false, forced_ = false;
    bool down_ = false, told_ = false;
    std::string notice_;
    std::thread worker_;
};

} // namespace quorbit::catalog
