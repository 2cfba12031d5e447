// Link timing of GVSP packets.
#include "stream/link_pacer.h"

#include <algorithm>
#include <sys/prctl.h>
#include <thread>

namespace camsim {

namespace {
// What Ethernet adds to an IP datagram on the wire: preamble and start delimiter (8), MAC header (14),
// frame check sequence (4) and the inter-frame gap (12); a frame carries at least 46 bytes.
constexpr size_t kEthernetOverhead = 8 + 14 + 4 + 12;
constexpr size_t kMinEthernetPayload = 46;
} // namespace

void LinkPacer::sharpenTimers() {
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // a coarser sleep only costs link rate
}

std::chrono::nanoseconds LinkPacer::linkTime(size_t datagramBytes) const {
    if (speedMbit_ == 0) {
        return {};
    }
    const uint64_t bits = (std::max(datagramBytes, kMinEthernetPayload) + kEthernetOverhead) * 8;
    return std::chrono::nanoseconds(bits * 1000 / speedMbit_);
}

bool LinkPacer::waitTurn() {
    if (stop_.stop_requested()) {
        return false;
    }
    const Clock::time_point wake = std::max(due_ - lateness_, afterDelay_);
    if (Clock::now() >= wake) {
        return true;
    }
    // Gaps between packets are microseconds and want the sharp sleep; a long one must end on a stop.
    constexpr auto kLongWait = std::chrono::milliseconds(5);
    if (wake - Clock::now() < kLongWait) {
        std::this_thread::sleep_until(wake);
    } else {
        std::unique_lock lock(sleepMutex_);
        if (sleeper_.wait_until(lock, stop_, wake, [] { return false; }) || stop_.stop_requested()) {
            return false;
        }
    }
    // An average over the last few sleeps: one long stall must not make the pacer wake early for long.
    const auto overshoot = std::clamp<std::chrono::nanoseconds>(Clock::now() - wake, {}, kMaxCatchUp);
    lateness_ += (overshoot - lateness_) / 8;
    return true;
}

} // namespace camsim
