// AcquisitionThread: the thread a camera stream acquires on, with its start handshake and bounded stop.
#pragma once

#include "net/event_fd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace varda {

// A std::jthread whose stop callback signals the wake event, which the loop polls beside whatever else
// it waits on; a stop is never missed, however long the loop's waits are. start(), stop() and join()
// belong to one owner thread (the GUI thread); running() may be asked anywhere.
//
// A stop waits a bounded time. A thread that outlives it is given up: it stays joinable and running()
// stays true until its loop returns, stop() no longer asks it (it was asked), start() refuses while it
// runs, and join() waits for it however long that takes (its owner does before touching anything the
// loop uses).
class AcquisitionThread {
public:
    // The thread's work; it returns when stop is requested (the wake event is readable from then on)
    // or by itself.
    using Loop = std::function<void(const std::stop_token& stop, const net::EventFd& wake)>;

    AcquisitionThread() = default;
    AcquisitionThread(const AcquisitionThread&) = delete;
    AcquisitionThread& operator=(const AcquisitionThread&) = delete;
    // Stops and joins, as join().
    ~AcquisitionThread() { join(); }

    // Runs loop on a new thread and returns once the thread runs; only while !joinable(). Raises
    // std::system_error when the thread cannot be made (nothing runs then).
    void start(Loop loop);
    // Asks the thread to stop and waits up to wait for it to end, then joins it. True when a stop was
    // asked (the thread ended, or was given up); false when there is no thread or it was given up before
    // (joined now if it has ended since).
    bool stop(std::chrono::milliseconds wait);
    // Asks the thread to stop and joins it, however long it takes; nothing when there is none.
    void join();

    // A loop runs: from start() until it returns.
    bool running() const { return running_.load(std::memory_order_acquire); }
    // A thread exists that has not been joined: running, ended by itself, or given up.
    bool joinable() const { return thread_.joinable(); }
    // The last stop gave up waiting and the thread has not been joined since.
    bool givenUp() const { return givenUp_; }

private:
    std::atomic<bool> running_{false}; // set by start(), cleared by the thread last, under finishedMutex_
    std::mutex finishedMutex_;         // guards nothing but the wake-up of finished_
    std::condition_variable finished_;
    bool givenUp_ = false;             // owner thread only
    std::atomic<bool> started_{false}; // the start handshake: set by the thread, waited for by start()
    net::EventFd wake_;
    std::jthread thread_; // declared last: stopped and joined before the event it signals goes away
};

} // namespace varda
