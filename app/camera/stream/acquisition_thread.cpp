// AcquisitionThread: the thread a camera stream acquires on, with its start handshake and bounded stop.
#include "camera/stream/acquisition_thread.h"

#include <system_error>

namespace varda {

void AcquisitionThread::start(Loop loop) {
    // A signal left from the previous run's stop would end this one at once.
    wake_.clear();
    started_ = false;
    running_.store(true, std::memory_order_release);
    try {
        thread_ = std::jthread([this, loop = std::move(loop)](const std::stop_token& stop) {
            const std::stop_callback wakeOnStop(stop, [this] { wake_.signal(); });
            started_ = true;
            started_.notify_all();
            loop(stop, wake_);
            {
                const std::lock_guard lock(finishedMutex_);
                running_.store(false, std::memory_order_release);
            }
            finished_.notify_all();
        });
    } catch (const std::system_error&) {
        running_.store(false, std::memory_order_release);
        throw;
    }
    started_.wait(false);
}

bool AcquisitionThread::stop(std::chrono::milliseconds wait) {
    if (!thread_.joinable())
        return false;
    if (givenUp_) {
        if (!running()) {
            thread_.join();
            givenUp_ = false;
        }
        return false;
    }
    thread_.request_stop();
    std::unique_lock lock(finishedMutex_);
    const bool ended = finished_.wait_for(lock, wait, [this] { return !running(); });
    lock.unlock();
    if (ended)
        thread_.join();
    else
        givenUp_ = true;
    return true;
}

void AcquisitionThread::join() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
    givenUp_ = false;
}

} // namespace varda
