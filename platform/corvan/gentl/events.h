// GenTL events: the new-buffer event of a data stream (its output queue) and the queued events of any
// module (errors, module events), each with blocking waits, time-outs and EventKill.
//
// Threads: any API thread waits in getData() while others fire, flush, kill or close. A new-buffer event
// waits on the stream's eventfd and on its kill eventfd; a queued event on its condition variable.
#pragma once

#include "library.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wire/unique_fd.h>

namespace corvan {
class Device;
class Stream;
} // namespace corvan

namespace corvan::gentl {

class Event : public Module {
public:
    explicit Event(EVENT_TYPE type) : type_(type) {}
    EVENT_TYPE type() const { return type_; }
    // Waits up to `timeoutMs` (GENTL_INFINITE: for ever) for the next event and writes its data.
    virtual GC_ERROR getData(void* buffer, size_t* size, uint64_t timeoutMs) = 0;
    virtual GC_ERROR dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd, INFO_DATATYPE* type,
                              void* out, size_t* outSize) const = 0;
    virtual GC_ERROR info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const = 0;
    virtual GC_ERROR flush() = 0;
    // Ends one wait (the current one, or the next when none runs) with GC_ERR_ABORT.
    virtual GC_ERROR kill() = 0;
    // Ends every wait for good (unregistered or its module closed).
    virtual void close() = 0;

private:
    const EVENT_TYPE type_;
};

// Error and module events: data is pushed by the producer and waits in a bounded queue.
//   EVENT_ERROR data:  int32_t GC_ERROR code, then the NUL-terminated text.
//   EVENT_MODULE data: uint64_t event number, the NUL-terminated event name, the NUL-terminated value
//                      (empty when the event has none).
class QueuedEvent final : public Event {
public:
    static constexpr size_t kMaxQueued = 256; // the oldest is dropped beyond this
    static constexpr size_t kMaxData = 512;

    using Event::Event;
    void push(std::vector<uint8_t> data);
    GC_ERROR getData(void* buffer, size_t* size, uint64_t timeoutMs) override;
    GC_ERROR dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd, INFO_DATATYPE* type,
                      void* out, size_t* outSize) const override;
    GC_ERROR info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const override;
    GC_ERROR flush() override;
    GC_ERROR kill() override;
    void close() override;

private:
    mutable std::mutex mutex_; // guards everything below
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> queue_;
    uint64_t fired_{0};
    uint32_t kills_{0};
    bool closed_{false};
};

// An event whose pending data a core object keeps, signalled on an eventfd of ours that the core keeps
// readable while data is pending; waits also end on a kill eventfd.
class FdEvent : public Event {
public:
    explicit FdEvent(EVENT_TYPE type);
    GC_ERROR kill() override;
    void close() override;

protected:
    // Calls `take` until it gives something other than NoData, waiting for the eventfd in between, up to
    // `timeoutMs`; GC_ERR_ABORT on EventKill or close, GC_ERR_TIMEOUT when time runs out.
    GC_ERROR waitFor(const std::function<Status()>& take, uint64_t timeoutMs);
    int readyFd() const { return ready_.get(); }
    bool valid() const { return ready_.valid() && kill_.valid(); }
    virtual void unregister() = 0; // tells the core object to forget the eventfd

private:
    wire::UniqueFd ready_; // readable while data is pending (kept so by the core object)
    wire::UniqueFd kill_;  // semaphore: one count per EventKill, 2^32 on close
    std::once_flag closed_;
};

// The new-buffer event: EventGetData hands out the oldest buffer of the stream's output queue as an
// EVENT_NEW_BUFFER_DATA.
class NewBufferEvent final : public FdEvent {
public:
    // Registers its eventfd with the stream; the Status of the registration in `status`.
    NewBufferEvent(std::shared_ptr<Stream> stream, Status& status);
    ~NewBufferEvent() override;
    GC_ERROR getData(void* buffer, size_t* size, uint64_t timeoutMs) override;
    GC_ERROR dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd, INFO_DATATYPE* type,
                      void* out, size_t* outSize) const override;
    GC_ERROR info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const override;
    GC_ERROR flush() override;

private:
    void unregister() override;

    const std::shared_ptr<Stream> stream_;
    uint32_t streamEvent_{0};
};

// A device module's EVENT_MODULE: the producer lost the device (it says control is no longer ours, or it
// did not answer for its heartbeat time-out). Data as a queued EVENT_MODULE's: number 3, name
// "DeviceLost", value "control lost" or "device not answering".
class DeviceLostEvent final : public FdEvent {
public:
    static constexpr uint64_t kNumber = 3;

    DeviceLostEvent(std::shared_ptr<Device> device, Status& status);
    ~DeviceLostEvent() override;
    GC_ERROR getData(void* buffer, size_t* size, uint64_t timeoutMs) override;
    GC_ERROR dataInfo(const void* data, size_t dataSize, EVENT_DATA_INFO_CMD cmd, INFO_DATATYPE* type,
                      void* out, size_t* outSize) const override;
    GC_ERROR info(EVENT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const override;
    GC_ERROR flush() override;

private:
    void unregister() override;

    const std::shared_ptr<Device> device_;
    uint32_t deviceEvent_{0};
    std::atomic<uint64_t> fired_{0};
};

// The events registered on one module, by type. Thread-safe: mutex_ guards events_.
class EventSource {
public:
    // Registers `event` (its handle `handle`); GC_ERR_RESOURCE_IN_USE when that type is registered already.
    GC_ERROR add(EVENT_TYPE type, void* handle, std::shared_ptr<Event> event);
    // The handle of the event of `type`, forgotten (nullptr when none).
    void* take(EVENT_TYPE type);
    // Pushes data to the queued event of `type` when one is registered.
    void fire(EVENT_TYPE type, std::vector<uint8_t> data);
    // Closes and forgets every event; gives their handles.
    std::vector<void*> takeAll();

private:
    std::mutex mutex_;
    std::map<EVENT_TYPE, std::pair<void*, std::shared_ptr<Event>>> events_;
};

std::vector<uint8_t> errorEventData(GC_ERROR code, const std::string& text);
std::vector<uint8_t> moduleEventData(uint64_t number, const std::string& name, const std::string& value = {});

} // namespace corvan::gentl
