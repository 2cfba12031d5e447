// Frame reassembly without sockets: packets in order, reordered, duplicated, lost and resent; frames
// without buffers; stale and malformed packets.
#include "stream/frame_assembler.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace corvan {
namespace {

using namespace std::chrono;
using Clock = FrameAssembler::Clock;

// The 36 bytes beyond the payload are headers: a 136-byte packet carries 100 bytes of image. The
// helpers below cut frames into 100-byte steps by a literal 100, so a change here has to be made
// there too.
constexpr uint32_t kPacketSize = 28 + 8 + 100; // 100 payload bytes per data packet
constexpr uint32_t kWidth = 50;
// Packet ids follow from this: 0 is the leader, 1 to 5 are data, 6 is the trailer. Packet 5 covers
// bytes 400 to 449. The ids, lengths and resend ranges written out in the tests all rest on this
// layout.
constexpr uint32_t kHeight = 9; // 450 bytes of Mono8: 5 data packets, the last one 50 bytes
constexpr uint32_t kMono8 = 0x01080001;

// One recorded resend request; both ends are included, so first 3 and last 3 means packet 3 alone.
struct Resend {
    uint64_t block;
    uint32_t first;
    uint32_t last;
};

// Stands on both sides of the assembler: it supplies and receives the buffers, and it records
// resend requests without answering them. A missing packet therefore stays missing until the test
// itself sends it.
class FakeSink : public FrameSink, public ResendSink {
public:
    // Memory starts as 0xEE so that a hole shows: the expected bytes rise by one per position, so
    // in a missing run of 100 at most one of them can equal the fill value. The slots keep raw
    // pointers into memory_, which must not be resized after this.
    explicit FakeSink(size_t buffers, size_t size = 450)
        : memory_(buffers, std::vector<uint8_t>(size, 0xEE)) {
        for (size_t i = 0; i < buffers; ++i) {
            slots_.push_back(BufferSlot{
                memory_[i].data(), size, nullptr, static_cast<uint32_t>(i + 1), BufferState::Queued, {}});
        }
        // The queue holds pointers to the slots, not the slots themselves. A test can clear, swap
        // or reorder it without freeing anything, because slots_ and memory_ keep ownership.
        for (auto& s : slots_) {
            queue_.push_back(&s);
        }
    }
    bool wantsFrames() const override { return true; }
    // An empty queue gives null, which is how the tests create a frame without a buffer. A taken
    // slot leaves the queue until giveBack or until the test pushes it back.
    BufferSlot* takeBuffer() override {
        if (queue_.empty())
            return nullptr;
        BufferSlot* s = queue_.front();
        queue_.pop_front();
        return s;
    }
    // A delivered buffer does not return to the queue, so its bytes stay as delivered for later
    // checks. The price is that a sink with 4 buffers can deliver only 4 frames unless the test
    // queues them again.
    void deliver(BufferSlot* b, const FrameInfo& info) override { delivered.push_back({b, info}); }
    // Goes to the front, so an unused buffer is the next one taken and the queue is in the same
    // order as before it was taken.
    void giveBack(BufferSlot* b) override { queue_.push_front(b); }
    void requestResend(uint64_t block, uint32_t first, uint32_t last, bool) override {
        resends.push_back({block, first, last});
    }

    std::vector<std::pair<BufferSlot*, FrameInfo>> delivered;
    std::vector<Resend> resends;
    // Public so that tests can count the free buffers or take them all away.
    std::deque<BufferSlot*> queue_;

private:
    std::vector<std::vector<uint8_t>> memory_;
    std::deque<BufferSlot> slots_;
};

// Drives the assembler by hand with made-up packets and a made-up clock. Time moves only through
// advance(), and packets carry the current now_ and port_, so each test fixes exactly what the
// assembler sees and when, without sleeping.
class FrameAssemblerTest : public testing::Test {
protected:
    explicit FrameAssemblerTest(size_t buffers = 4) : sink_(buffers), assembler_(sink_, sink_, stats_) {}
    // The tests' time steps are chosen against these limits: 11 ms passes the 10 ms packet
    // time-out, 21 ms also passes the 20 ms resend time-out, and 501 or 600 ms passes the 500 ms
    // frame time-out.
    void SetUp() override {
        FrameAssembler::Config c;
        c.packetSize = kPacketSize;
        c.maxBufferSize = 450;
        c.settings.packetTimeoutMs = 10;
        c.settings.resendTimeoutMs = 20;
        c.settings.resendMaxRetries = 2;
        c.settings.frameTimeoutMs = 500;
        assembler_.start(c);
    }
    // Expected payload byte i of block b.
    static uint8_t byteOf(uint64_t block, size_t i) { return static_cast<uint8_t>(block * 31 + i); }
    // The timestamp depends on the block, so block 1 carries 1001 and a test can tell that the
    // leader's own data reached the FrameInfo. The last header field, false here, marks the
    // extended id form.
    void leader(uint64_t block) {
        gvsp::ImageLeader l;
        l.payloadType = gvsp::kPayloadTypeImage;
        l.pixelFormat = kMono8;
        l.width = kWidth;
        l.height = kHeight;
        l.timestamp = 1000 + block;
        std::array<uint8_t, gvsp::kImageLeaderSize> body{};
        (void)gvsp::writeImageLeader(body, l);
        assembler_.onPacket({0, block, gvsp::Format::Leader, 0, false}, body, now_, port_);
    }
    // Packet pid covers bytes (pid - 1) * 100 up to pid * 100, cut at 450: packet 3 holds 200 to
    // 299, packet 5 holds 400 to 449. An id outside 1 to 5 gives an empty body, so packets with a
    // bad id or length are built by hand in the tests.
    void data(uint64_t block, uint32_t pid) {
        std::vector<uint8_t> body;
        for (size_t i = (pid - 1) * 100; i < std::min<size_t>(pid * 100, 450); ++i) {
            body.push_back(byteOf(block, i));
        }
        assembler_.onPacket({0, block, gvsp::Format::Payload, pid, false}, body, now_, port_);
    }
    // The id is fixed at 6, one past the last data packet, so this fits only frames cut into
    // 100-byte packets. Other sizes need their own trailer id.
    void trailer(uint64_t block) {
        std::array<uint8_t, 8> body{};
        (void)gvsp::writeTrailer(body, {gvsp::kPayloadTypeImage, kHeight});
        assembler_.onPacket({0, block, gvsp::Format::Trailer, 6, false}, body, now_, port_);
    }
    // Data packets go out in the order listed; leaving an id out makes a gap. No time passes
    // between the packets.
    void frame(uint64_t block, std::initializer_list<uint32_t> pids, bool withTrailer = true) {
        leader(block);
        for (uint32_t p : pids)
            data(block, p);
        if (withTrailer)
            trailer(block);
    }
    // Runs the timer exactly once, however large the step. Asking for a resend takes two passes,
    // one that notices the gap and a later one that sends the request, so those tests call this
    // twice instead of making one long step.
    void advance(milliseconds ms) {
        now_ += ms;
        assembler_.onTimer(now_);
    }
    // The expected bytes come from the delivered block id, so data placed in another block's
    // buffer fails as well as missing data. at() throws on a bad index, which fails the test
    // rather than reading past the list.
    bool payloadIntact(size_t delivery) const {
        const auto& [buffer, info] = sink_.delivered.at(delivery);
        for (size_t i = 0; i < 450; ++i) {
            if (buffer->memory[i] != byteOf(info.blockId, i))
                return false;
        }
        return true;
    }

    Clock::time_point now_{Clock::now()};
    uint16_t port_{0}; // the device's source port, 0: not told
    // Declared before the assembler, as is stats_: the assembler is constructed with both, so they
    // must exist first and be destroyed after it.
    FakeSink sink_;
    StreamStatistics stats_;
    FrameAssembler assembler_;
};

TEST_F(FrameAssemblerTest, InOrderFrameIsDeliveredCompleteWithLeaderData) {
    frame(1, {1, 2, 3, 4, 5});
    ASSERT_EQ(sink_.delivered.size(), 1u);
    const FrameInfo& info = sink_.delivered[0].second;
    EXPECT_TRUE(info.complete());
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_EQ(info.pixelFormat, kMono8);
    EXPECT_EQ(info.timestamp, 1001u);
    EXPECT_EQ(info.bytesFilled, 450u);
    EXPECT_TRUE(payloadIntact(0));
    // One leader, five data packets and one trailer.
    EXPECT_EQ(stats_.packetsReceived.load(), 7u);
    EXPECT_EQ(stats_.framesComplete.load(), 1u);
}

TEST_F(FrameAssemblerTest, ReorderedAndDuplicatedPacketsStillGiveTheExactFrame) {
    leader(1);
    data(1, 3);
    data(1, 1);
    data(1, 3);
    // The trailer comes while packets 2, 4 and 5 are still out, so it must not close the frame.
    // Delivery has to wait for packet 4, the last one sent.
    trailer(1);
    data(1, 5);
    data(1, 2);
    data(1, 4);
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(sink_.delivered[0].second.complete());
    EXPECT_TRUE(payloadIntact(0));
    EXPECT_EQ(stats_.packetsDropped.load(), 1u) << "the duplicate";
    EXPECT_TRUE(sink_.resends.empty());
}

TEST_F(FrameAssemblerTest, GapIsAskedForAfterThePacketTimeoutAndRecovered) {
    frame(1, {1, 2, 4, 5});
    EXPECT_TRUE(sink_.delivered.empty());
    advance(milliseconds(1)); // gap noticed, reordering given a chance
    EXPECT_TRUE(sink_.resends.empty());
    // The gap was noticed at 1 ms; this pass runs at 12 ms, 11 ms later and so past the 10 ms
    // packet time-out.
    advance(milliseconds(11));
    ASSERT_EQ(sink_.resends.size(), 1u);
    EXPECT_EQ(sink_.resends[0].block, 1u);
    EXPECT_EQ(sink_.resends[0].first, 3u);
    EXPECT_EQ(sink_.resends[0].last, 3u);
    // The sink only records requests, so the test plays the device's answer. The packet counts as
    // recovered because it had been asked for.
    data(1, 3);
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(sink_.delivered[0].second.complete());
    EXPECT_TRUE(payloadIntact(0));
    EXPECT_EQ(stats_.packetsRecovered.load(), 1u);
    EXPECT_EQ(stats_.resendRequests.load(), 1u);
}

// Frame 1 waits for a resend while frames 2 and 3 arrive whole: the sink gets them in the camera's
// order, 1, 2, 3, whether frame 1 is recovered or given up.
class InCameraOrder : public FrameAssemblerTest, public testing::WithParamInterface<bool> {};

TEST_P(InCameraOrder, AFrameThatCompletesBeforeAnOlderOneWaitsForIt) {
    const bool recovered = GetParam();
    frame(1, {1, 2, 4, 5});
    frame(2, {1, 2, 3, 4, 5});
    frame(3, {1, 2, 3, 4, 5});
    EXPECT_TRUE(sink_.delivered.empty()) << "frame 2 overtook frame 1";
    EXPECT_EQ(stats_.framesComplete.load(), 2u) << "counted when they finish";
    if (recovered) {
        advance(milliseconds(1));
        advance(milliseconds(11));
        data(1, 3);
    } else {
        // Each 21 ms step passes both the packet and the resend time-out, so every pass can move
        // the frame on by one stage. Ten steps make 210 ms, well under the 500 ms frame time-out:
        // frame 1 must end because its retries are used up, not because of its age.
        for (int i = 0; i < 10 && sink_.delivered.empty(); ++i)
            advance(milliseconds(21));
    }
    ASSERT_EQ(sink_.delivered.size(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink_.delivered[i].second.blockId, i + 1);
        // A given-up frame 1 lacks bytes 200 to 299, so only its payload check is waived; frames 2
        // and 3 must be exact in both cases.
        EXPECT_TRUE(payloadIntact(i) || (i == 0 && !recovered));
    }
    EXPECT_EQ(sink_.delivered[0].second.complete(), recovered);
    EXPECT_TRUE(sink_.delivered[1].second.complete());
}

INSTANTIATE_TEST_SUITE_P(Resends, InCameraOrder, testing::Values(true, false),
                         [](const auto& c) { return std::string(c.param ? "Recovered" : "GivenUp"); });

TEST_F(FrameAssemblerTest, StoppingHandsOverTheFinishedFramesThatWaitedAndTakesBackTheRest) {
    frame(1, {1, 2, 4, 5});
    frame(2, {1, 2, 3, 4, 5});
    // Frame 2 is finished but held behind frame 1. Stopping delivers it and returns the unfinished
    // frame's buffer: 4 buffers, less 2 taken, plus 1 given back leaves 3.
    assembler_.stop();
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_EQ(sink_.delivered[0].second.blockId, 2u);
    EXPECT_TRUE(payloadIntact(0));
    EXPECT_EQ(sink_.queue_.size(), 3u) << "frame 1's buffer is back in the queue";
}

// The device changes its packet size during the acquisition (to 150, then 60 payload bytes): the frame
// in which that is seen is not filled at the old places, and the frames after it follow the new size.
class PacketSizeChange : public FrameAssemblerTest {
protected:
    // Five frames are delivered and none is queued again, so the default of 4 buffers would run
    // out.
    PacketSizeChange() : FrameAssemblerTest(8) {}
};

TEST_F(PacketSizeChange, ADeviceThatChangesItsPacketSizeIsFollowedFromTheNextFrame) {
    const auto sized = [&](uint64_t block, size_t per) {
        leader(block);
        // Rounds up: 100 bytes per packet gives 5 packets, 150 gives 3, and 60 gives 8, the last
        // holding 30 bytes. The trailer id moves with it, to 6, 4 and 9.
        const uint32_t packets = static_cast<uint32_t>((450 + per - 1) / per);
        for (uint32_t pid = 1; pid <= packets; ++pid) {
            std::vector<uint8_t> body;
            for (size_t i = (pid - 1) * per; i < std::min<size_t>(pid * per, 450); ++i)
                body.push_back(byteOf(block, i));
            assembler_.onPacket({0, block, gvsp::Format::Payload, pid, false}, body, now_, port_);
        }
        std::array<uint8_t, 8> trailerBody{};
        (void)gvsp::writeTrailer(trailerBody, {gvsp::kPayloadTypeImage, kHeight});
        assembler_.onPacket({0, block, gvsp::Format::Trailer, packets + 1, false}, trailerBody, now_, port_);
    };
    sized(1, 100);
    sized(2, 150); // the change: seen here, followed from the next frame
    // Frame 2 can no longer be completed, so it is ended by passing the 500 ms frame time-out
    // before frame 3 starts.
    advance(milliseconds(600));
    sized(3, 150);
    sized(4, 60);
    advance(milliseconds(600));
    sized(5, 60);
    ASSERT_EQ(sink_.delivered.size(), 5u);
    // Frames 2 and 4 are the ones in which a new size first shows, 100 to 150 and then 150 to 60.
    // They are still delivered, but incomplete; the frame after each must already fit the new
    // size.
    const bool complete[] = {true, false, true, false, true};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sink_.delivered[i].second.complete(), complete[i]) << "frame " << i + 1;
        if (complete[i]) {
            EXPECT_TRUE(payloadIntact(i)) << "frame " << i + 1;
        }
    }
    EXPECT_EQ(stats_.packetSizeChanges.load(), 2u);
}

// The leader gives 450 bytes, so the assembler can tell that packets 4 and 5 and trailer 6 are due
// although nothing after packet 3 came. The whole tail is asked for as one range.
TEST_F(FrameAssemblerTest, LostTailAndTrailerAreAskedForOnceTheDeviceIsQuiet) {
    frame(1, {1, 2, 3}, false);
    advance(milliseconds(11)); // quiet: tail gap scheduled
    advance(milliseconds(11));
    ASSERT_EQ(sink_.resends.size(), 1u);
    EXPECT_EQ(sink_.resends[0].first, 4u);
    EXPECT_EQ(sink_.resends[0].last, 6u) << "data packets 4 and 5 and the trailer";
}

TEST_F(FrameAssemblerTest, LostTrailerIsAskedForOnceTheNextFrameBegins) {
    frame(1, {1, 2, 3, 4, 5}, false);
    leader(2); // the device has moved on: frame 1's trailer is lost, not late
    // Frame 1 has been silent for only 1 ms here. Had its trailer to wait for the 10 ms of quiet,
    // the next pass at 12 ms would only schedule the gap and no request would be out yet.
    advance(milliseconds(1));
    advance(milliseconds(11));
    ASSERT_EQ(sink_.resends.size(), 1u) << "without waiting for frame 1 to go quiet";
    EXPECT_EQ(sink_.resends[0].block, 1u);
    EXPECT_EQ(sink_.resends[0].first, 6u);
    EXPECT_EQ(sink_.resends[0].last, 6u);
    trailer(1);
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(sink_.delivered[0].second.complete());
}

TEST_F(FrameAssemblerTest, LostLeaderIsAskedForAsPacketZero) {
    data(1, 1);
    data(1, 2);
    advance(milliseconds(1));
    advance(milliseconds(11));
    // Only the start of the first range is checked: it must reach back to packet 0, the leader,
    // although data packets have already arrived.
    ASSERT_FALSE(sink_.resends.empty());
    EXPECT_EQ(sink_.resends[0].first, 0u);
}

TEST_F(FrameAssemblerTest, BoundedRetriesThenDeliveredIncompleteWithCounts) {
    frame(1, {1, 2, 4, 5});
    // With nothing answering, packet 3 is asked for twice, the configured maximum, and then the
    // frame is handed over without it. The loop stops at the first delivery, so the counters below
    // describe this one frame.
    for (int i = 0; i < 10 && sink_.delivered.empty(); ++i) {
        advance(milliseconds(21));
    }
    ASSERT_EQ(sink_.delivered.size(), 1u);
    const FrameInfo& info = sink_.delivered[0].second;
    EXPECT_EQ(info.status, FrameStatus::MissingData);
    EXPECT_EQ(info.packetsMissing, 1u);
    EXPECT_EQ(sink_.resends.size(), 2u) << "StreamResendMaxRetries = 2";
    EXPECT_EQ(stats_.packetsMissing.load(), 1u);
    EXPECT_EQ(stats_.framesIncomplete.load(), 1u);
}

TEST_F(FrameAssemblerTest, FrameWithoutQueuedBufferIsCountedLostOnceAndDropped) {
    // From here takeBuffer returns null. A frame of seven packets must still count as one lost
    // frame, not as seven.
    sink_.queue_.clear();
    frame(1, {1, 2, 3, 4, 5});
    EXPECT_TRUE(sink_.delivered.empty());
    EXPECT_EQ(stats_.lostNoBuffer.load(), 1u);
    EXPECT_TRUE(sink_.resends.empty());
    frame(2, {1, 2, 4}); // lost and incomplete: still only lost, nothing asked for, nothing missing
    advance(milliseconds(600));
    EXPECT_EQ(stats_.lostNoBuffer.load(), 2u);
    EXPECT_EQ(stats_.packetsMissing.load(), 0u);
    EXPECT_TRUE(sink_.resends.empty());
}

TEST_F(FrameAssemblerTest, LatePacketsOfAFinishedFrameAreDropped) {
    frame(1, {1, 2, 3, 4, 5});
    frame(2, {1, 2, 3, 4, 5});
    data(1, 2);
    // Block 1 is just behind block 2, so its leader is taken as late and must not open the frame
    // again. A leader thousands of ids behind is treated differently, as a restart of the device.
    leader(1);
    EXPECT_EQ(sink_.delivered.size(), 2u);
    EXPECT_EQ(stats_.packetsDropped.load(), 2u);
}

TEST_F(FrameAssemblerTest, OversizedAndOutOfRangePacketsDoNotWriteOutsideTheBuffer) {
    leader(1);
    // One byte more than a packet may carry. Packet 99 below would start at byte 9800 of a
    // 450-byte buffer. The real packet 1 follows, so a refused packet must not leave its place
    // marked as filled.
    std::vector<uint8_t> tooLong(101, 0x55);
    assembler_.onPacket({0, 1, gvsp::Format::Payload, 1, false}, tooLong, now_);
    assembler_.onPacket({0, 1, gvsp::Format::Payload, 99, false}, std::vector<uint8_t>(100, 0x55), now_);
    EXPECT_EQ(stats_.packetsDropped.load(), 2u);
    for (uint32_t p = 1; p <= 5; ++p)
        data(1, p);
    trailer(1);
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(payloadIntact(0));
}

TEST_F(FrameAssemblerTest, ShortPacketTakenForTheLastIsForgottenWhenTheLeaderSaysOtherwise) {
    const std::vector<uint8_t> junk(3, 0xFF); // a stranger's packet 2, before the leader is known
    // With the frame size unknown, a packet of 3 bytes can only be the short last one. The leader
    // then shows that packet 2 must hold 100 bytes, so the place is freed; otherwise the real
    // packet 2 would be refused as a duplicate.
    assembler_.onPacket({0, 1, gvsp::Format::Payload, 2, false}, junk, now_);
    frame(1, {1, 2, 3, 4, 5}); // the device's own packet 2 must take its place
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(sink_.delivered[0].second.complete());
    EXPECT_TRUE(payloadIntact(0));
}

TEST_F(FrameAssemblerTest, PacketOfTheWrongLengthForItsPlaceIsDropped) {
    leader(1);
    // Lengths are checked against the place in both directions. Packet 3 is too short at 60 bytes;
    // packet 5 is no larger than a normal packet, but 400 + 100 would run past byte 450.
    assembler_.onPacket({0, 1, gvsp::Format::Payload, 3, false}, std::vector<uint8_t>(60, 0xFF), now_);
    assembler_.onPacket({0, 1, gvsp::Format::Payload, 5, false}, std::vector<uint8_t>(100, 0xFF), now_);
    EXPECT_EQ(stats_.packetsDropped.load(), 2u) << "packet 3 must be full, packet 5 holds the last 50 bytes";
    for (uint32_t p = 1; p <= 5; ++p)
        data(1, p);
    trailer(1);
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(sink_.delivered[0].second.complete());
    EXPECT_TRUE(payloadIntact(0));
}

TEST_F(FrameAssemblerTest, StrayPacketsOfFramesAheadClaimNoBuffer) {
    frame(1, {1, 2, 3, 4, 5});
    // Frame 1 keeps one of the 4 buffers, so 3 are left here and 2 once block 2 has begun.
    const size_t queued = sink_.queue_.size();
    data(7, 1); // not the next frame, no leader: ignored
    assembler_.onPacket({0, 9, gvsp::Format::Leader, 0, false}, std::vector<uint8_t>(4, 0), now_); // no body
    EXPECT_EQ(sink_.queue_.size(), queued);
    EXPECT_EQ(stats_.packetsDropped.load(), 2u);
    data(2, 1); // the next frame may begin before its leader
    EXPECT_EQ(sink_.queue_.size(), queued - 1);
}

TEST_F(FrameAssemblerTest, LeaderFarBehindIsADeviceThatStartedCountingAgain) {
    frame(5000, {1, 2, 3, 4, 5});
    // This leader is 4999 ids behind, too far to be a late packet, so the window moves back to it.
    // The step must not be read as a forward jump, which would count thousands of skipped frames.
    frame(1, {1, 2, 3, 4, 5});
    ASSERT_EQ(sink_.delivered.size(), 2u);
    EXPECT_EQ(sink_.delivered[1].second.blockId, 1u);
    EXPECT_EQ(stats_.framesSkipped.load(), 0u);
    data(4999, 2); // but a late packet just behind is still late
    EXPECT_EQ(stats_.packetsDropped.load(), 1u);
}

TEST_F(FrameAssemblerTest, SkippedBlockIdsAreCountedAcrossTheSixteenBitWrap) {
    frame(65534, {1, 2, 3, 4, 5});
    // From 65534 to 2 the 16-bit difference is 4, which leaves three values between: 65535, 0 and
    // 1. Since 0 is never used as a block id, two frames were skipped.
    frame(2, {1, 2, 3, 4, 5}); // 65535 and 1 never came; 0 is not a block id
    EXPECT_EQ(stats_.framesSkipped.load(), 2u);
    EXPECT_EQ(sink_.delivered.size(), 2u);
}

TEST_F(FrameAssemblerTest, FrameTimeoutDeliversWhatArrived) {
    frame(1, {1, 2}, false);
    // A single pass beyond 500 ms ends the frame at once, without waiting for the resend retries
    // to run out.
    advance(milliseconds(501));
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_FALSE(sink_.delivered[0].second.complete());
}

TEST_F(FrameAssemblerTest, StopGivesBuffersInFlightBackUndelivered) {
    frame(1, {1, 2}, false);
    const size_t queued = sink_.queue_.size();
    // Unlike the frame time-out, which delivers what arrived, stopping treats an unfinished frame
    // as never having happened: its buffer goes back and the sink hears nothing of it.
    assembler_.stop();
    EXPECT_EQ(sink_.queue_.size(), queued + 1);
    EXPECT_TRUE(sink_.delivered.empty());
}

TEST_F(FrameAssemblerTest, PredictionsPointAtTheNextPlacesAndPredictedPayloadIsNotCopied) {
    leader(1);
    data(1, 1);
    // Eight entries are offered, but only four data packets are still due, so the count below is
    // set by the frame and not by the room in the array.
    std::array<FrameAssembler::Prediction, 8> p{};
    const size_t n = assembler_.predict(p);
    ASSERT_EQ(n, 4u); // packets 2 to 5
    EXPECT_EQ(p[0].packetId, 2u);
    EXPECT_EQ(p[3].length, 50u) << "last packet clipped to the buffer end";
    // Simulate the kernel writing packet 2 straight into its place.
    for (size_t i = 0; i < 100; ++i)
        p[0].destination[i] = byteOf(1, 100 + i);
    // The body passed in is the packet's own place in the buffer, bytes 100 to 199, already
    // filled. The assembler still has to mark packet 2 as arrived, or the frame would not
    // complete.
    assembler_.onPacket({0, 1, gvsp::Format::Payload, 2, false}, {p[0].destination, 100}, now_);
    for (uint32_t pid = 3; pid <= 5; ++pid)
        data(1, pid);
    trailer(1);
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_TRUE(payloadIntact(0));
}

TEST_F(FrameAssemblerTest, FarJumpMovesTheWindowOnlyOnceADataPacketFollows) {
    frame(10, {1, 2, 3, 4, 5});
    const size_t queued = sink_.queue_.size();
    leader(9000); // far ahead: tentative, nothing counted, no buffer taken
    EXPECT_EQ(sink_.queue_.size(), queued);
    frame(11, {1, 2, 3, 4, 5}); // the window has not moved: the next frame still comes in
    ASSERT_EQ(sink_.delivered.size(), 2u);
    EXPECT_EQ(sink_.delivered[1].second.blockId, 11u);
    // The leader is sent again and this time data follows, which confirms the jump. The frame must
    // come out complete, so neither the leader nor the data packet that moves the window may be
    // lost in the move.
    frame(9000, {1, 2, 3, 4, 5}); // the device really continues there
    ASSERT_EQ(sink_.delivered.size(), 3u);
    EXPECT_TRUE(sink_.delivered[2].second.complete());
    EXPECT_TRUE(payloadIntact(2));
    EXPECT_EQ(stats_.framesSkipped.load(), 0u) << "a jump says nothing about how many frames were lost";
}

TEST_F(FrameAssemblerTest, OtherIdFormIsRefusedOnceAFrameCameThrough) {
    frame(1, {1, 2, 3, 4, 5});
    gvsp::ImageLeader l;
    l.payloadType = gvsp::kPayloadTypeImage;
    l.pixelFormat = kMono8;
    l.width = kWidth;
    l.height = kHeight;
    std::array<uint8_t, gvsp::kImageLeaderSize> body{};
    (void)gvsp::writeImageLeader(body, l);
    assembler_.onPacket({0, 2, gvsp::Format::Leader, 0, true}, body, now_);
    // The extended header is 12 bytes longer, so the same packet size holds 88 bytes of payload
    // instead of 100. The length is thus right for its form, and the form alone is the reason to
    // refuse it.
    assembler_.onPacket({0, 2, gvsp::Format::Payload, 1, true}, std::vector<uint8_t>(88, 0), now_);
    EXPECT_EQ(stats_.packetsDropped.load(), 2u);
    frame(2, {1, 2, 3, 4, 5});
    ASSERT_EQ(sink_.delivered.size(), 2u);
    EXPECT_TRUE(sink_.delivered[1].second.complete());
    EXPECT_TRUE(payloadIntact(1));
}

// Before any frame came through, a stray packet of the other id form may be first: it must not lock
// the device's own frames out.
TEST_F(FrameAssemblerTest, AStrayFirstPacketOfTheOtherFormDoesNotLockTheDeviceOut) {
    gvsp::ImageLeader l;
    l.payloadType = gvsp::kPayloadTypeImage;
    l.pixelFormat = kMono8;
    l.width = kWidth;
    l.height = kHeight;
    std::array<uint8_t, gvsp::kImageLeaderSize> body{};
    (void)gvsp::writeImageLeader(body, l);
    // The id does not fit in 16 bits, so it cannot be mistaken for one of the device's own block
    // ids.
    assembler_.onPacket({0, uint64_t{1} << 40, gvsp::Format::Leader, 0, true}, body, now_);
    frame(7, {1, 2, 3, 4, 5});
    frame(8, {1, 2, 3, 4, 5});
    // The stray frame may itself be handed over unfinished, so the number of deliveries is left
    // open and the checks look at the last one. framesComplete must still be exactly 2.
    ASSERT_GE(sink_.delivered.size(), 2u);
    EXPECT_EQ(sink_.delivered.back().second.blockId, 8u);
    EXPECT_TRUE(sink_.delivered.back().second.complete());
    EXPECT_TRUE(payloadIntact(sink_.delivered.size() - 1));
    EXPECT_EQ(stats_.framesComplete.load(), 2u);
}

// Before streaming starts, a stranger's frame from another source port begins and ends unfinished (its
// data never comes, a newer frame supersedes it): only the device's first complete frame may say which
// source port and id form are the device's.
struct StrayFirst {
    const char* name;
    bool strayExtended;
    bool strayTimesOut; // ends by the frame time-out rather than being superseded
    bool noBufferYet;   // nothing is queued while the stray frame runs
    // The default fits a frame of five data packets. A value of 1 puts the trailer directly after
    // the leader, so the stray frame announces no data at all.
    uint32_t trailerPacketId = 6;
};

class StrayFirstFrame : public FrameAssemblerTest, public testing::WithParamInterface<StrayFirst> {
protected:
    // The stray frame can use a buffer besides the device's four frames, one more than the default
    // sink holds.
    StrayFirstFrame() : FrameAssemblerTest(8) {}
};

TEST_P(StrayFirstFrame, DoesNotFixTheSourceThatTheDevicesFramesMustComeFrom) {
    gvsp::ImageLeader l;
    l.payloadType = gvsp::kPayloadTypeImage;
    l.pixelFormat = kMono8;
    l.width = kWidth;
    l.height = kHeight;
    std::array<uint8_t, gvsp::kImageLeaderSize> body{};
    (void)gvsp::writeImageLeader(body, l);
    const bool extended = GetParam().strayExtended;
    // Id 3 is directly before the device's first block, 4, so the device's frames look like the
    // natural next ones; the extended id is 2^33, out of reach of the 16-bit form.
    const uint64_t strayId = extended ? (uint64_t{1} << 33) : 3;
    std::deque<BufferSlot*> queued;
    // Swapping hides all buffers while the stray frame runs; the swap further down brings them
    // back in the same order before the device starts.
    if (GetParam().noBufferYet)
        queued.swap(sink_.queue_);
    assembler_.onPacket({0, strayId, gvsp::Format::Leader, 0, extended}, body, now_, 40000);
    assembler_.onPacket({0, strayId, gvsp::Format::Payload, 1, extended}, std::vector<uint8_t>(100, 7), now_,
                        40000);
    std::array<uint8_t, 8> trailerBody{};
    (void)gvsp::writeTrailer(trailerBody, {gvsp::kPayloadTypeImage, kHeight});
    assembler_.onPacket({0, strayId, gvsp::Format::Trailer, GetParam().trailerPacketId, extended},
                        trailerBody, now_, 40000);
    if (GetParam().strayTimesOut)
        advance(milliseconds(600));
    if (GetParam().noBufferYet)
        sink_.queue_.swap(queued);
    port_ = 50000; // the device
    for (uint64_t block = 4; block < 8; ++block)
        frame(block, {1, 2, 3, 4, 5});
    ASSERT_FALSE(sink_.delivered.empty());
    // All four frames, including the first, must be complete although they come from port 50000
    // after a stranger was seen on 40000.
    EXPECT_EQ(stats_.framesComplete.load(), 4u) << "the device's frames were taken for a stranger's";
    EXPECT_EQ(assembler_.sourcePort(), 50000);
    EXPECT_EQ(sink_.delivered.back().second.blockId, 7u);
    EXPECT_TRUE(payloadIntact(sink_.delivered.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(Strays, StrayFirstFrame,
                         testing::Values(StrayFirst{"SameFormSuperseded", false, false, false},
                                         StrayFirst{"SameFormTimedOut", false, true, false},
                                         StrayFirst{"ExtendedSuperseded", true, false, false},
                                         StrayFirst{"ExtendedTimedOut", true, true, false},
                                         StrayFirst{"NoBufferYet", false, true, true},
                                         StrayFirst{"NoBufferYetNoDataAnnounced", false, false, true, 1},
                                         StrayFirst{"ExtendedNoBufferYetNoData", true, false, true, 1}),
                         [](const auto& c) { return std::string(c.param.name); });

// A stranger sprays packets while the device streams, one or more stray packets after each of the
// device's. Every frame of the device must come through complete and byte-exact, and the counters must
// describe the device's stream, not the stranger's ids.
enum class Spray { WrongPortNearIds, FarIds, ExtendedIds, FarBehindIds };

// The stray packets are drawn from a seeded generator, and their ids follow block_, the frame the
// device is sending at that moment. sent_ counts device and stray packets alike, so the test can
// balance it against the statistics.
class SprayedStream : public FrameAssemblerTest, public testing::WithParamInterface<Spray> {
protected:
    static constexpr uint16_t kDevicePort = 20202;
    // Sends one well-formed stray leader, data packet or trailer. Since the layout is valid, the
    // assembler has to judge it by its block id, id form or source port.
    void spray() {
        const uint64_t id = nextStrayId();
        const bool extended = GetParam() == Spray::ExtendedIds;
        // Only the near ids come from another port, because nothing else sets them apart from the
        // device's. The other kinds share the device's port, so there the port check cannot help.
        const uint16_t port = GetParam() == Spray::WrongPortNearIds ? kDevicePort + 1 : kDevicePort;
        switch (rng_() % 3) {
        case 0: {
            gvsp::ImageLeader l;
            l.payloadType = gvsp::kPayloadTypeImage;
            l.pixelFormat = kMono8;
            l.width = kWidth;
            l.height = kHeight;
            std::array<uint8_t, gvsp::kImageLeaderSize> body{};
            (void)gvsp::writeImageLeader(body, l);
            assembler_.onPacket({0, id, gvsp::Format::Leader, 0, extended}, body, now_, port);
            break;
        }
        case 1: {
            const auto pid = static_cast<uint32_t>(1 + rng_() % 5);
            // Data packet 5 is given its proper 50 bytes, so a length check does not catch it. If
            // one were written into a frame, the 0xA5 bytes would fail payloadIntact.
            const std::vector<uint8_t> junk(pid == 5 ? 50 : 100, 0xA5);
            assembler_.onPacket({0, id, gvsp::Format::Payload, pid, extended}, junk, now_, port);
            break;
        }
        default: {
            std::array<uint8_t, 8> body{};
            (void)gvsp::writeTrailer(body, {gvsp::kPayloadTypeImage, kHeight});
            assembler_.onPacket({0, id, gvsp::Format::Trailer, 6, extended}, body, now_, port);
            break;
        }
        }
        ++sent_;
    }
    uint64_t nextStrayId() {
        switch (GetParam()) {
        case Spray::WrongPortNearIds:
            return block_ + rng_() % 4; // the frame in flight and the next ones
        case Spray::FarIds:
            // The modulo gives 0 to 65534 and adding 1 makes it 1 to 65535, so the id wraps like a
            // 16-bit block id and never becomes 0.
            return 1 + (block_ + FrameAssembler::kWindowReach + rng_() % 30000) % 0xFFFF;
        case Spray::ExtendedIds:
            return rng_();
        case Spray::FarBehindIds:
            // For block 1200 this gives ids 401 to 900, that is 300 to 799 behind. The other
            // branch keeps a small block_ from going below zero by taking ids from before the
            // wrap; blocks starting at 1200 do not reach it.
            return block_ > 1000 ? block_ - 300 - rng_() % 500 : 60000 + rng_() % 5000;
        }
        return 0;
    }
    // Sends one device packet and then none, one or two stray ones, so strays also fall between
    // the packets of a single frame.
    void real(std::function<void()> packet) {
        packet();
        ++sent_;
        for (uint32_t n = rng_() % 3; n > 0; --n) {
            spray();
        }
    }

    // A fixed seed makes every run send the same strays, so a failure can be repeated.
    std::mt19937_64 rng_{20261221};
    uint64_t block_{0};
    uint64_t sent_{0};
};

TEST_P(SprayedStream, EveryDeviceFrameComesThroughExactAndTheCountersStayPlausible) {
    port_ = kDevicePort;
    constexpr uint64_t kFirst = 1200;
    constexpr uint64_t kFrames = 60;
    for (block_ = kFirst; block_ < kFirst + kFrames; ++block_) {
        const bool spraying = block_ > kFirst; // the first frame tells the device's port and id form
        const auto send = [&](std::function<void()> packet) {
            if (spraying) {
                real(std::move(packet));
            } else {
                packet();
                ++sent_;
            }
        };
        send([&] { leader(block_); });
        for (uint32_t pid = 1; pid <= 5; ++pid) {
            send([&] { data(block_, pid); });
        }
        send([&] { trailer(block_); });
        // Every frame must be out as soon as its trailer and the strays after it are in; the clock
        // never moves, so no time-out can help a stuck frame along.
        const size_t delivered = block_ - kFirst + 1;
        ASSERT_EQ(sink_.delivered.size(), delivered) << "block " << block_;
        ASSERT_EQ(sink_.delivered.back().second.blockId, block_);
        ASSERT_TRUE(sink_.delivered.back().second.complete()) << "block " << block_;
        ASSERT_TRUE(payloadIntact(delivered - 1)) << "block " << block_;
        // Sixty frames share 4 buffers, so without this the fifth would find none. It comes after
        // the payload check because a queued buffer may be overwritten by a later frame.
        sink_.queue_.push_back(sink_.delivered.back().first); // the application queues it again
    }
    EXPECT_EQ(stats_.framesComplete.load(), kFrames);
    EXPECT_EQ(stats_.framesIncomplete.load(), 0u);
    EXPECT_EQ(stats_.framesSkipped.load(), 0u);
    EXPECT_EQ(stats_.packetsMissing.load(), 0u);
    EXPECT_EQ(stats_.lostNoBuffer.load(), 0u);
    EXPECT_EQ(stats_.packetsReceived.load() + stats_.packetsDropped.load(), sent_)
        << "each packet is either taken or dropped, once";
    // The device alone sends 60 * 7 = 420 packets and none of them may be dropped. It is a lower
    // bound because a stray packet may also be counted as received.
    EXPECT_GE(stats_.packetsReceived.load(), kFrames * 7);
}

INSTANTIATE_TEST_SUITE_P(Strangers, SprayedStream,
                         testing::Values(Spray::WrongPortNearIds, Spray::FarIds, Spray::ExtendedIds,
                                         Spray::FarBehindIds),
                         [](const testing::TestParamInfo<Spray>& param) {
                             switch (param.param) {
                             case Spray::WrongPortNearIds:
                                 return std::string("WrongPortNearIds");
                             case Spray::FarIds:
                                 return std::string("FarIds");
                             case Spray::ExtendedIds:
                                 return std::string("ExtendedIds");
                             case Spray::FarBehindIds:
                                 return std::string("FarBehindIds");
                             }
                             // All four values return above; this gives the lambda a result on
                             // every path.
                             return std::string("Unknown");
                         });

// Which ranges the first resend round asks for, for frames with gaps in different places: runs of
// missing packets become one range each, a lost tail runs to the trailer.
struct GapCase {
    const char* name;
    std::vector<uint32_t> arrive; // data packets that arrive (of 1..5)
    bool trailer;
    // Expected ranges in the order they are asked for, both ends included; 6 stands for the
    // trailer.
    std::vector<std::pair<uint32_t, uint32_t>> asked;
};

class ResendRanges : public FrameAssemblerTest, public testing::WithParamInterface<GapCase> {};

TEST_P(ResendRanges, EachRunOfMissingPacketsIsOneRange) {
    leader(1);
    for (const uint32_t pid : GetParam().arrive) {
        data(1, pid);
    }
    if (GetParam().trailer) {
        trailer(1);
    }
    advance(milliseconds(11)); // quiet: the gaps are scheduled
    advance(milliseconds(11)); // and asked for
    std::vector<std::pair<uint32_t, uint32_t>> asked;
    for (const Resend& r : sink_.resends) {
        EXPECT_EQ(r.block, 1u);
        asked.emplace_back(r.first, r.last);
    }
    // Compares the whole list, so an extra, split or repeated range fails too. At 22 ms the 20 ms
    // resend time-out has not yet passed since the first request, so no second round is mixed in.
    EXPECT_EQ(asked, GetParam().asked);
}

// In the last case packet 3 separates two gaps: 2 is asked for alone, while 4, 5 and trailer 6
// form one range. When the trailer did arrive, the ranges stop at the data packets.
INSTANTIATE_TEST_SUITE_P(Gaps, ResendRanges,
                         testing::Values(GapCase{"one_inside", {1, 2, 4, 5}, true, {{3, 3}}},
                                         GapCase{"two_runs", {1, 3, 5}, true, {{2, 2}, {4, 4}}},
                                         GapCase{"run_of_three", {1, 5}, true, {{2, 4}}},
                                         GapCase{"first_packet", {2, 3, 4, 5}, true, {{1, 1}}},
                                         GapCase{"tail_and_trailer", {1, 2}, false, {{3, 6}}},
                                         GapCase{"gap_and_tail", {1, 3}, false, {{2, 2}, {4, 6}}}),
                         [](const testing::TestParamInfo<GapCase>& param) {
                             return std::string(param.param.name);
                         });

class DeviceWithoutResend : public FrameAssemblerTest {
protected:
    // Replaces the base set-up instead of extending it, so start() runs once with this
    // configuration. The resend time-out and retry count are left at their defaults, since no
    // request is to be made.
    void SetUp() override {
        FrameAssembler::Config c;
        c.packetSize = kPacketSize;
        c.maxBufferSize = 450;
        c.deviceResends = false; // its GVCP capability lacks PACKETRESEND
        c.settings.packetTimeoutMs = 10;
        c.settings.frameTimeoutMs = 500;
        assembler_.start(c);
    }
};

TEST_F(DeviceWithoutResend, GapIsNeverAskedForAndTheFrameEndsIncompleteOnceQuiet) {
    frame(1, {1, 2, 4, 5});
    advance(milliseconds(5));
    EXPECT_TRUE(sink_.delivered.empty()) << "a reordered packet may still come";
    // Now 11 ms have passed, beyond the 10 ms packet time-out. With no resend to wait for, the
    // frame ends here instead of staying open until the 500 ms frame time-out.
    advance(milliseconds(6));
    ASSERT_EQ(sink_.delivered.size(), 1u);
    EXPECT_EQ(sink_.delivered[0].second.status, FrameStatus::MissingData);
    EXPECT_TRUE(sink_.resends.empty());
}

} // namespace
} // namespace corvan
