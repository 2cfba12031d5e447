// What the receiver learnt about one delivered frame, stored with its buffer.
#pragma once

#include <cstdint>

namespace corvan {

enum class FrameStatus : uint32_t {
    Complete = 0,
    MissingData = 1,
    NoTrailer = 2,
    Oversize = 3,
    NoLeader = 4
};

struct FrameInfo {
    uint64_t blockId{0};
    uint64_t timestamp{0};
    uint32_t pixelFormat{0};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t offsetX{0};
    uint32_t offsetY{0};
    uint64_t bytesFilled{0};
    uint64_t packetsMissing{0};
    FrameStatus status{FrameStatus::Complete};
    bool complete() const { return status == FrameStatus::Complete; }
};

} // namespace corvan
