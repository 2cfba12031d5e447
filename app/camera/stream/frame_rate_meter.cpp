// FrameRateMeter: frames per second over the arrival times of the latest 31 frames.
#include "camera/stream/frame_rate_meter.h"

namespace varda {

double FrameRateMeter::arrive(std::uint64_t now) {
    if (stored_ == kTimes) { // drop the oldest to make room
        first_ = (first_ + 1) % kTimes;
        --stored_;
    }
    times_[(first_ + stored_) % kTimes] = now;
    ++stored_;
    const std::uint64_t oldest = times_[first_];
    if (now <= oldest)
        return 0;
    return static_cast<double>(frequency_) * static_cast<double>(stored_ - 1) /
           static_cast<double>(now - oldest);
}

} // namespace varda
