// GenTL events: queued events, the new-buffer event and the per-module registrations.
#include "events.h"

#include "device/device.h"
#include "device/heartbeat.h"
#include "info_writer.h"
#include "stream/stream.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace corvan::gentl {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before `deadline` for poll (-1: for ever).
int remainingMs(bool forever, Clock::time_point deadline) {
    if (forever) {
        return -1;
    }
    // duration_cast drops the fraction, so 0.4 ms left becomes 0 and poll returns early; waitFor
    // therefore checks the clock again before it reports a timeout. A passed deadline clamps to 0,
    // since a negative value would make poll wait for ever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
}

Clock::time_point deadlineAfter(uint64_t timeoutMs) {
    // The cap of 365 days keeps the sum within the clock's range. Callers compute a deadline even
    // for GENTL_INFINITE, whose huge value would overflow without it.
    const uint64_t capped = std::min<uint64_t>(timeoutMs, uint64_t{365} * 24 * 3600 * 1000);
    return Clock::now() + std::chrono::milliseconds(capped);
}

} // namespace

// Layout: the code's bytes, then the text with its terminating zero. With a 4-byte code, "abc"
// gives 4 + 3 + 1 = 8 bytes. QueuedEvent::dataInfo reads this layout back, so both must change
// together.
std::vector<uint8_t> errorEventData(GC_ERROR code, const std::string& text) {
    std::vector<uint8_t> data(sizeof code + text.size() + 1);
    std::memcpy(data.data(), &code, sizeof code);
    std::memcpy(data.data() + sizeof code, text.c_str(), text.size() + 1);
    return data;
}

// Layout: the 8-byte number, then name and value, each with its own zero. "DeviceLost" with
// "control lost" takes 8 + 11 + 13 = 32 bytes. moduleDataInfo finds the value by the zero that
// ends the name.
std::vector<uint8_t> moduleEventData(uint64_t number, const std::string& name, const std::string& value) {
    std::vector<uint8_t> data(sizeof number + name.size() + 1 + value.size() + 1);
    std::memcpy(data.data(), &number, sizeof number);
    std::memcpy(data.data() + sizeof number, name.c_str(), name.size() + 1);
    std::memcpy(data.data() + sizeof number + name.size() + 1, value.c_str(), value.size() + 1);
    return data;
}

namespace {

// EventGetDataInfo on EVENT_MODULE data (see moduleEventData).
GC_ERROR moduleDataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd, INFO_DATATYPE* type,
                        void* out, size_t* outSize) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The last byte must be zero, because both strings are read up to their terminator and this
    // bounds the reads to dataSize. At least one byte must follow the number.
    if (!bytes || dataSize <= sizeof(uint64_t) || bytes[dataSize - 1] != 0) {
        return explain(GC_ERR_INVALID_PARAMETER, "not the data of this event");
    }
    uint64_t number = 0;
    std::memcpy(&number, bytes, sizeof number);
    const char* name = reinterpret_cast<const char*>(bytes + sizeof number);
    const size_t nameLength = ::strnlen(name, dataSize - sizeof number);
    const size_t valueAt = sizeof number + nameLength + 1;
    // Data cut short by push may end within the name. The last zero then ends the name, valueAt
    // equals dataSize, and the value counts as empty instead of being read past the end. In the
    // 32-byte example valueAt is 8 + 10 + 1 = 19.
    const std::string value = valueAt < dataSize ? reinterpret_cast<const char*>(bytes + valueAt) : "";
    switch (cmd) {
    case EVENT_DATA_ID:
        return putText(std::string(name, nameLength), type, out, outSize);
    case EVENT_DATA_NUMID:
        return putValue(number, INFO_DATATYPE_UINT64, type, out, outSize);
    case EVENT_DATA_VALUE:
        return value.empty() ? GC_ERR_NOT_AVAILABLE : putText(value, type, out, outSize);
    default:
        return GC_ERR_INVALID_ID;
    }
}

} // namespace

// ---- QueuedEvent ---------------------------------------------------------------------------------

void QueuedEvent::push(std::vector<uint8_t> data) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        // Oversized data is cut to kMaxData and its last byte overwritten with zero, which keeps
        // the text terminated for dataInfo. It also means that a buffer of kMaxData bytes holds
        // any queued event.
        if (data.size() > kMaxData) {
            data.resize(kMaxData);
            data.back() = 0;
        }
        // A full queue gives up its oldest entry, so a slow reader sees the latest events. fired_
        // still counts the dropped one and can exceed what readers receive.
        if (queue_.size() == kMaxQueued) {
            queue_.pop_front();
        }
        queue_.push_back(std::move(data));
        ++fired_;
    }
    changed_.notify_one();
}

// A null buffer only asks for the size and returns without waiting. Otherwise the call blocks
// until there is data, a kill, a close or the timeout, and copies out the oldest event with the
// mutex held.
GC_ERROR QueuedEvent::getData(void* buffer, size_t* size, uint64_t timeoutMs) {
    if (!size) {
        return GC_ERR_INVALID_PARAMETER;
    }
    std::unique_lock lock(mutex_);
    if (!buffer) {
        *size = kMaxData;
        return GC_ERR_SUCCESS;
    }
    const bool forever = timeoutMs == GENTL_INFINITE;
    const auto deadline = deadlineAfter(timeoutMs);
    // Evaluated with the mutex held, so a push, kill or close made before the wait starts is
    // noticed as well as one made during it.
    const auto ready = [&] { return closed_ || kills_ > 0 || !queue_.empty(); };
    if (forever) {
        changed_.wait(lock, ready);
    } else if (!changed_.wait_until(lock, deadline, ready)) {
        return explain(GC_ERR_TIMEOUT, "no event within " + std::to_string(timeoutMs) + " ms");
    }
    // The order matters: close comes first and holds for every later call, then a pending kill,
    // then data. Since close empties the queue, front() below must not be reached after it.
    if (closed_) {
        return explain(GC_ERR_ABORT, "the event was unregistered");
    }
    if (kills_ > 0) {
        // One kill ends one wait. With two calls of kill() and three waiters, two return
        // GC_ERR_ABORT and the third goes on waiting.
        --kills_;
        return explain(GC_ERR_ABORT, "EventKill");
    }
    const std::vector<uint8_t>& data = queue_.front();
    if (*size < data.size()) {
        *size = data.size();
        return GC_ERR_BUFFER_TOO_SMALL; // the event stays queued
    }
    // data refers to the queue's front element, so the copy has to come before the pop.
    const GC_ERROR e = putBytes(data.data(), data.size(), buffer, size);
    queue_.pop_front();
    return e;
}

GC_ERROR QueuedEvent::dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd,
                               INFO_DATATYPE* type, void* out, size_t* outSize) const {
    // this-> is needed because the parameter named type hides the method.
    if (this->type() == EVENT_MODULE) {
        return moduleDataInfo(data, dataSize, cmd, type, out, outSize);
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Needs the code and at least the text's zero, and the last byte must be that zero so that the
    // text read below stays within dataSize.
    if (!bytes || dataSize <= sizeof(GC_ERROR) || bytes[dataSize - 1] != 0) {
        return explain(GC_ERR_INVALID_PARAMETER, "not the data of this event");
    }
    GC_ERROR code = 0;
    std::memcpy(&code, bytes, sizeof code);
    switch (cmd) {
    // An error event has no separate identifier, so both queries answer with the error code as a
    // number.
    case EVENT_DATA_ID:
    case EVENT_DATA_NUMID:
        return putValue(code, INFO_DATATYPE_INT32, type, out, outSize);
    case EVENT_DATA_VALUE:
        return putText(reinterpret_cast<const char*>(bytes + sizeof code), type, out, outSize);
    default:
        return GC_ERR_INVALID_ID;
    }
}

GC_ERROR QueuedEvent::info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const {
    std::lock_guard lock(mutex_);
    switch (cmd) {
    case EVENT_EVENT_TYPE:
        return putValue(this->type(), INFO_DATATYPE_INT32, type, buffer, size);
    case EVENT_NUM_IN_QUEUE:
        return putSize(queue_.size(), type, buffer, size);
    case EVENT_NUM_FIRED:
        return putValue(fired_, INFO_DATATYPE_UINT64, type, buffer, size);
    case EVENT_SIZE_MAX:
        return putSize(kMaxData, type, buffer, size);
    case EVENT_INFO_DATA_SIZE_MAX:
        return putSize(kMaxData, type, buffer, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

// Drops only the waiting data; fired_ and pending kills keep their values.
GC_ERROR QueuedEvent::flush() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    return GC_ERR_SUCCESS;
}

// The kill is counted, not just signalled, so one issued while nobody waits ends the next getData
// that gets as far as waiting, even if data is queued.
GC_ERROR QueuedEvent::kill() {
    {
        std::lock_guard lock(mutex_);
        ++kills_;
    }
    changed_.notify_one();
    return GC_ERR_SUCCESS;
}

void QueuedEvent::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }
    // Every waiter has to leave, so all are woken here, whereas push and kill each serve a single
    // waiter.
    changed_.notify_all();
}

// ---- FdEvent -------------------------------------------------------------------------------------

FdEvent::FdEvent(EVENT_TYPE type)
    : Event(type), ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      kill_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {}

// Runs `take` until it reports something other than NoData, sleeping in between on the ready and
// kill descriptors. The caller's `take` stores the result itself; only the status passes through
// here.
GC_ERROR FdEvent::waitFor(const std::function<Status()>& take, uint64_t timeoutMs) {
    const bool forever = timeoutMs == GENTL_INFINITE;
    const auto deadline = deadlineAfter(timeoutMs);
    for (;;) {
        // Tried before the first poll, so a timeout of 0 still fetches what is already there. It
        // also means available data wins over a pending kill, unlike in QueuedEvent. After a
        // wake-up another thread may have taken the item; NoData then simply leads to another
        // poll.
        const Status s = take();
        if (s != Status::NoData) {
            return s == Status::InvalidHandle ? explain(GC_ERR_ABORT, "the module was closed") : codeOf(s);
        }
        pollfd fds[2] = {{ready_.get(), POLLIN, 0}, {kill_.get(), POLLIN, 0}};
        const int n = ::poll(fds, 2, remainingMs(forever, deadline));
        // EINTR is not an error: revents keep their initial zeros, so the loop tries again with
        // the time that remains.
        if (n < 0 && errno != EINTR) {
            return explain(GC_ERR_ERROR, std::string("poll: ") + std::strerror(errno));
        }
        if ((fds[1].revents & POLLIN) != 0) {
            uint64_t one = 0;
            // The descriptor is a semaphore, so each read takes one kill. If a single kill wakes
            // two waiters, one read succeeds; the other fails at once because the descriptor is
            // non-blocking, and that waiter carries on.
            if (::read(kill_.get(), &one, sizeof one) == sizeof one) {
                return explain(GC_ERR_ABORT, "EventKill or the event was unregistered");
            }
        }
        // poll can return 0 ahead of the deadline, through the rounding in remainingMs or its
        // INT_MAX limit of about 24.8 days, so the clock decides.
        if (n == 0 && !forever && Clock::now() >= deadline) {
            return explain(GC_ERR_TIMEOUT, "no event within " + std::to_string(timeoutMs) + " ms");
        }
    }
}

// Adds one to the semaphore. It stays there until a wait reads it, so a kill without a waiter is
// kept for a later wait.
GC_ERROR FdEvent::kill() {
    const uint64_t one = 1;
    return ::write(kill_.get(), &one, sizeof one) == sizeof one ? GC_ERR_SUCCESS : GC_ERR_ERROR;
}

void FdEvent::close() {
    // Reached both from an explicit close and from the derived destructors; the once-flag keeps
    // unregister and the large write from running twice.
    std::call_once(closed_, [this] {
        unregister();
        if (kill_.valid()) {
            const uint64_t many = UINT32_MAX; // every present and later wait ends
            (void)!::write(kill_.get(), &many, sizeof many);
        }
    });
}

// ---- NewBufferEvent ------------------------------------------------------------------------------

NewBufferEvent::NewBufferEvent(std::shared_ptr<Stream> stream, Status& status)
    : FdEvent(EVENT_NEW_BUFFER), stream_(std::move(stream)) {
    // Without valid descriptors nothing is registered and the caller learns of it through status,
    // as a constructor returns no value.
    status = valid() ? stream_->registerEvent(readyFd(), streamEvent_) : Status::Error;
}

NewBufferEvent::~NewBufferEvent() {
    // Must be called here and not left to the base destructor, where the call to unregister would
    // no longer reach this class's override.
    close();
}

void NewBufferEvent::unregister() {
    // Zero stands for no registration, as after a failed constructor. The id is not reset
    // afterwards; the once-flag in close prevents a second call.
    if (streamEvent_ != 0) {
        (void)stream_->unregisterEvent(streamEvent_);
    }
}

GC_ERROR NewBufferEvent::getData(void* buffer, size_t* size, uint64_t timeoutMs) {
    if (!size) {
        return GC_ERR_INVALID_PARAMETER;
    }
    // Checked before the wait, because takeFilled removes the buffer from the stream's queue and a
    // result that does not fit would lose it.
    if (!buffer || *size < sizeof(EVENT_NEW_BUFFER_DATA)) {
        const bool query = !buffer;
        *size = sizeof(EVENT_NEW_BUFFER_DATA);
        return query ? GC_ERR_SUCCESS : GC_ERR_BUFFER_TOO_SMALL;
    }
    uint32_t filled = 0;
    if (GC_ERROR e = waitFor([&] { return stream_->takeFilled(filled); }, timeoutMs); e != GC_ERR_SUCCESS) {
        return e;
    }
    BufferSlot slot;
    (void)stream_->bufferSnapshot(filled, slot);
    // The handle is the buffer's number widened to pointer size, not an address, and must not be
    // dereferenced.
    const EVENT_NEW_BUFFER_DATA data{reinterpret_cast<BUFFER_HANDLE>(uintptr_t{filled}), slot.userPointer};
    return putBytes(&data, sizeof data, buffer, size);
}

GC_ERROR NewBufferEvent::dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd,
                                  INFO_DATATYPE* type, void* out, size_t* outSize) const {
    if (!data || dataSize < sizeof(EVENT_NEW_BUFFER_DATA)) {
        return explain(GC_ERR_INVALID_PARAMETER, "not an EVENT_NEW_BUFFER_DATA");
    }
    EVENT_NEW_BUFFER_DATA d;
    // Copied out because the caller's bytes need not be aligned for the structure.
    std::memcpy(&d, data, sizeof d);
    switch (cmd) {
    case EVENT_DATA_ID:
        return putValue(d.BufferHandle, INFO_DATATYPE_PTR, type, out, outSize);
    case EVENT_DATA_VALUE:
        return putValue(d.pUserPointer, INFO_DATATYPE_PTR, type, out, outSize);
    case EVENT_DATA_NUMID:
        return GC_ERR_NOT_AVAILABLE;
    default:
        return GC_ERR_INVALID_ID;
    }
}

// Both counts are asked from the stream, since this event keeps no queue or counter of its own.
GC_ERROR NewBufferEvent::info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const {
    uint64_t value = 0;
    switch (cmd) {
    case EVENT_EVENT_TYPE:
        return putValue(this->type(), INFO_DATATYPE_INT32, type, buffer, size);
    case EVENT_NUM_IN_QUEUE:
        (void)stream_->streamInfo(4 /* buffers awaiting */, value);
        return putSize(static_cast<size_t>(value), type, buffer, size);
    case EVENT_NUM_FIRED:
        (void)stream_->streamInfo(0 /* frames delivered */, value);
        return putValue(value, INFO_DATATYPE_UINT64, type, buffer, size);
    case EVENT_SIZE_MAX:
    case EVENT_INFO_DATA_SIZE_MAX:
        return putSize(sizeof(EVENT_NEW_BUFFER_DATA), type, buffer, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

GC_ERROR NewBufferEvent::flush() {
    // Acts on the stream's own queue, as there is no separate list of events to empty.
    return codeOf(stream_->flushQueue(QueueFlush::OutputDiscard));
}

// ---- DeviceLostEvent -----------------------------------------------------------------------------

DeviceLostEvent::DeviceLostEvent(std::shared_ptr<Device> device, Status& status)
    : FdEvent(EVENT_MODULE), device_(std::move(device)) {
    status = valid() ? device_->registerEvent(readyFd(), deviceEvent_) : Status::Error;
}

DeviceLostEvent::~DeviceLostEvent() {
    close();
}

void DeviceLostEvent::unregister() {
    if (deviceEvent_ != 0) {
        (void)device_->unregisterEvent(deviceEvent_);
    }
}

GC_ERROR DeviceLostEvent::getData(void* buffer, size_t* size, uint64_t timeoutMs) {
    if (!size) {
        return GC_ERR_INVALID_PARAMETER;
    }
    if (!buffer || *size < QueuedEvent::kMaxData) {
        const bool query = !buffer;
        *size = QueuedEvent::kMaxData; // asked before the wait: the one event is never lost to a small room
        return query ? GC_ERR_SUCCESS : GC_ERR_BUFFER_TOO_SMALL;
    }
    DeviceEvent event;
    if (GC_ERROR e = waitFor([&] { return device_->takeEvent(event); }, timeoutMs); e != GC_ERR_SUCCESS) {
        return e;
    }
    // Counted when a reader takes the event, not when the loss happens, unlike QueuedEvent, which
    // counts in push.
    ++fired_;
    // Every loss other than ControlLost is reported with the second text.
    const char* reason = event.loss == DeviceLoss::ControlLost ? "control lost" : "device not answering";
    const std::vector<uint8_t> data = moduleEventData(kNumber, "DeviceLost", reason);
    return putBytes(data.data(), data.size(), buffer, size);
}

GC_ERROR DeviceLostEvent::dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd,
                                   INFO_DATATYPE* type, void* out, size_t* outSize) const {
    return moduleDataInfo(data, dataSize, cmd, type, out, outSize);
}

GC_ERROR DeviceLostEvent::info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const {
    switch (cmd) {
    case EVENT_EVENT_TYPE:
        return putValue(this->type(), INFO_DATATYPE_INT32, type, buffer, size);
    case EVENT_NUM_IN_QUEUE: {
        // A poll with timeout 0 looks at the ready descriptor without blocking or consuming the
        // event, so the answer is 1 or 0.
        pollfd p{readyFd(), POLLIN, 0};
        return putSize(::poll(&p, 1, 0) == 1 ? 1 : 0, type, buffer, size);
    }
    case EVENT_NUM_FIRED:
        return putValue(fired_.load(), INFO_DATATYPE_UINT64, type, buffer, size);
    case EVENT_SIZE_MAX:
    case EVENT_INFO_DATA_SIZE_MAX:
        return putSize(QueuedEvent::kMaxData, type, buffer, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

GC_ERROR DeviceLostEvent::flush() {
    // Takes one event and drops it without touching fired_. Having nothing to discard still counts
    // as success.
    DeviceEvent discarded;
    (void)device_->takeEvent(discarded);
    return GC_ERR_SUCCESS;
}

// ---- EventSource ---------------------------------------------------------------------------------

GC_ERROR EventSource::add(EVENT_TYPE type, void* handle, std::shared_ptr<Event> event) {
    std::lock_guard lock(mutex_);
    // One registration per event type; a second is refused and the first keeps its handle and
    // event.
    if (events_.contains(type)) {
        return explain(GC_ERR_RESOURCE_IN_USE, "this event is registered already");
    }
    events_.emplace(type, std::pair{handle, std::move(event)});
    return GC_ERR_SUCCESS;
}

// Hands the handle back to the caller and drops this table's reference to the event. It does not
// call close, so waiters that share the event are not woken by this step alone. Returns null if
// the type is not registered.
void* EventSource::take(EVENT_TYPE type) {
    std::lock_guard lock(mutex_);
    const auto it = events_.find(type);
    if (it == events_.end()) {
        return nullptr;
    }
    // Read before the erase, which invalidates the iterator.
    void* handle = it->second.first;
    events_.erase(it);
    return handle;
}

// Data for an unregistered type is discarded. The table's mutex stays held during push, which
// takes the event's own mutex, so code holding an event's mutex must not call into this table.
void EventSource::fire(EVENT_TYPE type, std::vector<uint8_t> data) {
    std::lock_guard lock(mutex_);
    const auto it = events_.find(type);
    if (it != events_.end()) {
        // Only queued events accept data this way; the descriptor-based ones fetch theirs from the
        // stream or device, and for them the call does nothing.
        if (auto* queued = dynamic_cast<QueuedEvent*>(it->second.second.get())) {
            queued->push(std::move(data));
        }
    }
}

// Empties the table in one locked step, so no fire or add can come between collecting the handles
// and clearing. The caller gets the handles to deal with; an empty table gives an empty list.
std::vector<void*> EventSource::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<void*> handles;
    for (const auto& [type, entry] : events_) {
        handles.push_back(entry.first);
    }
    events_.clear();
    return handles;
}

} // namespace corvan::gentl
