// StatisticsRecord: one stream statistic of a camera window, its accumulated samples and its info id.
#include "camera/statistics/statistics_record.h"

namespace varda {

namespace {

constexpr std::uint64_t kLargestSample = 0x7FFFFFFF; // samples at or above it are not taken

} // namespace

void StatisticsRecord::accept(std::uint64_t value) {
    if (value >= kLargestSample)
        return;
    // One writer (the acquisition thread), so each value is read and written without a race of writers.
    const auto sample = static_cast<std::uint32_t>(value);
    const std::uint32_t samples = count.load(std::memory_order_relaxed) + 1;
    const std::uint64_t sum = total.load(std::memory_order_relaxed) + value;
    count.store(samples, std::memory_order_relaxed);
    total.store(sum, std::memory_order_relaxed);
    last.store(sample, std::memory_order_relaxed);
    if (sample < minimum.load(std::memory_order_relaxed))
        minimum.store(sample, std::memory_order_relaxed);
    if (sample > maximum.load(std::memory_order_relaxed))
        maximum.store(sample, std::memory_order_relaxed);
    average.store(static_cast<std::uint32_t>(sum / samples), std::memory_order_relaxed);
}

} // namespace varda
