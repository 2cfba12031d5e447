// The recording's two sides: offer() on the acquisition thread, the writer loop on the writer thread.
#include "recorder/recorder.h"

#include "av/av_log.h"
#include "write/container_writer.h"
#include "write/slot_ring.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace recorder {

using Clock = std::chrono::steady_clock;

// Copies offered frames into preallocated slots on the acquisition thread and lets a writer thread
// put them into the container, so that a slow disk costs dropped frames instead of blocking the
// caller. offer() checks the limits, fills a slot and publishes it; writerLoop() takes slots in
// order, writes them and gives them back. The two sides share the ring, some atomics and an error
// text under a mutex. A limit, a stop or a write failure clears accepting_, after which offers are
// refused; stop() joins the writer and so returns final numbers.
class RecorderImpl {
public:
    // Members are initialised in declaration order, so options_ is ready for those computed from
    // it. A bad path or codec throws here, before the thread exists. The sink is moved out of
    // options_, so options() no longer holds it. With 2097152 ring bytes and frames of 32768 the
    // ring gets 64 slots, or kMinimumSlots if that is more; the inner max prevents a division by
    // zero.
    explicit RecorderImpl(RecordingOptions o)
        : options_(std::move(o)),
          container_(chooseContainer(options_.codec, options_.format, options_.container)),
          frameBytes_(cameraFrameBytes(options_.format)), storedBytes_(storedFrameBytes(options_.format)),
          writer_(options_, options_.sink ? std::move(options_.sink) : openFileSink(options_.path),
                  container_),
          ring_(std::max(RecordingOptions::kMinimumSlots,
                         options_.ringBytes / std::max<uint64_t>(frameBytes_, 1)),
                frameBytes_) {
        // Started last, because the loop uses writer_ and ring_ at once.
        thread_ = std::jthread([this](std::stop_token stop) { writerLoop(stop); });
    }

    // Acquisition thread.
    bool offer(std::span<const uint8_t> payload, uint64_t blockId, uint64_t deviceTimestamp) {
        if (!accepting_.load(std::memory_order_acquire)) {
            return false;
        }
        const int64_t now = Clock::now().time_since_epoch().count();
        // Until a frame is accepted, an offer that gets this far sets the start time again, so the
        // time limit runs from the first accepted frame.
        if (accepted_ == 0) {
            firstAt_.store(now, std::memory_order_relaxed);
        } else if (reachedLimit(now)) {
            return false;
        }
        // A longer payload passes; the copy below takes its first frameBytes_ bytes.
        if (payload.size() < frameBytes_) {
            framesDropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        detail::Slot* slot = ring_.acquire();
        // Dropped at once: waiting for a free slot would hold up the acquisition thread.
        if (slot == nullptr) {
            framesDropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        std::memcpy(slot->data.data(), payload.data(), frameBytes_);
        slot->size = frameBytes_;
        slot->blockId = blockId;
        slot->deviceTimestamp = deviceTimestamp;
        // The writer closed the ring after accepting_ was read above. The slot is already back in
        // the free list, and the frame counts neither as accepted nor as dropped.
        if (!ring_.publish(slot)) {
            return false;
        }
        ++accepted_;
        acceptedBytes_ += storedBytes_;
        lastAt_.store(now, std::memory_order_relaxed);
        const Limits& l = options_.limits;
        // Checked once the frame is in: with a limit of 7, the seventh frame is kept, returns true
        // and ends the recording.
        if (l.frames != 0 && accepted_ >= l.frames) {
            end(StopReason::FrameLimit);
        }
        return true;
    }

    void requestStop() { end(StopReason::Stopped); }

    // Blocks until the ring is drained and the writer is done. A later call keeps the first stop
    // reason, finds no thread to join and just reads the numbers again.
    RecordingProgress stop() {
        requestStop();
        if (thread_.joinable()) {
            thread_.join();
        }
        return progress();
    }

    RecordingProgress progress() const {
        RecordingProgress p;
        p.state = state_.load(std::memory_order_acquire);
        p.framesWritten = framesWritten_.load(std::memory_order_relaxed);
        p.framesDropped = framesDropped_.load(std::memory_order_relaxed);
        p.bytesWritten = bytesWritten_.load(std::memory_order_relaxed);
        const int64_t first = firstAt_.load(std::memory_order_relaxed);
        if (first != 0) {
            // After the end, time counts up to the last accepted frame, so draining adds nothing.
            // If the only offers were dropped, firstAt_ is set but lastAt_ is still 0; the max
            // turns that negative span into 0 seconds.
            const int64_t until = p.state == StopReason::Running ? Clock::now().time_since_epoch().count()
                                                                 : lastAt_.load(std::memory_order_relaxed);
            p.seconds =
                std::chrono::duration<double>(Clock::duration(std::max<int64_t>(until - first, 0))).count();
        }
        p.finished = finished_.load(std::memory_order_acquire);
        if (p.state == StopReason::WriteFailed) {
            const std::lock_guard lock(errorMutex_);
            p.error = error_;
        }
        return p;
    }

    bool accepting() const { return accepting_.load(std::memory_order_acquire); }
    Container container() const { return container_; }
    const RecordingOptions& options() const { return options_; }

private:
    bool reachedLimit(int64_t now) {
        const Limits& l = options_.limits;
        if (l.seconds > 0 &&
            std::chrono::duration<double>(Clock::duration(now - firstAt_.load(std::memory_order_relaxed)))
                    .count() >= l.seconds) {
            end(StopReason::TimeLimit);
            return true;
        }
        // Raw frames have a known size, so the one being offered is counted in advance: with a
        // limit of 100 and frames of 30, the fourth would make 120 and is refused. Encoded sizes
        // are known only after writing, so there the count lags behind by what waits in the ring
        // and the encoder.
        const uint64_t bytes = options_.codec == Codec::Raw ? acceptedBytes_ + storedBytes_
                                                            : bytesWritten_.load(std::memory_order_relaxed);
        if (l.bytes != 0 && bytes > l.bytes) {
            end(StopReason::ByteLimit);
            return true;
        }
        return false;
    }

    // Any thread: the first reason to end wins; the writer then drains the ring and finishes the file.
    void end(StopReason why) {
        accepting_.store(false, std::memory_order_release);
        StopReason running = StopReason::Running;
        // Changes the state only from Running: a stop() after FrameLimit leaves FrameLimit.
        state_.compare_exchange_strong(running, why, std::memory_order_acq_rel);
        // Wakes a writer waiting in ring_.take(), which would otherwise sleep on an empty ring.
        thread_.request_stop();
    }

    // Writer thread, owned by this object: runs until a stop request and an empty ring.
    void writerLoop(std::stop_token stop) {
        pthread_setname_np(pthread_self(), "rec-writer");
        bool failed = false;
        // After a failed write the loop still takes and releases slots and counts them as dropped,
        // the failed one included. That way a published frame ends up in exactly one of the two
        // counters.
        while (detail::Slot* slot = ring_.take(stop)) {
            if (!failed) {
                failed =
                    !writer_.write({slot->data.data(), slot->size}, {slot->blockId, slot->deviceTimestamp});
                if (failed) {
                    fail();
                } else {
                    framesWritten_.fetch_add(1, std::memory_order_relaxed);
                }
                bytesWritten_.store(writer_.bytesWritten(), std::memory_order_relaxed);
            }
            if (failed) {
                framesDropped_.fetch_add(1, std::memory_order_relaxed);
            }
            ring_.release(slot);
        }
        if (!failed && !writer_.finish()) {
            fail();
        }
        // Stored again because finish() drains the encoder and writes the index and trailer.
        bytesWritten_.store(writer_.bytesWritten(), std::memory_order_relaxed);
        // Also set after a failure: it says that the writer is done, not that the file is
        // complete.
        finished_.store(true, std::memory_order_release);
    }

    // The text is stored before the state, because progress() reads the state first and fetches
    // the text only for WriteFailed. A later end() cannot replace this state, as it is no longer
    // Running.
    void fail() {
        {
            const std::lock_guard lock(errorMutex_);
            error_ = writer_.error();
        }
        accepting_.store(false, std::memory_order_release);
        StopReason running = StopReason::Running;
        if (!state_.compare_exchange_strong(running, StopReason::WriteFailed, std::memory_order_acq_rel)) {
            // A limit or stop came first; the failure while draining still decides the outcome.
            state_.store(StopReason::WriteFailed, std::memory_order_release);
        }
    }

    RecordingOptions options_;
    const Container container_;
    const uint64_t frameBytes_;
    const uint64_t storedBytes_;
    detail::ContainerWriter writer_; // writer thread after construction
    detail::SlotRing ring_;

    // Acquisition thread only.
    uint64_t accepted_{0};
    uint64_t acceptedBytes_{0};

    // Written by the acquisition and writer threads, read by any.
    std::atomic<bool> accepting_{true};
    std::atomic<StopReason> state_{StopReason::Running};
    std::atomic<uint64_t> framesWritten_{0};
    // Raised by both threads: for short frames and a full ring in offer(), and for frames lost
    // after a failed write.
    std::atomic<uint64_t> framesDropped_{0};
    std::atomic<uint64_t> bytesWritten_{0};
    // Steady clock ticks; 0 means that no frame has come yet.
    std::atomic<int64_t> firstAt_{0};
    std::atomic<int64_t> lastAt_{0};
    std::atomic<bool> finished_{false};
    mutable std::mutex errorMutex_; // guards error_
    std::string error_;

    std::jthread thread_; // last: stopped and joined first
};

Recorder::Recorder(RecordingOptions options) {
    // Routed before the implementation is built, since its constructor already opens the container
    // and encoder through FFmpeg.
    av::routeLog();
    impl_ = std::make_unique<RecorderImpl>(std::move(options));
}
// Ends a recording that still runs as stop() does, so destruction waits for the frames in the ring
// to be written.
Recorder::~Recorder() {
    if (impl_) {
        impl_->stop();
    }
}

bool Recorder::offer(std::span<const uint8_t> payload, uint64_t blockId, uint64_t deviceTimestamp) {
    return impl_->offer(payload, blockId, deviceTimestamp);
}
bool Recorder::accepting() const {
    return impl_->accepting();
}
void Recorder::requestStop() {
    impl_->requestStop();
}
RecordingProgress Recorder::stop() {
    return impl_->stop();
}
RecordingProgress Recorder::progress() const {
    return impl_->progress();
}
Container Recorder::container() const {
    return impl_->container();
}
const RecordingOptions& Recorder::options() const {
    return impl_->options();
}

} // namespace recorder
