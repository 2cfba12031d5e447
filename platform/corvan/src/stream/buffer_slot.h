// One announced frame buffer and where it is in its life (idle, queued, filling, awaiting delivery).
//
// Owned by its Stream (stable address for the stream's lifetime). `state` and `info` are guarded by the
// stream's queue mutex; the memory is written by the receiver thread only while the state is Filling.
#pragma once

#include "stream/frame_info.h"

#include <cstddef>
#include <cstdint>

namespace corvan {

enum class BufferState { Free, Idle, Queued, Filling, Awaiting };

struct BufferSlot {
    uint8_t* memory{nullptr};
    size_t size{0};
    void* userPointer{nullptr};
    uint32_t handle{0};
    BufferState state{BufferState::Free};
    FrameInfo info;      // of the last frame delivered into this buffer
    bool newData{false}; // delivered since it was last queued
};

} // namespace corvan
