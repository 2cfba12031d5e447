// RateWindow: two anchors, so that a window that has just begun borrows the span of the one before.
#include "stream/rate_window.h"

namespace corvan {

// Turns running totals of frames and bytes into rounded rates by subtracting an earlier anchor.
// After a reset the first update only opens a window; later ones measure from its start, or from
// the previous window's start while the current one is still young.
void RateWindow::reset() {
    open_ = false;
    havePrevious_ = false;
}

std::optional<RateWindow::Rates> RateWindow::update(Clock::time_point now, uint64_t frames, uint64_t bytes) {
    if (!open_) {
        open_ = true;
        current_ = {now, frames, bytes};
        return std::nullopt;
    }
    const Anchor* from = &current_;
    if (now - current_.time < kShortest) {
        if (havePrevious_)
            from = &previous_;
        else if (now - current_.time < kFirstShortest && frames - current_.frames < kFirstFrames)
            return std::nullopt;
    }
    const double elapsed = std::chrono::duration<double>(now - from->time).count();
    if (elapsed <= 0)
        return std::nullopt;
    Rates rates;
    rates.framesPerSecond = static_cast<uint64_t>(static_cast<double>(frames - from->frames) / elapsed + 0.5);
    rates.megabitsPerSecond =
        static_cast<uint64_t>(static_cast<double>(bytes - from->bytes) * 8 / 1e6 / elapsed + 0.5);
    // Rolled only after the rates are worked out: a window opened at 0 ms rolls at 1000, and an
    // update at 1100 still measures from 0.
    if (now - current_.time >= kSpan) {
        previous_ = current_;
        havePrevious_ = true;
        current_ = {now, frames, bytes};
    }
    return rates;
}

} // namespace corvan
