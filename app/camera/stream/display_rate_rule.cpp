// DisplayRateRule: which frames of a stream are drawn, so that drawing keeps to the maximum display rate.
#include "camera/stream/display_rate_rule.h"

#include <algorithm>

namespace varda {

bool DisplayRateRule::take(std::uint64_t now, std::uint64_t interval) {
    if (now < due_)
        return false;
    due_ = std::max(due_ + interval, now + interval / 2);
    return true;
}

} // namespace varda
