// StatisticsRecord: one stream statistic of a camera window, its accumulated samples and its info id.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace varda {

// Written by the acquisition thread (SampleStatistics, under the window's frame lock), read by the
// statistics window on the GUI thread without a lock: every value is an atomic read and written with
// relaxed order, so a row may mix two samples but never shows a torn value. Records never move while
// their list exists (the list is a std::deque that only grows), so a record's address names it.
struct StatisticsRecord {
    StatisticsRecord(std::string recordName, std::int32_t id) : name(std::move(recordName)), infoId(id) {}
    StatisticsRecord(const StatisticsRecord&) = delete;
    StatisticsRecord& operator=(const StatisticsRecord&) = delete;

    // Takes one sample: values of 0x7FFFFFFF and above change nothing.
    void accept(std::uint64_t value);

    const std::string name;
    std::atomic<std::uint32_t> last{0};
    std::atomic<std::uint32_t> minimum{0xFFFFFFFFu};
    std::atomic<std::uint32_t> maximum{0};
    std::atomic<std::uint32_t> average{0};
    std::atomic<std::uint32_t> count{0};
    std::atomic<std::uint64_t> total{0};
    const std::int32_t infoId;
};

// Info id of the application's own record "LostBuffersQueueFull".
inline constexpr std::int32_t kLostBuffersQueueFullId = -1;
// Info id that sums the packets dropped before reassembly and the packets missing after resend.
inline constexpr std::int32_t kLostPacketsId = -2;

} // namespace varda
