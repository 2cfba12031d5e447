// The socket path's rests between reads: long enough to take the stream in batches, never so long that
// the receive buffer could overflow, and learnt again after the stream pauses.
#include "stream/batch_pacer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvan {
namespace {

using std::chrono::duration;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr size_t kBatch = 64;

// A stream of datagrams arriving at a steady rate, read by a thread that rests as the pacer says and
// otherwise reads again at once after the next datagram (as poll would wake it).
class PacedReader {
public:
    PacedReader(BatchPacer& pacer, double perSecond,
                BatchPacer::Clock::time_point start = BatchPacer::Clock::now())
        : pacer_(pacer), perSecond_(perSecond), now_(start), lastRead_(start) {}

    // One read: what queued since the last one (at most a few full batches, as the receiver takes),
    // then the rest the pacer gives.
    nanoseconds read() {
        const double queued = perSecond_ * duration<double>(now_ - lastRead_).count() + carry_;
        auto taken = static_cast<size_t>(queued);
        const bool emptied = taken < 8 * kBatch;
        taken = std::min(taken, 8 * kBatch);
        carry_ = queued - static_cast<double>(taken);
        lastRead_ = now_;
        const nanoseconds rest = pacer_.onRead(now_, taken, emptied);
        lastTaken_ = taken;
        // Without a rest the thread waits in poll for the next datagram.
        now_ += rest > nanoseconds{0} ? rest : duration_cast<nanoseconds>(duration<double>(1.0 / perSecond_));
        return rest;
    }
    size_t lastTaken() const { return lastTaken_; }
    BatchPacer::Clock::time_point now() const { return now_; }

private:
    BatchPacer& pacer_;
    double perSecond_;
    BatchPacer::Clock::time_point now_;
    BatchPacer::Clock::time_point lastRead_;
    double carry_{0};
    size_t lastTaken_{0};
};

struct StreamCase {
    const char* name;
    double perSecond;     // datagrams a second
    size_t bufferBytes;   // the socket's receive buffer
    size_t datagramBytes; // UDP payload of a full packet
};

class BatchPacerStream : public testing::TestWithParam<StreamCase> {};

// Steady streams take batches of about the target, and what queues during a rest would still fit in half
// the receive buffer if the stream ran twice as fast.
TEST_P(BatchPacerStream, ReadsInBatchesWithinTheBuffer) {
    const StreamCase& c = GetParam();
    BatchPacer pacer;
    pacer.start(kBatch, c.bufferBytes, c.datagramBytes);
    PacedReader reader(pacer, c.perSecond);
    nanoseconds rest{0};
    for (int i = 0; i < 200; ++i) {
        rest = reader.read();
        const double queuedAtDouble = 2 * c.perSecond * duration<double>(rest).count();
        ASSERT_LE(queuedAtDouble * static_cast<double>(c.datagramBytes + 768), c.bufferBytes / 2.0) << i;
    }
    const double expected = std::min(static_cast<double>(pacer.target()) / c.perSecond,
                                     duration<double>(BatchPacer::kLongest).count());
    EXPECT_NEAR(duration<double>(rest).count(), expected, expected * 0.05);
    EXPECT_GE(reader.lastTaken(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Streams, BatchPacerStream,
                         testing::Values(StreamCase{"Gigabit1500", 85000, 64u << 20, 1472},
                                         StreamCase{"TenGigabit1500", 850000, 64u << 20, 1472},
                                         StreamCase{"TenGigabit8192", 152000, 64u << 20, 8164},
                                         StreamCase{"SlowCamera", 2000, 64u << 20, 1472},
                                         StreamCase{"DefaultKernelBuffer1500", 250000, 212992, 1472},
                                         StreamCase{"DefaultKernelBuffer8192", 45000, 212992, 8164}),
                         [](const testing::TestParamInfo<StreamCase>& i) { return i.param.name; });

TEST(BatchPacerTest, ASmallBufferLowersTheTarget) {
    BatchPacer pacer;
    pacer.start(kBatch, 64u << 20, 1472);
    EXPECT_EQ(pacer.target(), kBatch * 3 / 4);
    pacer.start(kBatch, 212992, 8164); // 23 full datagrams fit: a rest lets at most a quarter queue
    EXPECT_EQ(pacer.target(), 212992u / (8164 + 768) / 2 / 2);
    pacer.start(kBatch, 16384, 8164); // not even two: no rests at all
    EXPECT_EQ(pacer.target(), 0u);
    const auto now = BatchPacer::Clock::now();
    (void)pacer.onRead(now, 2, true);
    EXPECT_EQ(pacer.onRead(now + microseconds(100), 2, true), nanoseconds{0});
}

TEST(BatchPacerTest, AReadThatDidNotEmptyTheSocketReadsAgainAtOnce) {
    BatchPacer pacer;
    pacer.start(kBatch, 64u << 20, 1472);
    const auto now = BatchPacer::Clock::now();
    (void)pacer.onRead(now, 3, true);
    EXPECT_GT(pacer.onRead(now + microseconds(20), 3, true), nanoseconds{0});
    EXPECT_EQ(pacer.onRead(now + microseconds(300), 512, false), nanoseconds{0});
}

// After a pause the rate is learnt again and the rests grow from kFirst, at most doubling: a camera that
// starts a burst at once finds the thread back within a batch.
TEST(BatchPacerTest, AfterAPauseRestsStartShortAndAtMostDouble) {
    BatchPacer pacer;
    pacer.start(kBatch, 64u << 20, 1472);
    PacedReader slow(pacer, 1000);
    for (int i = 0; i < 20; ++i)
        (void)slow.read();
    // The stream stops: the thread rests a little longer each time, and waits in poll once no datagram
    // came for kForget.
    auto paused = slow.now();
    for (nanoseconds rest{1}; rest > nanoseconds{0}; paused += rest) {
        rest = pacer.onRead(paused, 0, true);
        ASSERT_LE(rest, nanoseconds{BatchPacer::kLongest});
        ASSERT_LT(paused - slow.now(), BatchPacer::kForget + BatchPacer::kLongest);
    }

    PacedReader burst(pacer, 850000, paused + milliseconds(100));
    EXPECT_EQ(burst.read(), nanoseconds{0}); // far from the last read: not one stream
    nanoseconds last{0};
    for (int i = 0; i < 10; ++i) {
        const nanoseconds rest = burst.read();
        EXPECT_LE(rest, 2 * last + BatchPacer::kFirst) << i;
        EXPECT_LT(burst.lastTaken(), kBatch) << i;
        last = rest;
    }
    EXPECT_GT(last, nanoseconds{0});
}

} // namespace
} // namespace corvan
