// FrameRateMeter: frames per second over the arrival times of the latest 31 frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace varda {

// Used by the acquisition thread only; the rate it yields is published by its owner.
class FrameRateMeter {
public:
    static constexpr std::size_t kTimes = 31;

    explicit FrameRateMeter(std::uint64_t ticksPerSecond) : frequency_(ticksPerSecond) {}

    void clear() { stored_ = 0; }
    // Records an arrival at `now` (counter ticks) and returns the rate over the stored times: 0 for
    // the first frame, or while no tick has passed since the oldest.
    double arrive(std::uint64_t now);

private:
    std::uint64_t frequency_;
    std::array<std::uint64_t, kTimes> times_{}; // ring of arrival times; oldest at first_
    std::size_t first_ = 0;
    std::size_t stored_ = 0;
};

} // namespace varda
