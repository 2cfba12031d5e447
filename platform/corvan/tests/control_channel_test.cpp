// Control channel against a scripted device on loopback: retries, PENDING_ACK, stray replies, device
// errors, and how accesses are split according to the device's capabilities.
#include "gvcp/control_channel.h"
#include "support/fake_gvcp_device.h"
#include "support/test_address.h"
#include "wire/bootstrap.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <numeric>

namespace corvan {

namespace bootstrap = wire::bootstrap;
namespace {

using namespace std::chrono;

// Runs a real channel against a fresh fake device for each test, so recorded commands start at
// zero. The timeout is cut to 60 ms to keep failing cases short; the time limits in the tests are
// built on it, with three tries taking 180 ms.
class ControlChannelTest : public testing::Test {
protected:
    void SetUp() override {
        device_ =
            test::withFreeTestAddress([](uint32_t a) { return std::make_unique<test::FakeGvcpDevice>(a); });
        ControlChannel::Timing timing;
        timing.timeout = milliseconds(60);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // channel_ without checking it for null.
        ASSERT_TRUE(ok(ControlChannel::open(0x7F000001, {device_->address(), 3956}, timing, channel_)));
    }
    size_t count(uint16_t command) const {
        const auto c = device_->commands();
        return static_cast<size_t>(std::count(c.begin(), c.end(), command));
    }
    // Declared before the channel and so destroyed after it: the device is still there while the
    // channel shuts down.
    std::unique_ptr<test::FakeGvcpDevice> device_;
    std::unique_ptr<ControlChannel> channel_;
};

// The four bytes of each value differ, so a wrong byte order would show in either direction.
TEST_F(ControlChannelTest, RegisterReadAndWriteReachTheDevice) {
    device_->setRegister(0x1000, 0xCAFEF00D);
    uint32_t value = 0;
    ASSERT_EQ(channel_->readRegister(0x1000, value), Status::Success);
    EXPECT_EQ(value, 0xCAFEF00Du);
    ASSERT_EQ(channel_->writeRegister(0x1004, 0x01020304), Status::Success);
    EXPECT_EQ(device_->reg(0x1004), 0x01020304u);
}

// With two requests dropped the third try succeeds; with three dropped none is left and the call
// times out.
TEST_F(ControlChannelTest, LostRequestsAreRetriedUpToThreeTries) {
    device_->dropRequests = 2;
    uint32_t value = 0;
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::Success);
    EXPECT_EQ(value, 1u);
    device_->dropRequests = 3;
    const auto start = steady_clock::now();
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::Timeout);
    // Each of the three tries must wait its full 60 ms. The 10 ms taken off allow for timer
    // inaccuracy, so the limit is 170 ms.
    EXPECT_GE(steady_clock::now() - start, milliseconds(3 * 60 - 10));
    // The device records dropped requests as well: two lost and one answered in the first read,
    // then three lost in the second.
    EXPECT_EQ(count(0x0080), 2u + 1u + 3u);
}

TEST_F(ControlChannelTest, PendingAckExtendsTheWaitBeyondTheTimeout) {
    device_->pendingAckMs = 200; // more than three tries of 60 ms
    uint32_t value = 0;
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::Success);
    EXPECT_EQ(count(0x0080), 1u) << "a pending command must not be sent again";
}

// The device announces 200 ms (0x00C8; read in the wrong byte order it would be 51,200 ms) and then
// never answers: the call gives up once the announced time and the remaining tries are over.
TEST_F(ControlChannelTest, PendingAckFollowedBySilenceFailsAfterTheAnnouncedTime) {
    device_->silentAfterPendingAck = true;
    device_->pendingAckMs = 200;
    uint32_t value = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::Timeout);
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(200)) << "the announced time is waited for";
    // The limit is 980 ms: 200 announced, 180 for three tries, and 600 of slack for a busy
    // machine. That is still far below the 51,200 ms of a swapped byte order.
    EXPECT_LT(waited, milliseconds(200 + 3 * 60 + 600)) << "not much longer than announced";
}

// A rogue device answers every command (each try of it too) with PENDING_ACK and never finishes one. A
// short announcement ends with the tries, each waiting the announced time plus the per-try time-out; a long
// one at the ceiling on the whole command, where the tries alone would wait three times what it announces.
struct PendingBoundCase {
    const char* name;
    int announcedMs;
    milliseconds ceiling;
    milliseconds bound;
};

class RoguePendingAck : public ControlChannelTest, public testing::WithParamInterface<PendingBoundCase> {};

TEST_P(RoguePendingAck, EndsTheCommandAtTheBound) {
    ControlChannel::Timing timing;
    timing.timeout = milliseconds(60);
    timing.pendingCeiling = GetParam().ceiling;
    ASSERT_TRUE(ok(ControlChannel::open(0x7F000001, {device_->address(), 3956}, timing, channel_)));
    device_->alwaysPendingMs = GetParam().announcedMs;
    uint32_t value = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::Timeout);
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, GetParam().bound - milliseconds(10));
    EXPECT_LT(waited, GetParam().bound + milliseconds(300));
    EXPECT_GE(count(0x0080), 1u);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RoguePendingAck,
                         testing::Values(PendingBoundCase{"short_announcements_end_with_the_tries", 20,
                                                          milliseconds(30000), milliseconds(3 * (20 + 60))},
                                         PendingBoundCase{"a_long_announcement_ends_at_the_ceiling", 1000,
                                                          milliseconds(400), milliseconds(400)}),
                         [](const auto& c) { return std::string(c.param.name); });

// A device that keeps asking for more time (a fresh PENDING_ACK before the last one runs out) holds one
// try open for ever; what ends the command is the producer's bound of ten times the longer of the
// announced time and the try time-out: well before the 30 s ceiling, well after the first PENDING_ACK.
// The producer's own timing throughout.
struct KeptPendingCase {
    const char* name;
    int announcedMs;
    milliseconds bound; // 10 x max(announced, 200 ms)
};

class KeptPendingAck : public ControlChannelTest, public testing::WithParamInterface<KeptPendingCase> {};

TEST_P(KeptPendingAck, EndsAtTenTimesTheLongerOfAnnouncedAndTryTime) {
    ASSERT_TRUE(
        ok(ControlChannel::open(0x7F000001, {device_->address(), 3956}, ControlChannel::Timing{}, channel_)));
    device_->keepPendingMs = GetParam().announcedMs;
    const size_t readsBefore = count(0x0080);
    uint32_t value = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::Timeout);
    const auto waited = steady_clock::now() - start;
    // Loose for a loaded machine; a missing factor would wait 30 s, a bound at the first answer 0.5 s.
    EXPECT_GE(waited, GetParam().bound * 5 / 6);
    EXPECT_LT(waited, GetParam().bound * 2);
    EXPECT_EQ(count(0x0080) - readsBefore, 1u) << "a command the device is working on is not sent again";
}

INSTANTIATE_TEST_SUITE_P(Bounds, KeptPendingAck,
                         testing::Values(KeptPendingCase{"announced_300_ms", 300, milliseconds(3000)},
                                         KeptPendingCase{"announced_below_the_try_time", 50,
                                                         milliseconds(2000)}),
                         [](const auto& c) { return std::string(c.param.name); });

// Eight READMEM pieces, each stretched by PENDING_ACK to its own bound of 600 ms, would take 4.8 s; the
// read as a whole ends by its floor plus its share per piece.
TEST_F(ControlChannelTest, LongReadEndsByItsOverallDeadline) {
    ControlChannel::Timing timing;
    timing.timeout = milliseconds(60);
    timing.readFloor = milliseconds(200);
    timing.readPerPiece = milliseconds(10);
    ASSERT_TRUE(ok(ControlChannel::open(0x7F000001, {device_->address(), 3956}, timing, channel_)));
    device_->alwaysPendingMs = 40;
    std::vector<uint8_t> out(8 * 512);
    size_t done = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(channel_->read(0x3000, out, done), Status::Timeout);
    EXPECT_LT(steady_clock::now() - start, milliseconds(200 + 8 * 10 + 250));
    EXPECT_EQ(done, 0u);
}

TEST_F(ControlChannelTest, LostChannelFailsAtOnceWithoutSending) {
    channel_->markLost(Status::AccessDenied);
    uint32_t value = 0;
    std::vector<uint8_t> out(2048);
    size_t done = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(channel_->readRegister(0x0904, value), Status::AccessDenied);
    EXPECT_EQ(channel_->writeRegister(0x1004, 1), Status::AccessDenied);
    EXPECT_EQ(channel_->read(0x3000, out, done), Status::AccessDenied);
    EXPECT_LT(steady_clock::now() - start, milliseconds(20));
    EXPECT_TRUE(device_->commands().empty());
}

TEST_F(ControlChannelTest, MalformedAndForeignRepliesAreIgnoredAndCounted) {
    device_->garbageFirst = 2;
    device_->setRegister(0x2000, 99);
    uint32_t value = 0;
    ASSERT_EQ(channel_->readRegister(0x2000, value), Status::Success);
    EXPECT_EQ(value, 99u);
    // The count is exact, so the genuine answer must not be included in it.
    EXPECT_EQ(channel_->ignoredReplies(), 4u);
}

TEST_F(ControlChannelTest, DeviceStatusBecomesAccessDenied) {
    device_->deniedAddress = 0x0A00;
    EXPECT_EQ(channel_->writeRegister(0x0A00, 2), Status::AccessDenied);
}

// 1201 bytes in pieces of at most 512 need at least three messages. The read starts 3 bytes into
// the pattern, so the result must be shifted by exactly that much, without the bytes in front of
// it.
TEST_F(ControlChannelTest, UnalignedReadUsesReadMemInPiecesAndReturnsExactBytes) {
    std::vector<uint8_t> pattern(1500);
    std::iota(pattern.begin(), pattern.end(), uint8_t{0});
    device_->setMemory(0x3000, pattern);
    std::vector<uint8_t> out(1201);
    size_t done = 0;
    ASSERT_EQ(channel_->read(0x3003, out, done), Status::Success);
    EXPECT_EQ(done, out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), pattern.begin() + 3));
    EXPECT_EQ(count(0x0080), 0u);
    EXPECT_GE(count(0x0084), 3u);
    EXPECT_LE(device_->largestChunk(), 512u);
}

TEST_F(ControlChannelTest, AlignedFourByteReadUsesReadReg) {
    device_->setRegister(0x0934, 0x12345678);
    std::array<uint8_t, 4> out{};
    size_t done = 0;
    ASSERT_EQ(channel_->read(0x0934, out, done), Status::Success);
    // The bytes come out in the device's big-endian order, most significant first, whatever the
    // host's own order is.
    EXPECT_EQ(out, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(count(0x0080), 1u);
    EXPECT_EQ(count(0x0084), 0u);
}

struct WriteCase {
    const char* name;
    uint32_t capabilities;
    uint16_t expectedCommand;
    size_t expectedMessages;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from the fixture.
class ControlChannelWrite : public ControlChannelTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ControlChannelWrite, BlockWriteHonoursCapabilities) {
    channel_->setCapabilities(GetParam().capabilities);
    std::vector<uint8_t> data(1024);
    std::iota(data.begin(), data.end(), uint8_t{7});
    size_t done = 0;
    ASSERT_EQ(channel_->write(0x4000, data, done), Status::Success);
    EXPECT_EQ(done, data.size());
    // Whichever command carried the data, the device must end up with the same bytes.
    EXPECT_EQ(device_->memory(0x4000, data.size()), data);
    EXPECT_EQ(count(GetParam().expectedCommand), GetParam().expectedMessages);
}

// 1024 bytes are 256 registers. Without capabilities each one takes its own message, concatenation
// brings this down to 4 messages, and WRITEMEM needs only 2.
INSTANTIATE_TEST_SUITE_P(Capabilities, ControlChannelWrite,
                         testing::Values(WriteCase{"writemem", bootstrap::kCapWriteMem, 0x0086, 2},
                                         WriteCase{"writereg_one_per_message", 0, 0x0082, 256},
                                         WriteCase{"writereg_concatenated", bootstrap::kCapConcatenation,
                                                   0x0082, 4}),
                         [](const auto& c) { return std::string(c.param.name); });

// Three bytes at 0x5002 fill the last two bytes of one register and the first byte of the next.
// The other five bytes must keep their old values, and done counts the caller's 3 bytes, not the 8
// in both registers.
TEST_F(ControlChannelTest, UnalignedWritePatchesTheCoveringRegisters) {
    device_->setRegister(0x5000, 0x11223344);
    device_->setRegister(0x5004, 0x55667788);
    const std::vector<uint8_t> data{0xAA, 0xBB, 0xCC};
    size_t done = 0;
    ASSERT_EQ(channel_->write(0x5002, data, done), Status::Success);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(device_->reg(0x5000), 0x1122AABBu);
    EXPECT_EQ(device_->reg(0x5004), 0xCC667788u);
}

TEST_F(ControlChannelTest, AddressBeyondThirtyTwoBitsIsInvalid) {
    std::array<uint8_t, 4> out{};
    size_t done = 0;
    EXPECT_EQ(channel_->read(0x100000000ull, out, done), Status::InvalidAddress);
    // The start still fits into 32 bits, but four bytes from 0xFFFFFFFE run past the end, so the
    // whole range has to be checked.
    EXPECT_EQ(channel_->read(0xFFFFFFFEull, out, done), Status::InvalidAddress);
}

} // namespace
} // namespace corvan
