// GVSP over loopback: every pixel format verified byte by byte, block ids, resend of dropped packets,
// extended ids, frame counts, triggers and test packets.
#include "support/camera_fixture.h"
#include "support/gvcp_client.h"
#include "support/gvsp_receiver.h"

#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <gtest/gtest.h>

namespace camsim {
inline void PrintTo(const PixelFormatName& format, std::ostream* out) {
    *out << format.name;
}
} // namespace camsim

namespace camsim::test {
namespace {

using namespace std::chrono_literals;
using F = Simulator::FeatureAddresses;

constexpr uint32_t kScp = 0x0D00, kScps = 0x0D04, kScda = 0x0D18;

class StreamFixture {
public:
    explicit StreamFixture(CameraOptions o, uint32_t packetSize = 1500, bool extended = false)
        : camera(startCamera(std::move(o))), client(camera.address), packetSize_(packetSize),
          extended_(extended) {
        if (!client.takeControl())
            throw std::runtime_error("no control");
        if (extended)
            write(0x0960, 0x40000000);
        write(kScps, packetSize);
        write(kScda, ipv4("127.0.0.1"));
        write(kScp, receiver.port());
    }
    void write(uint32_t address, uint32_t value) {
        if (GvcpClient::status(client.writeReg(address, value)) != 0) {
            throw std::runtime_error("write failed at " + std::to_string(address));
        }
    }
    size_t perPacket() const { return packetSize_ - 28 - (extended_ ? 20 : 8); }
    size_t payload() { return client.readValue(F::kPayloadSize); }
    std::optional<ReceivedFrame> frame(std::chrono::milliseconds timeout = 2000ms) {
        return receiver.nextFrame(timeout, payload_ ? payload_ : (payload_ = payload()), perPacket());
    }
    void resendMissing(const ReceivedFrame& f) {
        for (const uint32_t id : f.missing) {
            Bytes p;
            putBe16(p, 0);
            if (extended_) {
                putBe16(p, 0);
                putBe32(p, id);
                putBe32(p, id);
                putBe32(p, static_cast<uint32_t>(f.blockId >> 32));
                putBe32(p, static_cast<uint32_t>(f.blockId));
            } else {
                putBe16(p, static_cast<uint16_t>(f.blockId));
                putBe32(p, id);
                putBe32(p, id);
            }
            Bytes d{0x42, static_cast<uint8_t>(extended_ ? 0x10 : 0x00), 0x00, 0x40};
            putBe16(d, static_cast<uint16_t>(p.size()));
            putBe16(d, 0x0101);
            d.insert(d.end(), p.begin(), p.end());
            client.socket().send({ipv4(camera.address), 3956}, d);
        }
    }

    RunningCamera camera;
    GvcpClient client;
    GvspReceiver receiver;

private:
    uint32_t packetSize_;
    bool extended_;
    size_t payload_{0};
};

CameraOptions mono8(uint32_t width, uint32_t height, double fps) {
    CameraOptions o;
    o.width = width;
    o.height = height;
    o.pixelFormat = "Mono8";
    o.fps = fps;
    return o;
}

FrameGeometry geometryOf(const ReceivedFrame& f) {
    return {f.pixelFormat, f.width, f.height, f.offsetX, f.offsetY, TestPattern::Off};
}

class EveryFormat : public ::testing::TestWithParam<PixelFormatName> {};

TEST_P(EveryFormat, FullFrameArrivesAndMatchesThePattern) {
    CameraOptions o;
    o.width = 96;
    o.height = 20;
    o.pixelFormat = std::string(GetParam().name);
    StreamFixture s(o);
    s.write(F::kAcquisitionStart, 1);
    auto f = s.frame();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->complete()) << f->missing.size() << " packets missing";
    EXPECT_EQ(f->payloadType, 0x0001);
    EXPECT_EQ(f->pixelFormat, GetParam().code);
    EXPECT_EQ(f->width, 96u);
    EXPECT_EQ(f->height, 20u);
    EXPECT_EQ(f->trailerHeight, 20u);
    EXPECT_EQ(findPatternMismatch(geometryOf(*f), f->blockId, f->data), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(kPixelFormats),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Stream, BlocksCountUpAndFollowTheRegion) {
    CameraOptions o = mono8(640, 480, 100);
    StreamFixture s(o, 8192);
    s.write(F::kWidth, 320);
    s.write(F::kHeight, 100);
    s.write(F::kOffsetX, 64);
    s.write(F::kOffsetY, 10);
    s.write(F::kAcquisitionStart, 1);
    auto first = s.frame();
    auto second = s.frame();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->blockId, 1u);
    EXPECT_EQ(second->blockId, 2u);
    EXPECT_EQ(second->offsetX, 64u);
    EXPECT_GT(second->timestamp, first->timestamp);
    ASSERT_TRUE(second->complete());
    EXPECT_EQ(findPatternMismatch(geometryOf(*second), second->blockId, second->data), std::nullopt);
    s.write(F::kAcquisitionStop, 1);
}

TEST(Stream, DroppedPacketsAreResentOnRequest) {
    CameraOptions o = mono8(320, 240, 5);
    o.packetLossPermille = 300;
    o.seed = 7;
    StreamFixture s(o);
    s.write(F::kAcquisitionStart, 1);
    std::optional<ReceivedFrame> f;
    for (int i = 0; i < 5 && (!f || f->complete()); ++i) {
        f = s.frame();
    }
    ASSERT_TRUE(f);
    ASSERT_FALSE(f->missing.empty());
    s.resendMissing(*f);
    s.receiver.complete(*f, 2000ms, s.perPacket());
    EXPECT_TRUE(f->complete()) << f->missing.size() << " still missing";
    EXPECT_EQ(findPatternMismatch({pfnc::Mono8, 320, 240}, f->blockId, f->data), std::nullopt);
    EXPECT_GT(s.camera.simulator->streamCounters(0).resentPackets, 0u);
    EXPECT_GT(s.camera.simulator->streamCounters(0).droppedPackets, 0u);
}

TEST(Stream, ResendOfAnUnknownBlockIsAnsweredUnavailable) {
    CameraOptions o = mono8(64, 16, 2);
    StreamFixture s(o);
    s.write(F::kAcquisitionStart, 1);
    ASSERT_TRUE(s.frame());
    ReceivedFrame ghost;
    ghost.blockId = 4000;
    ghost.payloadPackets = 1;
    ghost.missing = {1};
    s.resendMissing(ghost);
    const auto statuses = s.receiver.complete(ghost, 1000ms, s.perPacket());
    EXPECT_TRUE(statuses.contains(0x800C));
}

TEST(Stream, ExtendedIdsCarry64BitBlocksAndResend) {
    CameraOptions o = mono8(256, 64, 5);
    o.packetLossPermille = 200;
    o.seed = 11;
    StreamFixture s(o, 1500, true);
    s.write(F::kAcquisitionStart, 1);
    auto f = s.frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->blockId, 1u);
    s.resendMissing(*f);
    s.receiver.complete(*f, 2000ms, s.perPacket());
    EXPECT_TRUE(f->complete());
    EXPECT_EQ(findPatternMismatch({pfnc::Mono8, 256, 64}, f->blockId, f->data), std::nullopt);
}

TEST(Stream, FaultsAreTheSameForTheSameSeed) {
    std::vector<std::set<uint32_t>> missing;
    for (int run = 0; run < 2; ++run) {
        CameraOptions o = mono8(320, 64, 5);
        o.packetLossPermille = 250;
        o.duplicatePermille = 100;
        o.reorderPermille = 100;
        o.seed = 99;
        StreamFixture s(o);
        s.write(F::kAcquisitionStart, 1);
        auto f = s.frame();
        ASSERT_TRUE(f);
        missing.push_back(f->missing);
    }
    EXPECT_FALSE(missing[0].empty());
    EXPECT_EQ(missing[0], missing[1]);
}

TEST(Stream, MultiFrameEndsAfterItsCount) {
    CameraOptions o = mono8(64, 16, 200);
    StreamFixture s(o);
    s.write(F::kAcquisitionMode, 2);
    s.write(F::kAcquisitionFrameCount, 3);
    s.write(F::kAcquisitionStart, 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.frame()) << i;
    }
    EXPECT_FALSE(s.frame(300ms));
    EXPECT_EQ(s.camera.simulator->streamCounters(0).blocks, 3u);
}

TEST(Stream, SoftwareTriggerSendsOneFramePerTrigger) {
    CameraOptions o = mono8(64, 16, 200);
    StreamFixture s(o);
    s.write(0x10000304, 1); // TriggerMode[FrameStart] = On
    s.write(F::kAcquisitionStart, 1);
    EXPECT_FALSE(s.frame(200ms));
    s.write(0x10000324, 1); // TriggerSoftware[FrameStart]
    EXPECT_TRUE(s.frame(2000ms));
    EXPECT_FALSE(s.frame(200ms));
}

TEST(Stream, PacketSizeSetsThePayloadOfEachPacket) {
    CameraOptions o = mono8(128, 16, 30);
    StreamFixture s(o, 576);
    s.write(F::kAcquisitionStart, 1);
    std::optional<GvspPacket> payload;
    for (int i = 0; i < 20 && !payload; ++i) {
        auto p = s.receiver.nextPacket(1000ms);
        if (p && p->format == 3 && p->packetId == 1)
            payload = p;
    }
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->body.size(), 576u - 28u - 8u);
}

TEST(Stream, PacketDelaySpacesThePackets) {
    // 128x64 Mono8 in 576-byte packets: 16 payload packets, 18 in all, 0.5 ms apart at least.
    CameraOptions o = mono8(128, 64, 2);
    StreamFixture s(o, 576);
    s.write(0x0D08, 500000);
    s.write(F::kAcquisitionStart, 1);
    std::optional<std::chrono::nanoseconds> leader;
    for (int i = 0; i < 40; ++i) {
        const auto p = s.receiver.nextPacket(2000ms);
        ASSERT_TRUE(p);
        if (p->format == 1) {
            leader = s.receiver.socket().lastArrival();
        } else if (p->format == 2 && leader) {
            EXPECT_GE(s.receiver.socket().lastArrival() - *leader, 17 * 500us * 9 / 10);
            return;
        }
    }
    FAIL() << "no whole frame";
}

TEST(Stream, AHugePacketDelayDoesNotHoldTheStop) {
    // The largest delay a peer may set: 4.3 s between packets, minutes for a frame.
    CameraOptions o = mono8(128, 64, 2);
    StreamFixture s(o, 576);
    s.write(0x0D08, 0xFFFFFFFF);
    s.write(F::kAcquisitionStart, 1);
    const auto first = s.receiver.nextPacket(2000ms);
    ASSERT_TRUE(first) << "the stream did not begin";
    const auto before = std::chrono::steady_clock::now();
    s.camera.simulator->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the stop waited for the packet delay";
    EXPECT_FALSE(s.camera.simulator->running());
}

TEST(Stream, TestPacketHasTheConfiguredSize) {
    CameraOptions o;
    StreamFixture s(o, 4000);
    s.write(kScps, 0x80000000u | 4000u);
    const auto p = s.receiver.nextPacket(1000ms);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->body.size() + 8, 4000u - 28u);
    EXPECT_EQ(s.client.readValue(kScps) & 0x80000000u, 0u); // the fire bit reads back clear
}

TEST(Stream, ReleasingControlStopsTheStream) {
    CameraOptions o = mono8(64, 16, 100);
    StreamFixture s(o);
    s.write(F::kAcquisitionStart, 1);
    ASSERT_TRUE(s.frame());
    s.write(0x0A00, 0);
    // Drain what was on its way; a stream that goes on is a failure, not an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (s.receiver.nextPacket(100ms)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the stream still runs 2 s after the release";
    }
    EXPECT_FALSE(s.receiver.nextPacket(300ms));
    EXPECT_EQ(s.client.readValue(kScp), 0u);
}

} // namespace
} // namespace camsim::test
