/*
 * Runs one transfer at a time on its own thread and feeds it the bytes the host receives. The host
 * pushes into a ring under queueMutex_; the thread moves them in batches to a local buffer it
 * reads without locking, and writes its replies straight to the port. Execute publishes the thread
 * object before starting it, and every outcome of the engine, returned or thrown, passes through
 * EndTransfer. FinishTransfer then frees the component for the next transfer, keeps the unread
 * bytes and raises the end event. mutex_ guards the component and may be held while taking
 * queueMutex_, never the reverse.
 */
#include "XfProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace brisel {

using Clock = std::chrono::steady_clock;

namespace {
// Bytes kept for the host after a transfer, up to the limit.
void KeepUnread(std::vector<uint8_t>& kept, const uint8_t* data, size_t size)
{
    // kept can already exceed the limit, because TakeUnread returns the batch, the ring and the
    // late bytes together. Without the min the unsigned subtraction would wrap to a huge room.
    size_t room = TXfProtocol::kUnreadLimit - std::min(TXfProtocol::kUnreadLimit, kept.size());
    kept.insert(kept.end(), data, data + std::min(size, room));
}
} // namespace

// ---- component -------------------------------------------------------------------------------

TXfProtocol::~TXfProtocol() { TerminateTransfer(); }

void TXfProtocol::TerminateTransfer()
{
    std::shared_ptr<TXfProtocolThread> thread;
    {
        std::lock_guard lock(mutex_);
        // Set before the thread is told to stop, so that ThreadEnded and FinishTransfer return
        // early. It is never reset, so the component cannot finish another transfer after this.
        destroying_ = true;
        thread = thread_;
    }
    if (thread) {
        thread->Terminate();
        // A thread cannot join itself. When a handler on the transfer thread leads here, the join
        // is skipped and the handle is detached at the end.
        if (thread->thread_.joinable() && thread->thread_.get_id() != std::this_thread::get_id())
            thread->thread_.join();
    }
    JoinRetired();
    if (thread && thread->thread_.joinable())
        thread->thread_.detach();
}

// Returns a shared copy, so the object outlives the call made on it even if FinishTransfer clears
// thread_ meanwhile.
std::shared_ptr<TXfProtocolThread> TXfProtocol::CurrentThread() const
{
    std::lock_guard lock(mutex_);
    return thread_;
}

size_t TXfProtocol::DataReceived(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return 0;
    if (auto thread = CurrentThread())
        return thread->Push(data, size);
    std::lock_guard lock(mutex_);
    if (keepUnread_)
        KeepUnread(unread_, data, size);
    return size;
}

std::vector<uint8_t> TXfProtocol::TakeUnreadBytes()
{
    std::lock_guard lock(mutex_);
    keepUnread_ = false;
    return std::exchange(unread_, {});
}

bool TXfProtocol::WaitForRoom(int timeoutMs)
{
    auto thread = CurrentThread();
    return thread ? thread->WaitForRoom(timeoutMs) : true;
}

void TXfProtocol::Execute()
{
    JoinRetired();
    {
        std::lock_guard lock(mutex_);
        if (thread_)
            throw EXfProtocolError("Transfer already in progress...");
        unread_.clear();
        keepUnread_ = false;
    }
    if (!Comm)
        throw std::logic_error("no port to transfer on");
    // The purge comes before thread_ is set, so it cannot discard bytes meant for this transfer.
    // Once thread_ is set, bytes arriving during OnTransferStart are queued, and a Cancel from
    // that handler is still seen by the thread when it starts.
    PrepareTransfer();
    auto thread = CreateThread();
    {
        std::lock_guard lock(mutex_);
        thread_ = thread;
    }
    DoTransferStart();
    thread->Start();
}

void TXfProtocol::Cancel()
{
    if (auto thread = CurrentThread())
        thread->Abort();
}

bool TXfProtocol::IsActive() const { return CurrentThread() != nullptr; }

// The error figures live in the thread object and read 0 again once the transfer is finished; only
// the exit code is copied to the component.
int32_t TXfProtocol::ErrorCode() const
{
    auto thread = CurrentThread();
    return thread ? thread->ErrorCode() : 0;
}

int32_t TXfProtocol::ErrorCount() const
{
    auto thread = CurrentThread();
    return thread ? thread->ErrorCount() : 0;
}

int32_t TXfProtocol::ExitCode() const
{
    std::lock_guard lock(mutex_);
    return exitCode_;
}

bool TXfProtocol::WaitForEnd(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // With PostToHost set, thread_ is cleared only when the posted call runs, so waiting without a
    // limit on the thread that runs posted calls would never return.
    auto idle = [this] { return thread_ == nullptr; };
    if (timeoutMs < 0) {
        endedCv_.wait(lock, idle);
        return true;
    }
    return endedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

void TXfProtocol::DoTransferStart()
{
    if (OnTransferStart)
        OnTransferStart(*this);
}

void TXfProtocol::DoTransferEnd(int32_t exitCode)
{
    if (OnTransferEnd)
        OnTransferEnd(*this, exitCode);
}

void TXfProtocol::PrepareTransfer()
{
    {
        std::lock_guard lock(mutex_);
        exitCode_ = 0;
    }
    Comm->PurgeInput();
    Comm->PurgeOutput();
}

void TXfProtocol::TransferFinished(TXfProtocolThread&) {}

void TXfProtocol::ThreadEnded()
{
    {
        std::lock_guard lock(mutex_);
        if (destroying_)
            return;
    }
    if (PostToHost) {
        // The posted call may run after the component is destroyed; alive_ has then expired and
        // nothing happens. Locking it keeps only the pointer cell alive, not the component, so
        // destruction must not overlap a posted call.
        std::weak_ptr<TXfProtocol*> alive = alive_;
        PostToHost([alive] {
            if (auto self = alive.lock())
                (*self)->FinishTransfer();
        });
    } else {
        FinishTransfer();
    }
}

void TXfProtocol::FinishTransfer()
{
    std::shared_ptr<TXfProtocolThread> thread;
    {
        std::lock_guard lock(mutex_);
        if (!thread_ || destroying_)
            return;
        // Clearing thread_ first makes the component idle, so an OnTransferEnd handler can call
        // Execute again.
        thread = std::move(thread_);
        exitCode_ = thread->ExitCode();
        unread_ = thread->TakeUnread();
        keepUnread_ = true;
        // The thread may be the caller; it is joined later by whoever comes next.
        retired_.push_back(thread);
    }
    TransferFinished(*thread);
    // Read from the thread object, because a waiter woken below may start a new transfer and reset
    // exitCode_ before the event is raised.
    int32_t code = thread->ExitCode();
    {
        std::lock_guard lock(mutex_);
        endedCv_.notify_all();
    }
    DoTransferEnd(code);
}

void TXfProtocol::JoinRetired()
{
    std::vector<std::shared_ptr<TXfProtocolThread>> retired;
    {
        // The list is swapped out so that the joins run without mutex_. A retired thread may still
        // be inside FinishTransfer and need that mutex, and joining it under the lock would
        // deadlock.
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    std::vector<std::shared_ptr<TXfProtocolThread>> keep;
    for (auto& t : retired) {
        // True when an OnTransferEnd handler on the transfer thread starts the next transfer; its
        // own thread goes back on the list for a later call.
        if (t->thread_.joinable() && t->thread_.get_id() == std::this_thread::get_id())
            keep.push_back(t);
        else if (t->thread_.joinable())
            t->thread_.join();
    }
    if (!keep.empty()) {
        std::lock_guard lock(mutex_);
        retired_.insert(retired_.end(), keep.begin(), keep.end());
    }
}

// ---- thread ----------------------------------------------------------------------------------

TXfProtocolThread::TXfProtocolThread(TXfProtocol& owner)
    : owner_(owner)
    , mode_(owner.Mode)
    , timeout_(std::max(1, owner.Timeout))
    , maxErrors_(owner.MaxErrors)
    , strict_(owner.Strict)
    , startTimeout_(std::max(1, owner.StartTimeout))
    , ring_(static_cast<size_t>(std::max(1, owner.BufferSize)))
{
}

TXfProtocolThread::~TXfProtocolThread()
{
    // Destroying a joinable std::thread ends the program, so a handle nobody joined is let go
    // here.
    if (thread_.joinable())
        thread_.detach();
}

void TXfProtocolThread::Start()
{
    thread_ = std::thread([this] { Run(); });
}

void TXfProtocolThread::Run() { EndTransfer(RunProtocol()); }

int32_t TXfProtocolThread::RunProtocol()
{
    // TFailure does not derive from std::exception and needs its own catch. A handler that throws
    // any other type would end the program.
    try {
        ResetState();
        return mode_ == TXfTransferMode::tmDownload ? Receive() : Transmit();
    } catch (const TFailure& failure) {
        return failure.code;
    } catch (const std::exception&) {
        // Out of memory or a file-system error: nothing may leave the thread, and the user
        // learns of the failure from the exit code.
        return xf::ExitProtocol;
    }
}

void TXfProtocolThread::EndTransfer(int32_t code)
{
    // Closing flushes the last writes, so a download can still fail here. An earlier failure code
    // is kept, since it names the first cause.
    if (!file_.Close() && code == xf::Success)
        code = mode_ == TXfTransferMode::tmDownload ? xf::ExitWriteFailed : xf::ExitReadFailed;
    if (Terminating())
        code = xf::ExitCancelled;
    else if (code != xf::Success && code != xf::ExitPeerCancelled)
        StopPeer(code);
    // The code must be stored before ThreadEnded, because FinishTransfer reads it. From ended_ on,
    // Push puts bytes in late_, which leaves the ring as the engine left it.
    exitCode_ = code;
    {
        std::lock_guard lock(queueMutex_);
        ended_ = true;
        roomCv_.notify_all();
    }
    owner_.ThreadEnded();
}

// The queue is new with each thread and already holds what arrived since Execute (the peer's
// first start character), so it is not emptied here.
void TXfProtocolThread::ResetState()
{
    errorCount_ = 0;
    errorCode_ = 0;
}

size_t TXfProtocolThread::Push(const uint8_t* data, size_t size)
{
    std::lock_guard lock(queueMutex_);
    // Claiming everything was taken keeps the port reader from offering the same bytes again to a
    // thread that will not read them.
    if (terminating_)
        return size;
    if (ended_) {
        KeepUnread(late_, data, size);
        return size;
    }
    size_t room = ring_.size() - count_;
    size_t n = std::min(room, size);
    // The copy may wrap. With a ring of 4096, head_ 4000 and count_ 50, the tail is 4050; pushing
    // 100 bytes puts 46 at the end and 54 at the start.
    size_t tail = (head_ + count_) % ring_.size();
    size_t first = std::min(n, ring_.size() - tail);
    std::memcpy(ring_.data() + tail, data, first);
    std::memcpy(ring_.data(), data + first, n - first);
    count_ += n;
    // Waking only a thread that waits saves a system call per chunk on a fast line.
    if (n > 0 && dataWaiters_ > 0)
        dataCv_.notify_one();
    return n;
}

std::vector<uint8_t> TXfProtocolThread::TakeUnread()
{
    std::lock_guard lock(queueMutex_);
    // Only the ended thread is asked: the local batch is no longer touched.
    std::vector<uint8_t> unread(local_ + localPos_, local_ + localLen_);
    localPos_ = localLen_;
    for (; count_ > 0; --count_, head_ = (head_ + 1) % ring_.size())
        unread.push_back(ring_[head_]);
    unread.insert(unread.end(), late_.begin(), late_.end());
    late_.clear();
    return unread;
}

bool TXfProtocolThread::WaitForRoom(int timeoutMs)
{
    std::unique_lock lock(queueMutex_);
    ++roomWaiters_;
    // An ended or terminating thread also counts as room, because Push then accepts everything and
    // the reader must not stay blocked.
    bool room = roomCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return count_ < ring_.size() || terminating_ || ended_; });
    --roomWaiters_;
    return room;
}

void TXfProtocolThread::Abort()
{
    // The flag is atomic, yet it is set under the lock: otherwise a waiter that had just tested it
    // and was about to sleep would miss the wake-up.
    std::lock_guard lock(queueMutex_);
    abort_ = true;
    dataCv_.notify_all();
}

void TXfProtocolThread::Terminate()
{
    std::lock_guard lock(queueMutex_);
    terminating_ = true;
    abort_ = true;
    dataCv_.notify_all();
    roomCv_.notify_all();
}

int32_t TXfProtocolThread::ErrorCode() const { return errorCode_; }
int32_t TXfProtocolThread::ErrorCount() const { return errorCount_; }
bool TXfProtocolThread::Aborted() const { return abort_; }
bool TXfProtocolThread::Terminating() const { return terminating_; }

// The caller must hold queueMutex_ and have used up the local batch, which is overwritten from its
// start.
bool TXfProtocolThread::FillLocal(std::unique_lock<std::mutex>&)
{
    if (count_ == 0)
        return false;
    size_t n = std::min(count_, sizeof local_);
    size_t first = std::min(n, ring_.size() - head_);
    std::memcpy(local_, ring_.data() + head_, first);
    std::memcpy(local_ + first, ring_.data(), n - first);
    head_ = (head_ + n) % ring_.size();
    count_ -= n;
    localPos_ = 0;
    localLen_ = n;
    if (roomWaiters_ > 0)
        roomCv_.notify_all();
    return true;
}

uint8_t TXfProtocolThread::ReadByte()
{
    // abort_ is tested for each byte, so Cancel takes effect even while fetched bytes remain.
    if (localPos_ < localLen_ && !abort_)
        return local_[localPos_++];
    std::unique_lock lock(queueMutex_);
    while (count_ == 0 && !abort_) {
        ++dataWaiters_;
        bool arrived = dataCv_.wait_for(lock, std::chrono::milliseconds(timeout_),
                                        [this] { return count_ > 0 || abort_; });
        --dataWaiters_;
        if (!arrived) {
            // The lock is released because CountError runs the host's handler, and a Cancel from
            // there takes the same mutex. CountError also ends this loop: with the defaults, a
            // silent peer fails the transfer at the tenth time-out, after 600 seconds.
            lock.unlock();
            CountError(xf::ErrTimeout, false);
            Silence();
            lock.lock();
        }
    }
    if (abort_)
        return 0;
    FillLocal(lock);
    return local_[localPos_++];
}

// Zero can also mean that the batch is empty or that the stop byte is next, so a caller needs
// ReadByte to move on.
size_t TXfProtocolThread::TakeUntil(uint8_t* out, size_t max, int stop)
{
    if (abort_)
        return 0;
    const uint8_t* from = local_ + localPos_;
    size_t n = std::min(localLen_ - localPos_, max);
    const void* hit = stop >= 0 ? std::memchr(from, stop, n) : nullptr;
    if (hit)
        n = static_cast<size_t>(static_cast<const uint8_t*>(hit) - from);
    std::memcpy(out, from, n);
    localPos_ += n;
    return n;
}

int TXfProtocolThread::PeekByte()
{
    if (localPos_ < localLen_)
        return local_[localPos_];
    std::unique_lock lock(queueMutex_);
    if (!FillLocal(lock))
        return -1;
    return local_[localPos_];
}

bool TXfProtocolThread::WaitForData(int timeoutMs)
{
    if (localPos_ < localLen_)
        return true;
    std::unique_lock lock(queueMutex_);
    ++dataWaiters_;
    dataCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return count_ > 0 || abort_; });
    --dataWaiters_;
    return count_ > 0 && !abort_;
}

void TXfProtocolThread::SendCancel()
{
    WriteCancelSequence();
    cancelSent_ = true;
}

void TXfProtocolThread::StopPeer(int32_t)
{
    // CountError may already have sent the sequence before it threw; the flag prevents a second
    // one.
    if (!cancelSent_)
        SendCancel();
}

size_t TXfProtocolThread::TakeAny(uint8_t* out, size_t max, int timeoutMs)
{
    std::unique_lock lock(queueMutex_);
    if (localPos_ == localLen_) {
        // A time-out here is not counted, so this cannot throw while a failed transfer reads what
        // is left.
        ++dataWaiters_;
        dataCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return count_ > 0 || abort_; });
        --dataWaiters_;
        if (abort_ || !FillLocal(lock))
            return 0;
    } else if (abort_) {
        return 0;
    }
    size_t n = std::min(localLen_ - localPos_, max);
    std::memcpy(out, local_ + localPos_, n);
    localPos_ += n;
    return n;
}

void TXfProtocolThread::CountError(int32_t code, bool cancel)
{
    int32_t count = ++errorCount_;
    errorCode_ = code;
    // With MaxErrors 3, the first two errors raise OnError and the third fails the transfer
    // without raising it. Zero or less never matches, which means no limit.
    if (count == maxErrors_) {
        if (cancel)
            SendCancel();
        FailTransfer(xf::ExitTooManyErrors);
    }
    Raise([&] {
        if (owner_.OnError)
            owner_.OnError(owner_, code, count);
    });
}

void TXfProtocolThread::FailTransfer(int32_t code) { throw TFailure{code}; }

void TXfProtocolThread::Write(const uint8_t* data, size_t size)
{
    if (Terminating() || size == 0)
        return;
    owner_.Comm->Write(data, size);
}

void TXfProtocolThread::PurgeInput()
{
    // The port is emptied before the queue, so bytes its reader pushed in the meantime are dropped
    // as well.
    owner_.Comm->PurgeInput();
    std::lock_guard lock(queueMutex_);
    head_ = count_ = 0;
    localPos_ = localLen_ = 0;
    roomCv_.notify_all();
}

void TXfProtocolThread::PurgeOutput()
{
    if (!Terminating())
        owner_.Comm->PurgeOutput();
}

size_t TXfProtocolThread::OutputQueued() { return owner_.Comm->OutputQueued(); }

bool TXfProtocolThread::WaitOutputEmpty()
{
    // The link offers only a count to poll, so the wait doubles from 50 microseconds through 3200
    // and then stays at 5000: short output is noticed quickly and long output costs little.
    // Waiting on dataCv_ lets Abort end it at once.
    auto pause = std::chrono::microseconds(50);
    while (OutputQueued() > 0) {
        if (Aborted())
            return false;
        std::unique_lock lock(queueMutex_);
        dataCv_.wait_for(lock, pause, [this] { return abort_.load(); });
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    return !Aborted();
}

void TXfProtocolThread::Pause(int ms, bool endsAtCancel)
{
    // Abort and Terminate wake every waiter; arriving data does not end a pause.
    std::unique_lock lock(queueMutex_);
    dataCv_.wait_for(lock, std::chrono::milliseconds(ms),
                     [&] { return terminating_.load() || (endsAtCancel && abort_.load()); });
}

void TXfProtocolThread::Raise(const std::function<void()>& call)
{
    if (!Terminating())
        call();
}

} // namespace brisel
