// RateWindow: the frame rate and bandwidth of a stream, from the frames delivered over about a second.
//
// Single-threaded: owned by one Receiver and called under its assembler mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvan {

class RateWindow {
public:
    using Clock = std::chrono::steady_clock;

    struct Rates {
        uint64_t framesPerSecond{0};
        uint64_t megabitsPerSecond{0};
    };

    // A window begins again at the latest frame once it spans this long.
    static constexpr std::chrono::milliseconds kSpan{1000};
    // Rates are never taken over less time than this: frames that finish together (the last ones of a
    // resend, a burst after a stall) would otherwise read as thousands a second. Until the new window is
    // this long, the rates run from the start of the window before it.
    static constexpr std::chrono::milliseconds kShortest{250};
    // An acquisition's first frames tell their rates over this long already, or once this many more
    // frames followed the first, so that a short run shows its rates too.
    static constexpr std::chrono::milliseconds kFirstShortest{50};
    static constexpr uint64_t kFirstFrames{4};

    // Forgets every frame (a new acquisition).
    void reset();
    // The delivered totals after a frame finished at `now`: the rates to show, or nothing while they
    // cannot be told yet.
    std::optional<Rates> update(Clock::time_point now, uint64_t frames, uint64_t bytes);

private:
    struct Anchor {
        Clock::time_point time{};
        uint64_t frames{0};
        uint64_t bytes{0};
    };
    bool open_{false};
    bool havePrevious_{false};
    Anchor current_;  // the window's first frame
    Anchor previous_; // the first frame of the window before it
};

} // namespace corvan
