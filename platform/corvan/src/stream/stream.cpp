// Data stream: buffer queues, events, statistics and acquisition control.
#include "stream/stream.h"

#include "api/producer_settings.h"
#include "corvan.h"
#include "gvcp/control_channel.h"
#include "handles/manual_reset_event.h"
#include "wire/bootstrap.h"

#include <algorithm>
#include <chrono>

namespace corvan {

namespace bootstrap = wire::bootstrap;

// Moves announced buffers between an input queue of buffers to fill and an output queue of frames
// to collect, and starts and stops the receiver that fills them. A slot goes from Idle to Queued,
// to Filling once takeBuffer claims it, to Awaiting on deliver, and back to Idle when takeFilled
// hands it out. The queue lock guards slots, queues and the registered event; the control lock
// serialises start, stop and close and is taken first. The queue lock is released before calling
// into the receiver, whose thread takes it while holding its own assembler lock.
Stream::Stream(Setup setup, UdpSocket socket) : setup_(std::move(setup)) {
    Receiver::Setup r;
    r.deviceAddress = setup_.deviceAddress;
    r.localAddress = setup_.localAddress;
    r.streamChannel = static_cast<uint16_t>(setup_.channel);
    r.ifIndex = setup_.ifIndex;
    receiver_ = std::make_unique<Receiver>(std::move(socket), r, *this, stats_);
}

Stream::~Stream() {
    close();
}

// May be called more than once, as the destructor calls it too: closed_ turns later calls into a
// plain return. The control lock is held to the end, so a second caller waits until the first has
// finished tearing down, and a start or stop cannot slip in between.
void Stream::close() {
    const wire::MutexLock control(controlMutex_);
    {
        const wire::MutexLock lock(queueMutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
    }
    // Must run without the queue lock: the receiver thread may hold the assembler lock and be
    // waiting for the queue lock in deliver or takeBuffer, and the two would wait for each other.
    // It also has to come before the slots are destroyed, since a frame being filled still points
    // at one.
    receiver_->stopAcquisition();
    std::vector<uint32_t> handles;
    uint32_t event = 0;
    {
        const wire::MutexLock lock(queueMutex_);
        acquiring_ = false;
        // The handles are copied out because clearing slots_ destroys the only record of them
        // here. Free slots have none left to remove.
        for (const auto& slot : slots_) {
            if (slot->state != BufferState::Free) {
                handles.push_back(slot->handle);
            }
        }
        slots_.clear();
        input_.clear();
        output_.clear();
        event = eventHandle_;
        eventHandle_ = 0;
        eventFd_ = -1;
    }
    for (const uint32_t h : handles) {
        (void)HandleTable::global().remove(h, ObjectKind::Buffer);
    }
    if (event != 0) {
        (void)HandleTable::global().remove(event, ObjectKind::Event);
    }
    receiver_.reset(); // joins the receiver thread and closes the socket
    if (setup_.control && setup_.controlHeld) {
        // Tell the device to stop sending to a port nobody listens on any more.
        (void)setup_.control->writeRegister(
            bootstrap::streamChannelRegister(setup_.channel, bootstrap::kScpHostPort), 0);
    }
}

// The caller holds the queue lock, since slots_ is searched and the pointer is used afterwards. A
// handle must both resolve to a buffer of this very stream and match a slot in use, so a buffer of
// another stream or one already revoked gives null.
BufferSlot* Stream::slotOf(uint32_t handle) const {
    const auto ref = HandleTable::global().find<BufferRef>(handle);
    if (!ref || ref->stream != this) {
        return nullptr;
    }
    for (const auto& slot : slots_) {
        if (slot->handle == handle && slot->state != BufferState::Free) {
            return slot.get();
        }
    }
    return nullptr;
}

// The memory stays the caller's; the slot keeps only its address and size. The same start address
// cannot be announced twice while its first slot is in use. A new buffer begins Idle and receives
// nothing until queue() is called for it.
Status Stream::announce(void* memory, size_t size, void* userPointer, uint32_t& handle) {
    if (!memory || size == 0) {
        return Status::InvalidParameter;
    }
    auto ref = std::make_shared<BufferRef>();
    ref->stream = this;
    const wire::MutexLock lock(queueMutex_);
    if (closed_) {
        return Status::InvalidHandle;
    }
    for (const auto& slot : slots_) {
        if (slot->state != BufferState::Free && slot->memory == memory) {
            return Status::InvalidParameter;
        }
    }
    // Taken before any slot is touched, so that a full table leaves the stream as it was.
    handle = HandleTable::global().add(ref);
    if (handle == 0) {
        return Status::Error;
    }
    BufferSlot* slot = nullptr;
    // Slots of revoked buffers are used again before the list grows. Each slot is allocated on its
    // own, so the pointers held by the queues and the receiver stay good when slots_ reallocates.
    for (const auto& s : slots_) {
        if (s->state == BufferState::Free) {
            slot = s.get();
            break;
        }
    }
    if (!slot) {
        slots_.push_back(std::make_unique<BufferSlot>());
        slot = slots_.back().get();
        // Room for every buffer in both queues, so queueing and delivery never allocate.
        input_.reserve(slots_.size());
        output_.reserve(slots_.size());
    }
    *slot = BufferSlot{};
    slot->memory = static_cast<uint8_t*>(memory);
    slot->size = size;
    slot->userPointer = userPointer;
    slot->handle = handle;
    slot->state = BufferState::Idle;
    return Status::Success;
}

Status Stream::queue(uint32_t handle) {
    const wire::MutexLock lock(queueMutex_);
    BufferSlot* slot = slotOf(handle);
    if (!slot) {
        return Status::InvalidHandle;
    }
    // Only an Idle buffer is accepted, which keeps a slot from standing in the queues twice or
    // being queued while a frame is written into it.
    if (slot->state != BufferState::Idle) {
        return Status::InvalidParameter;
    }
    slot->state = BufferState::Queued;
    slot->newData = false;
    input_.push_back(slot);
    return Status::Success;
}

void Stream::setHandlingMode(BufferHandlingMode mode) {
    const wire::MutexLock lock(queueMutex_);
    mode_ = mode;
}

// The handler is swapped under the lock it is called under, so once this returns the old one is
// not called again.
void Stream::setLostFrameHandler(std::function<void()> handler) {
    const wire::MutexLock lock(queueMutex_);
    lostFrameHandler_ = std::move(handler);
}

// Works on the queues and on Idle slots only. A buffer being filled is in neither queue and keeps
// its state; it comes back later through deliver or giveBack.
Status Stream::flushQueue(QueueFlush operation) {
    const wire::MutexLock lock(queueMutex_);
    if (closed_) {
        return Status::InvalidHandle;
    }
    const auto toIdle = [](std::vector<BufferSlot*>& queue) {
        for (BufferSlot* slot : queue) {
            slot->state = BufferState::Idle;
        }
        queue.clear();
    };
    switch (operation) {
    case QueueFlush::InputToOutput:
        for (BufferSlot* slot : input_) {
            // The buffers are handed out unfilled: newData is false, which tells the caller that
            // no frame arrived in them.
            slot->state = BufferState::Awaiting;
            slot->newData = false;
            output_.push_back(slot);
        }
        input_.clear();
        signalEvent();
        return Status::Success;
    case QueueFlush::OutputDiscard:
        toIdle(output_);
        break;
    case QueueFlush::AllDiscard:
        toIdle(input_);
        toIdle(output_);
        break;
    case QueueFlush::AllToInput:
    case QueueFlush::UnqueuedToInput:
        if (operation == QueueFlush::AllToInput) {
            toIdle(output_);
        }
        // Idle includes buffers the caller got from takeFilled and has not queued again. They are
        // refilled too, so the caller must be done reading them. They join in slot order, behind
        // whatever is queued already.
        for (const auto& slot : slots_) {
            if (slot->state == BufferState::Idle) {
                slot->state = BufferState::Queued;
                slot->newData = false;
                input_.push_back(slot.get());
            }
        }
        break;
    }
    drainEvent();
    return Status::Success;
}

// Erasing by value does nothing where the slot is absent, so the caller need not know which queue
// holds it, if any. The order of the others is kept.
void Stream::removeFromQueues(BufferSlot* slot) {
    std::erase(input_, slot);
    std::erase(output_, slot);
}

Status Stream::revoke(uint32_t handle, void** memory, void** userPointer) {
    {
        const wire::MutexLock lock(queueMutex_);
        BufferSlot* slot = slotOf(handle);
        if (!slot) {
            return Status::InvalidHandle;
        }
        // The receiver may be writing into this memory, and the caller is free to release it after
        // a revoke. Retrying works once the frame is delivered or given back.
        if (slot->state == BufferState::Filling) {
            return Status::AccessDenied;
        }
        removeFromQueues(slot);
        if (output_.empty()) {
            drainEvent();
        }
        if (memory) {
            *memory = slot->memory;
        }
        if (userPointer) {
            *userPointer = slot->userPointer;
        }
        // The slot stays in slots_ for a later announce. Clearing its handle, with the state,
        // keeps slotOf from finding it again.
        slot->state = BufferState::Free;
        slot->handle = 0;
    }
    (void)HandleTable::global().remove(handle, ObjectKind::Buffer);
    return Status::Success;
}

Status Stream::startAcquisition(uint64_t frameCount) {
    if (frameCount == 0) {
        return Status::InvalidParameter;
    }
    FrameAssembler::Config config;
    const wire::MutexLock control(controlMutex_);
    {
        const wire::MutexLock lock(queueMutex_);
        if (closed_) {
            return Status::InvalidHandle;
        }
        if (acquiring_) {
            return Status::AccessDenied;
        }
        if (setup_.control) {
            if (Status why = setup_.control->lost(); !ok(why)) {
                return why; // the device is gone: nothing would arrive
            }
        }
        // Set before the receiver starts, because takeBuffer and wantsFrames refuse while it is
        // false and the first frame may arrive at once. The control lock keeps a stop or close out
        // until the start has succeeded or been undone.
        acquiring_ = true;
        frameLimit_ = frameCount;
        claimedThisRun_ = 0;
        // The largest announced buffer counts only above the 64 MiB floor applied below: buffers
        // of 5 MiB give 64 MiB, one of 100 MiB gives 100 MiB.
        for (const auto& slot : slots_) {
            config.maxBufferSize = std::max(config.maxBufferSize, slot->size);
        }
    }
    config.packetSize = setup_.packetSize;
    config.deviceResends = setup_.deviceResends;
    config.settings = setup_.settings->streamSettings();
    // Buffers announced later than this may be larger; size the bitmaps with room to spare.
    config.maxBufferSize = std::max<size_t>(config.maxBufferSize, 64 * 1024 * 1024);
    if (Status s = receiver_->startAcquisition(config); !ok(s)) {
        const wire::MutexLock lock(queueMutex_);
        acquiring_ = false;
        return s;
    }
    return Status::Success;
}

Status Stream::stopAcquisition(bool keepQueues) {
    const wire::MutexLock control(controlMutex_);
    {
        const wire::MutexLock lock(queueMutex_);
        if (closed_) {
            return Status::InvalidHandle;
        }
        // Cleared first, so no further buffer is claimed while the receiver winds down. The lock
        // is then dropped, since giveBack takes it during the receiver's stop.
        acquiring_ = false;
    }
    receiver_->stopAcquisition(); // gives buffers being filled back to the input queue
    // A stopped stream holds its buffers announced but not queued, so that the next start can queue each
    // of them again; frames nobody took are dropped with the queues.
    const wire::MutexLock lock(queueMutex_);
    if (keepQueues) {
        return Status::Success;
    }
    for (BufferSlot* slot : input_) {
        slot->state = BufferState::Idle;
    }
    for (BufferSlot* slot : output_) {
        slot->state = BufferState::Idle;
    }
    input_.clear();
    output_.clear();
    drainEvent();
    return Status::Success;
}

void Stream::endAcquisition() {
    // Buffers being filled go back to the input queue; the filled ones stay pending for the caller.
    (void)stopAcquisition(true);
}

// With a limit of 3, two frames delivered and one being filled make three claims, so no fourth
// begins. If the third is given back the count falls to 2 and another frame may start.
bool Stream::wantsFrames() const {
    const wire::MutexLock lock(queueMutex_);
    // Counted when a frame claims its buffer: frames overlap (resends pending), and each delivers.
    return acquiring_ && claimedThisRun_ < frameLimit_;
}

// The returned slot is in neither queue and belongs to the receiver until it calls deliver or
// giveBack. Null means the frame has nowhere to go.
BufferSlot* Stream::takeBuffer() {
    const wire::MutexLock lock(queueMutex_);
    if (!acquiring_) {
        return nullptr;
    }
    BufferSlot* slot = nullptr;
    if (!input_.empty()) {
        slot = input_.front();
        input_.erase(input_.begin());
    } else if (mode_ == BufferHandlingMode::OldestFirstOverwrite && !output_.empty()) {
        // The oldest frame nobody took yet gives way to the new one.
        slot = output_.front();
        // The frame dropped here was already counted as delivered and keeps its claim against the
        // frame limit; the new one adds its own.
        output_.erase(output_.begin());
        if (output_.empty()) {
            drainEvent();
        }
    } else {
        // Called with the queue lock held, on the thread asking for a buffer, so the handler must
        // be brief and must not call back into methods that take this lock.
        if (lostFrameHandler_) {
            lostFrameHandler_();
        }
        return nullptr;
    }
    slot->state = BufferState::Filling;
    ++claimedThisRun_;
    return slot;
}

// Everything happens under one lock, so a caller who sees the buffer in the output queue also sees
// its finished info.
void Stream::deliver(BufferSlot* buffer, const FrameInfo& info) {
    const wire::MutexLock lock(queueMutex_);
    buffer->info = info;
    buffer->state = BufferState::Awaiting;
    buffer->newData = true;
    if (mode_ == BufferHandlingMode::NewestOnly) {
        // Older frames nobody took go back to the end of the input queue to be refilled.
        for (BufferSlot* older : output_) {
            // With A and B pending when C arrives, A and then B join the back of the input queue
            // and only C is left to take.
            older->state = BufferState::Queued;
            input_.push_back(older);
        }
        output_.clear();
    }
    output_.push_back(buffer);
    // The receiver compares this counter after each batch to learn whether a frame finished and
    // the rates need working out.
    StreamStatistics::add(stats_.framesDelivered);
    stats_.lastDeliveryNs.store(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                          std::chrono::steady_clock::now().time_since_epoch())
                                                          .count()),
                                std::memory_order_relaxed);
    signalEvent();
}

void Stream::giveBack(BufferSlot* buffer) {
    const wire::MutexLock lock(queueMutex_);
    buffer->state = BufferState::Queued;
    // Put at the front, so the buffer keeps its turn and is the next one claimed.
    input_.insert(input_.begin(), buffer);
    if (claimedThisRun_ > 0) {
        --claimedThisRun_; // not delivered: it does not count against the frame limit
    }
}

// Does nothing while no buffer is pending, so callers must fill the output queue first. They hold
// the queue lock.
void Stream::signalEvent() {
    if (!output_.empty()) {
        raiseEvent(eventFd_);
    }
}

void Stream::drainEvent() {
    clearEvent(eventFd_);
}

// One event at a time: a second registration is refused until the first is removed. The handle
// refers to the stream weakly and does not keep it alive. The descriptor stays the caller's; this
// class only signals and clears it and never closes it.
Status Stream::registerEvent(int eventFd, uint32_t& eventHandle) {
    auto ref = std::make_shared<EventRef>();
    ref->stream = weak_from_this();
    const wire::MutexLock lock(queueMutex_);
    if (eventFd_ >= 0) {
        return Status::AccessDenied;
    }
    eventHandle = HandleTable::global().add(ref);
    if (eventHandle == 0) {
        return Status::Error;
    }
    eventFd_ = eventFd;
    eventHandle_ = eventHandle;
    // Readable exactly while buffers are pending, also when the caller hands in an fd that is readable
    // already (one left signalled by an earlier registration): buffers filled before are pending too.
    if (output_.empty()) {
        drainEvent();
    } else {
        signalEvent();
    }
    return Status::Success;
}

// Signals are raised under the queue lock, so once this returns the stream no longer touches the
// descriptor.
Status Stream::unregisterEvent(uint32_t eventHandle) {
    {
        const wire::MutexLock lock(queueMutex_);
        if (eventHandle_ != eventHandle) {
            return Status::InvalidHandle;
        }
        eventFd_ = -1;
        eventHandle_ = 0;
    }
    (void)HandleTable::global().remove(eventHandle, ObjectKind::Event);
    return Status::Success;
}

// Never waits: an empty queue gives NoData at once. Otherwise the oldest pending buffer is handed
// out and becomes Idle, so the receiver leaves it alone until it is queued again.
Status Stream::takeFilled(uint32_t& bufferHandle) {
    const wire::MutexLock lock(queueMutex_);
    if (output_.empty()) {
        drainEvent();
        return Status::NoData;
    }
    BufferSlot* slot = output_.front();
    output_.erase(output_.begin());
    slot->state = BufferState::Idle;
    bufferHandle = slot->handle;
    if (output_.empty()) {
        drainEvent();
    } else {
        signalEvent(); // keep it readable, even if the caller read the counter itself
    }
    return Status::Success;
}

Status Stream::bufferSnapshot(uint32_t handle, BufferSlot& out) const {
    const wire::MutexLock lock(queueMutex_);
    const BufferSlot* slot = slotOf(handle);
    if (!slot) {
        return Status::InvalidHandle;
    }
    // A copy taken under the lock, so its fields belong together even if the slot changes right
    // after. Its memory pointer still refers to the live buffer, not to a copy of the image.
    out = *slot;
    return Status::Success;
}

bool Stream::ratesStale() const {
    // The rates are worked out as frames arrive: once none came for two frame periods they are history.
    const uint64_t rate = stats_.frameRate.load(std::memory_order_relaxed);
    const uint64_t last = stats_.lastDeliveryNs.load(std::memory_order_relaxed);
    const auto now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
    // At 50 frames a second the period is 20 ms, so the rates go stale more than 40 ms after the
    // last delivery. A rate of 0 is treated as 1, which avoids dividing by zero and allows two
    // seconds.
    const uint64_t period = 1000000000u / std::max<uint64_t>(rate, 1);
    return last != 0 && now > last && now - last > 2 * period;
}

// The first switch reads atomics and setup values without the queue lock, so polling statistics
// does not hold up the receiver. Ids it does not know fall through to the second, which needs the
// lock for queue state. An unknown id leaves value untouched.
Status Stream::streamInfo(int32_t id, uint64_t& value) const {
    const auto load = [](const std::atomic<uint64_t>& a) { return a.load(std::memory_order_relaxed); };
    switch (id) {
    case CORVAN_STREAM_INFO_FRAMES_DELIVERED:
        value = load(stats_.framesDelivered);
        return Status::Success;
    case CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY:
        value = load(stats_.lostNoBuffer);
        return Status::Success;
    case CORVAN_STREAM_INFO_PAYLOAD_SIZE:
        value = load(stats_.lastPayloadSize);
        return Status::Success;
    case CORVAN_STREAM_INFO_FRAMES_COMPLETE:
        value = load(stats_.framesComplete);
        return Status::Success;
    case CORVAN_STREAM_INFO_FRAMES_INCOMPLETE:
        value = load(stats_.framesIncomplete);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKETS_RECEIVED:
        value = load(stats_.packetsReceived);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKETS_MISSING:
        value = load(stats_.packetsMissing);
        return Status::Success;
    case CORVAN_STREAM_INFO_RESEND_REQUESTS:
        value = load(stats_.resendRequests);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKETS_RECOVERED:
        value = load(stats_.packetsRecovered);
        return Status::Success;
    case CORVAN_STREAM_INFO_BANDWIDTH_MBPS:
        value = ratesStale() ? 0 : load(stats_.bandwidthMbps);
        return Status::Success;
    case CORVAN_STREAM_INFO_FRAME_RATE:
        value = ratesStale() ? 0 : load(stats_.frameRate);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKETS_DROPPED:
        value = load(stats_.packetsDropped);
        return Status::Success;
    case CORVAN_STREAM_INFO_FRAMES_SKIPPED:
        value = load(stats_.framesSkipped);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY:
        value = load(stats_.packetsPlacedDirectly);
        return Status::Success;
    case CORVAN_STREAM_INFO_RECEIVE_PATH:
        value = load(stats_.receivePath);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKET_SIZE_CHANGES:
        value = load(stats_.packetSizeChanges);
        return Status::Success;
    case CORVAN_STREAM_INFO_RECEIVE_CALLS:
        value = load(stats_.receiveCalls);
        return Status::Success;
    case CORVAN_STREAM_INFO_CHECKSUMS_COMPUTED:
        value = load(stats_.checksumsComputed);
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKET_SIZE:
        value = setup_.packetSize;
        return Status::Success;
    case CORVAN_STREAM_INFO_PACKET_SIZE_FOUND:
        value = setup_.packetSizeFound ? 1 : 0;
        return Status::Success;
    default:
        break;
    }
    const wire::MutexLock lock(queueMutex_);
    switch (id) {
    case CORVAN_STREAM_INFO_BUFFERS_ANNOUNCED:
        // Counted by state, because revoked slots stay in slots_ and its size would be too high.
        value = static_cast<uint64_t>(std::count_if(
            slots_.begin(), slots_.end(), [](const auto& s) { return s->state != BufferState::Free; }));
        return Status::Success;
    case CORVAN_STREAM_INFO_BUFFERS_QUEUED:
        // Buffers being filled or held by the caller are in neither queue, so queued and awaiting
        // together can be less than announced.
        value = input_.size();
        return Status::Success;
    case CORVAN_STREAM_INFO_BUFFERS_AWAITING:
        value = output_.size();
        return Status::Success;
    case CORVAN_STREAM_INFO_IS_GRABBING:
        // Follows start and stop, not the frame limit: reaching the limit leaves this at 1.
        value = acquiring_ ? 1 : 0;
        return Status::Success;
    default:
        return Status::InvalidId;
    }
}

} // namespace corvan
