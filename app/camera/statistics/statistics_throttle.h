// The one pace of statistics postings that every camera window of the process shares.
#pragma once

#include <cstdint>

namespace varda {

// Any thread. A posting is due when more than 100 ms (unsigned millisecond tick difference) have passed
// since the last posting of any camera window.
bool statisticsPostingDue(std::uint32_t nowTick);
// Records a posting made at nowTick.
void statisticsPosted(std::uint32_t nowTick);
// The millisecond tick count the throttle compares; wraps after 49.7 days.
std::uint32_t millisecondTick();

} // namespace varda
