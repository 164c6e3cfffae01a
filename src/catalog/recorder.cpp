#include "catalog/recorder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quorbit::catalog {

Recorder::Recorder(CatalogOpener open, std::string queuePath, std::string shown, bool background)
    : open_(std::move(open)), queue_(std::move(queuePath)), shown_(std::move(shown)),
      background_(background) {
    if (background)
        worker_ = std::thread([this] { Work(); });
}

Recorder::~Recorder() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    ::operator delete(spare_.exchange(nullptr));
    ::operator delete(placed_);
}

namespace {
// Room every block has at least, so that the block of any record fits the
// end of a run when it comes back as the spare.
constexpr std::size_t kLeastRoom = 2048;
} // namespace

void* Recorder::Pending::Block(std::size_t size, void* spare, std::size_t& room) {
    room = std::max(size, kLeastRoom);
    if (spare != nullptr) {
        // Every block has the least room: a record's bytes that fit it
        // need not look at the spare's.
        std::size_t spareRoom = kLeastRoom;
        if (size > kLeastRoom)
            std::memcpy(&spareRoom, spare, sizeof spareRoom);
        if (spareRoom >= size) {
            room = spareRoom;
            return spare;
        }
        ::operator delete(spare);
    }
    return ::operator new(sizeof(Pending) + room);
}

void Recorder::Recycle(Pending* p) {
    const std::size_t room = p->room;
    p->~Pending();
    void* memory = p;
    static_assert(sizeof(Pending) >= sizeof room);
    std::memcpy(memory, &room, sizeof room);
    if (void* old = spare_.exchange(memory, std::memory_order_acq_rel))
        ::operator delete(old);
}

void Recorder::Submit(Record record, Finisher finish, const void* data, std::size_t size) {
    if (!background_) {
        if (finish)
            finish(record, data);
        std::vector<Record> batch{std::move(record)};
        Deliver(batch, false);
        return;
    }
    void* place = Place(size);
    if (size != 0)
        std::memcpy(place, data, size);
    SubmitPlaced(std::move(record), finish, size);
}

void* Recorder::Place(std::size_t size) {
    if (placed_ == nullptr || placedRoom_ < size) {
        ::operator delete(placed_);
        placed_ =
            Pending::Block(size, spare_.exchange(nullptr, std::memory_order_acquire), placedRoom_);
    }
    return static_cast<unsigned char*>(placed_) + sizeof(Pending);
}

void Recorder::SubmitPlaced(Record record, Finisher finish, std::size_t used) {
    auto* p = new (placed_) Pending{std::move(record), finish, nullptr, used, placedRoom_};
    placed_ = nullptr;
    if (!background_) {
        // The caller's thread writes it now, and keeps the block.
        if (finish)
            finish(p->record, p->Bytes());
        std::vector<Record> batch{std::move(p->record)};
        Recycle(p);
        Deliver(batch, false);
        return;
    }
    p->next = inbox_.load(std::memory_order_relaxed);
    while (!inbox_.compare_exchange_weak(p->next, p, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
}

bool Recorder::Flush() {
    if (!worker_.joinable()) {
        std::vector<Record> none;
        Deliver(none, true);
    } else {
        std::unique_lock lock(mutex_);
        forced_ = true;
        wake_.notify_one();
        idle_.wait(lock, [this] {
            return !forced_ && !busy_ && inbox_.load(std::memory_order_acquire) == nullptr;
        });
    }
    std::lock_guard lock(mutex_);
    return !down_ && !queue_.Pending();
}

std::optional<std::string> Recorder::TakeNotice() {
    if (!noticeWaiting_.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    noticeWaiting_ = false;
    if (!down_ || told_ || notice_.empty())
        return std::nullopt;
    told_ = true;
    return notice_;
}

void Recorder::SetNotice(std::string text) {
    if (!down_)
        told_ = false;
    down_ = true;
    notice_ = std::move(text);
    noticeWaiting_ = !told_;
}

void Recorder::Work() {
    std::unique_lock lock(mutex_);
    bool first = true;
    for (;;) {
        wake_.wait_for(lock, kPollInterval, [this, first] { return first || stop_ || forced_; });
        // The inbox holds the newest first; the catalog takes them in order.
        std::vector<Pending*> taken;
        for (Pending* p = inbox_.exchange(nullptr, std::memory_order_acquire); p != nullptr;
             p = p->next)
            taken.push_back(p);
        std::reverse(taken.begin(), taken.end());
        const bool force = forced_ || stop_ || first;
        if (taken.empty() && !force)
            continue;
        busy_ = true;
        lock.unlock();
        std::vector<Record> batch;
        batch.reserve(taken.size());
        for (Pending* p : taken) {
            if (p->finish)
                p->finish(p->record, p->Bytes());
            batch.push_back(std::move(p->record));
            Recycle(p); // what the finishers read goes here, not on the program's thread
        }
        taken.clear();
        Deliver(batch, force);
        lock.lock();
        busy_ = false;
        first = false;
        const bool empty = inbox_.load(std::memory_order_acquire) == nullptr;
        if (forced_ && empty)
            forced_ = false;
        idle_.notify_all();
        if (stop_ && empty)
            return;
    }
}

std::string Recorder::NotWritten(const std::string& why) const {
    return "The catalog\n" + shown_ + "\nis not being written: " + why +
           "\nMeasurements and files are not affected; what the catalog misses waits in\n" +
           queue_.path() + "\nand is sent when the catalog is back.";
}

bool Recorder::Connected(bool force) {
    if (catalog_)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (everTried_ && !force && now - lastTry_ < retry_)
        return false;
    everTried_ = true;
    lastTry_ = now;
    std::string error;
    catalog_ = open_(error);
    if (!catalog_) {
        std::lock_guard lock(mutex_);
        SetNotice(NotWritten(error));
    }
    return catalog_ != nullptr;
}

void Recorder::Deliver(std::vector<Record>& batch, bool force) {
    // Records wait behind the queue, so the catalog takes them in order.
    bool written = false;
    if (Connected(force)) {
        const bool queued = queue_.Pending();
        bool drained = !queued;
        if (queued)
            drained =
                queue_.Drain([this](std::span<const Record> r) { return catalog_->Write(r); }) ||
                !queue_.Pending();
        written = drained && catalog_->Write(batch);
        if (!written) {
            std::lock_guard lock(mutex_);
            SetNotice(NotWritten(catalog_->error()));
            catalog_.reset(); // opened afresh at the next try
            lastTry_ = std::chrono::steady_clock::now();
        } else {
            std::lock_guard lock(mutex_);
            down_ = false;
        }
    }
    if (!written && !batch.empty() && !queue_.Append(batch)) {
        std::lock_guard lock(mutex_);
        SetNotice("The catalog\n" + shown_ + "\nis not being written, and its queue\n" +
                  queue_.path() + "\ncannot be written either: " + queue_.error() +
                  "\nMeasurements and files are not affected; the catalog misses them.");
    }
    batch.clear();
}

} // namespace quorbit::catalog
