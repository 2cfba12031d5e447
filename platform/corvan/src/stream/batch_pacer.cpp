// The rest between the socket path's reads, from the rate the stream's datagrams arrive at.
#include "stream/batch_pacer.h"

#include <algorithm>

namespace corvan {

using namespace std::chrono;

void BatchPacer::start(size_t batch, size_t bufferBytes, size_t datagramBytes) {
    batch_ = std::max<size_t>(batch, 1);
    // A datagram takes about its size plus a buffer's bookkeeping in the receive buffer; a rest lets at
    // most half of it fill at the rate seen, so the rate may double during a rest without a drop.
    const size_t perDatagram = std::max<size_t>(datagramBytes, 1) + 768;
    const size_t fits = bufferBytes / perDatagram / 2;
    target_ = std::min(batch_ * 3 / 4, fits / 2);
    reset();
}

void BatchPacer::reset() {
    haveLast_ = false;
    perSecond_ = 0;
    rest_ = nanoseconds{0};
}

nanoseconds BatchPacer::onRead(Clock::time_point now, size_t datagrams, bool emptied) {
    const bool related = haveLast_ && now - last_ < kForget;
    if (datagrams == 0) {
        if (related && rest_ > nanoseconds{0}) {
            // The rest was shorter than the time between two datagrams: a slow stream, rest longer.
            rest_ = std::min({2 * rest_ + kFirst, nanoseconds{kLongest}});
            return rest_;
        }
        reset(); // the stream paused: wait for its next datagram in poll and learn its rate anew
        return rest_;
    }
    const double seconds = related ? duration<double>(now - last_).count() : 0;
    last_ = now;
    haveLast_ = true;
    if (seconds <= 0) {
        perSecond_ = 0; // the stream begins (again): its rate is not known yet
        rest_ = nanoseconds{0};
        return rest_;
    }
    const double rate = static_cast<double>(datagrams) / seconds;
    perSecond_ = perSecond_ == 0 ? rate : perSecond_ + (rate - perSecond_) / 4;
    if (!emptied || target_ == 0) {
        rest_ = nanoseconds{0}; // more is waiting, or the buffer has no room for a rest
        return rest_;
    }
    // A rest grows at most to twice the last one (which did not fill a read): a stream that speeds up, or
    // a burst after a pause, finds the thread back before the buffer fills.
    const auto wanted =
        duration_cast<nanoseconds>(duration<double>(static_cast<double>(target_) / perSecond_));
    rest_ = std::min({wanted, 2 * rest_ + kFirst, nanoseconds{kLongest}});
    return rest_;
}

} // namespace corvan
