// BatchPacer: how long the socket path's receiver thread rests after it has emptied the socket, so that it
// takes the stream in batches rather than waking for every few datagrams.
//
// Waiting in poll wakes the thread at the first datagram that arrives; at camera rates that is a wake-up
// (a context switch, a poll and a recvmmsg call) for every 3 or 4 datagrams. Resting for the time a batch
// takes to arrive at the rate the stream has been coming lets the kernel queue it meanwhile. The rest is
// bounded so that the queued datagrams fit in half the socket's receive buffer even if the rate doubled,
// and by kLongest, so that time-outs and the last packets of a frame wait little; a rest grows at most to
// twice the one before, so that a burst after a pause is met by short rests first.
//
// Single-threaded: owned by one Receiver and called under its assembler mutex.
#pragma once

#include <chrono>
#include <cstddef>

namespace corvan {

class BatchPacer {
public:
    using Clock = std::chrono::steady_clock;

    // The longest rest: what a frame's last packets may wait beyond their arrival.
    static constexpr std::chrono::microseconds kLongest{1000};
    // The longest first rest after the thread waited in poll; each later one at most twice the last plus
    // this.
    static constexpr std::chrono::microseconds kFirst{50};
    // Datagrams further apart than this are not one stream: the rate is learnt again.
    static constexpr std::chrono::milliseconds kForget{20};

    // `batch`: datagrams one recvmmsg takes at most; `bufferBytes`: the socket's receive buffer;
    // `datagramBytes`: the size of the stream's full datagrams.
    void start(size_t batch, size_t bufferBytes, size_t datagramBytes);
    void reset();

    // A read at `now` that took `datagrams`, and whether it emptied the socket. Returns how long to rest
    // before the next read: zero to read again at once (more is queued) or to wait in poll (nothing came,
    // or the rate is not known yet).
    std::chrono::nanoseconds onRead(Clock::time_point now, size_t datagrams, bool emptied);

    // Datagrams a rest aims to let queue up.
    size_t target() const { return target_; }

private:
    size_t batch_{64};
    size_t target_{48};
    bool haveLast_{false};
    Clock::time_point last_{};         // the last read that took datagrams
    double perSecond_{0};              // smoothed datagram rate, 0 while not known
    std::chrono::nanoseconds rest_{0}; // the last rest given
};

} // namespace corvan
