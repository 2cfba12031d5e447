// Spaces a camera's GVSP packets as its Ethernet link would, with each stream channel's packet delay on top.
//
// A camera has one link, so one pacer serves all of its stream channels; it lives on the stream thread and
// is used by that thread only. Packets leave in batches of a pacing slice of link time. A sender that wakes
// late may catch up on up to kMaxCatchUp (as a link drains the FIFO in front of it); a later one, or a link
// that was idle, starts a fresh schedule instead of sending a burst. The packet delay never catches up: each
// batch leaves at least its packets' delays after the previous one, which is what a packet delay means on a
// camera.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace camsim {

// How a camera's stream leaves the host.
struct StreamLink {
    uint32_t speedMbit{1000}; // the link the packets are paced to; 0: as fast as the host sends
    bool offload{false};      // UDP segmentation offload, where no packet socket can see its super-packets
    uint32_t pathMtu{0};      // datagrams larger than this (IP bytes) are lost on the way, as behind a
                              // switch without jumbo frames; 0: the path carries what the adapter does
};

class LinkPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinkPacer(uint32_t speedMbit) : speedMbit_(speedMbit) {}

    // Call once on the thread that sends: packets leave microseconds apart, and the default 50 us timer
    // slack of a sleep would stretch every gap.
    static void sharpenTimers();

    // The link time a batch should hold; a sleep between batches must be worth its cost.
    static constexpr std::chrono::nanoseconds kSlice{100000};
    // How far the sender may fall behind its schedule and still catch up, and the most it wakes early:
    // the longest burst a receiver sees is this plus a slice (33 packets of 1500 bytes at 1 Gbit/s, where
    // a default 212,992-byte socket buffer holds 92 on loopback), twice this plus a slice when a pacer
    // that learned to wake early is then held up.
    static constexpr std::chrono::nanoseconds kMaxCatchUp{300000};

    bool paces(uint32_t delayNs) const { return speedMbit_ != 0 || delayNs != 0; }
    // The time a packet of `datagramBytes` (IP header onwards) holds the link.
    std::chrono::nanoseconds linkTime(size_t datagramBytes) const;
    // When the next batch may leave, and a sleep until then. A sleep on a busy or virtual host ends late,
    // often by more than the link time of a batch: the pacer learns by how much and wakes that much
    // earlier, so that batches leave on time on average; never before the packet delay is over.
    // A stop of `stopOn`'s token ends a long wait at once and makes waitTurn false: a peer's huge packet
    // delay must not hold the camera's stop for minutes.
    Clock::time_point due() const { return due_; }
    void stopOn(std::stop_token stop) { stop_ = std::move(stop); }
    [[nodiscard]] bool waitTurn();
    // A batch left at `at`: its packets hold the link for `link` and ask for `delay` after them in all.
    void sent(Clock::time_point at, std::chrono::nanoseconds link, std::chrono::nanoseconds delay) {
        const Clock::time_point start = at - due_ > kMaxCatchUp ? at : due_;
        due_ = std::max(start + link + delay, at + delay);
        afterDelay_ = at + delay;
    }

private:
    uint32_t speedMbit_;
    Clock::time_point due_{};
    Clock::time_point afterDelay_{};       // the last batch's send time plus its packets' delays
    std::chrono::nanoseconds lateness_{0}; // running estimate of how late a sleep ends
    std::stop_token stop_;
    std::mutex sleepMutex_; // only for sleeper_: nothing is shared under it
    std::condition_variable_any sleeper_;
};

} // namespace camsim
