// What the frame assembler needs from its stream: buffers to fill, a place to deliver them, and a way
// to ask the device for missing packets. Implemented by Stream and Receiver; faked in tests.
#pragma once

#include "stream/buffer_slot.h"
#include "stream/frame_info.h"

#include <cstdint>

namespace corvan {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // False once the frame count of the acquisition is reached: new frames are then ignored, not lost.
    virtual bool wantsFrames() const = 0;
    // The next queued buffer (now owned by the assembler, state Filling), or null when none is queued.
    virtual BufferSlot* takeBuffer() = 0;
    virtual void deliver(BufferSlot* buffer, const FrameInfo& info) = 0;
    // Gives an unfilled buffer back to the front of the input queue (acquisition stopped).
    virtual void giveBack(BufferSlot* buffer) = 0;
};

class ResendSink {
public:
    virtual ~ResendSink() = default;
    virtual void requestResend(uint64_t blockId, uint32_t firstPacket, uint32_t lastPacket,
                               bool extendedIds) = 0;
};

} // namespace corvan
