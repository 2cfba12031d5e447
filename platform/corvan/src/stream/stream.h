// A data stream of a device (DS handle): announced buffers, the input and output queues, the new-buffer
// event, the statistics and the receiver thread.
//
// Thread-safe. queueMutex_ guards the buffer slots' state and info, both queues, the event fd and the
// acquisition bookkeeping; it is taken by API threads and, once per frame (never per packet), by the
// receiver thread through the FrameSink calls. Statistics are atomics.
//
// Lock order: controlMutex_, then the receiver's assembler lock, then queueMutex_. Start, stop and close
// call into the receiver under controlMutex_; a receiver batch holds the assembler lock and takes
// queueMutex_ in the FrameSink calls. Nothing calls into the receiver while holding queueMutex_.
#pragma once

#include "handles/handle_table.h"
#include "handles/status.h"
#include "stream/buffer_slot.h"
#include "stream/frame_assembler.h"
#include "stream/frame_sink.h"
#include "stream/receiver.h"
#include "stream/stream_statistics.h"
#include "wire/mutex.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvan {

class ControlChannel;
class Device;
class ProducerSettings;

// Where a frame goes when no buffer is queued, and what stays in the output queue.
enum class BufferHandlingMode {
    OldestFirst,          // frames wait in the output queue; a frame without a queued buffer is lost
    OldestFirstOverwrite, // without a queued buffer, the oldest buffer of the output queue is refilled
    NewestOnly            // the output queue holds the newest frame only; older ones go back to be refilled
};

// Buffer moves between the queues (values follow no outside table).
enum class QueueFlush { InputToOutput, OutputDiscard, AllToInput, UnqueuedToInput, AllDiscard };

class Stream final : public Object, public FrameSink, public std::enable_shared_from_this<Stream> {
public:
    static constexpr ObjectKind kKind = ObjectKind::Stream;
    ObjectKind kind() const override { return kKind; }

    struct Setup {
        uint32_t channel{0};
        uint32_t packetSize{0};
        bool packetSizeFound{false}; // the device's test packets told packetSize
        bool deviceResends{true};
        uint32_t deviceAddress{0};
        uint32_t localAddress{0};
        int ifIndex{0};                          // the adapter the stream arrives on
        std::shared_ptr<ControlChannel> control; // to clear the stream port on close
        bool controlHeld{false};
        std::shared_ptr<const ProducerSettings> settings;
    };
    Stream(Setup setup, UdpSocket socket);
    ~Stream() override;

    Status announce(void* memory, size_t size, void* userPointer, uint32_t& handle);
    Status queue(uint32_t handle);
    Status revoke(uint32_t handle, void** memory, void** userPointer);
    Status startAcquisition(uint64_t frameCount);
    // Empties both queues afterwards unless `keepQueues`, which leaves queued and filled buffers where
    // they are (buffers being filled go back to the front of the input queue).
    Status stopAcquisition(bool keepQueues = false);
    // The device was lost: acquisition ends with the frames delivered so far, which stay pending for
    // GCGetEventData; DSStopAcquisition empties the queues as usual.
    void endAcquisition();
    void setHandlingMode(BufferHandlingMode mode);
    // Called on the receiver thread, under the queue lock, for each frame lost because no buffer was
    // free; must not call back into the stream.
    void setLostFrameHandler(std::function<void()> handler);
    Status flushQueue(QueueFlush operation);
    // Copies the slot's announce data and frame info out under the lock.
    Status bufferSnapshot(uint32_t handle, BufferSlot& out) const;
    Status streamInfo(int32_t id, uint64_t& value) const;
    Status registerEvent(int eventFd, uint32_t& eventHandle);
    Status unregisterEvent(uint32_t eventHandle);
    Status takeFilled(uint32_t& bufferHandle);
    // Stops everything, forgets every buffer and event handle and clears the device's stream port.
    void close();

    uint32_t channel() const { return setup_.channel; }

    // FrameSink, called by the assembler on the receiver thread.
    bool wantsFrames() const override;
    BufferSlot* takeBuffer() override;
    void deliver(BufferSlot* buffer, const FrameInfo& info) override;
    void giveBack(BufferSlot* buffer) override;

private:
    BufferSlot* slotOf(uint32_t handle) const KIT_REQUIRES(queueMutex_);
    void signalEvent() KIT_REQUIRES(queueMutex_);
    void drainEvent() KIT_REQUIRES(queueMutex_);
    void removeFromQueues(BufferSlot* slot) KIT_REQUIRES(queueMutex_);

    Setup setup_;
    StreamStatistics stats_;

    // Outermost lock: serialises start, stop and close, so that a call racing a close on another thread
    // finds the stream closed instead of a receiver that is gone.
    wire::Mutex controlMutex_ KIT_ACQUIRED_BEFORE(queueMutex_);

    mutable wire::Mutex queueMutex_; // see the class comment
    std::vector<std::unique_ptr<BufferSlot>> slots_ KIT_GUARDED_BY(queueMutex_);
    std::vector<BufferSlot*>
        input_ KIT_GUARDED_BY(queueMutex_); // FIFO, front at index 0 (a few hundred at most)
    std::vector<BufferSlot*>
        output_ KIT_GUARDED_BY(queueMutex_); // FIFO of filled buffers awaiting GCGetEventData
    int eventFd_ KIT_GUARDED_BY(queueMutex_){-1};
    uint32_t eventHandle_ KIT_GUARDED_BY(queueMutex_){0};
    bool acquiring_ KIT_GUARDED_BY(queueMutex_){false};
    bool closed_ KIT_GUARDED_BY(queueMutex_){false};
    uint64_t frameLimit_ KIT_GUARDED_BY(queueMutex_){0};
    uint64_t claimedThisRun_ KIT_GUARDED_BY(queueMutex_){
        0}; // buffers handed to frames this run, less those given back
    BufferHandlingMode mode_ KIT_GUARDED_BY(queueMutex_){BufferHandlingMode::OldestFirst};
    std::function<void()> lostFrameHandler_ KIT_GUARDED_BY(queueMutex_);

    // Guarded by controlMutex_ (the pointer). Last: its thread stops before the queues go away.
    std::unique_ptr<Receiver> receiver_ KIT_GUARDED_BY(controlMutex_);
};

// What a BUFFER_HANDLE names: a slot of one stream.
struct BufferRef final : Object {
    static constexpr ObjectKind kKind = ObjectKind::Buffer;
    ObjectKind kind() const override { return kKind; }
    const Stream* stream{nullptr}; // identity only, never dereferenced
};

// What an EVENT_HANDLE names: the new-buffer event of one stream, or the module event of one device
// (exactly one of the two is set).
struct EventRef final : Object {
    static constexpr ObjectKind kKind = ObjectKind::Event;
    ObjectKind kind() const override { return kKind; }
    std::weak_ptr<Stream> stream;
    std::weak_ptr<Device> device;
};

} // namespace corvan
