// The one pace of statistics postings that every camera window of the process shares.
#include "camera/statistics/statistics_throttle.h"

#include <atomic>
#include <chrono>

namespace varda {

namespace {

constexpr std::uint32_t kPostingIntervalMs = 100;

// Written and read by every acquisition thread; a lost race only lets two windows post in one interval.
constinit std::atomic<std::uint32_t> lastPostingTick{0};

} // namespace

bool statisticsPostingDue(std::uint32_t nowTick) {
    return nowTick - lastPostingTick.load(std::memory_order_relaxed) > kPostingIntervalMs;
}

void statisticsPosted(std::uint32_t nowTick) {
    lastPostingTick.store(nowTick, std::memory_order_relaxed);
}

std::uint32_t millisecondTick() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace varda
