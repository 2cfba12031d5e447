// DisplayRateRule: which frames of a stream are drawn, so that drawing keeps to the maximum display rate.
#pragma once

#include <cstdint>

namespace varda {

// A frame is drawn once its time has come; the next one is then due one display interval after the
// time this one was due, so that a camera as fast as the rate has every frame drawn however its frames
// jitter, and a faster camera is drawn at the rate. It is never due sooner than half an interval after
// a drawn frame, which keeps the cap after a pause in the frames. Used by the acquisition thread only.
class DisplayRateRule {
public:
    // Whether the frame arriving at `now` is drawn; both in counter ticks.
    bool take(std::uint64_t now, std::uint64_t interval);

private:
    std::uint64_t due_ = 0; // counter reading from which the next frame is drawn; kept between plays
};

} // namespace varda
