// Register and memory access over loopback: bootstrap values, several registers per command, the
// description read in protocol-sized pieces, refused writes and PENDING_ACK.
#include "support/camera_fixture.h"
#include "support/gvcp_client.h"

#include <camsim/simulator.h>
#include <gtest/gtest.h>

namespace camsim::test {
namespace {

using namespace std::chrono_literals;
using F = Simulator::FeatureAddresses;

class RegistersTest : public ::testing::Test {
protected:
    void SetUp() override {
        CameraOptions o;
        o.width = 640;
        o.height = 480;
        o.streams = 2;
        camera = startCamera(o);
        client = std::make_unique<GvcpClient>(camera.address);
    }
    RunningCamera camera;
    std::unique_ptr<GvcpClient> client;
};

TEST_F(RegistersTest, BootstrapRegistersDescribeTheCamera) {
    EXPECT_EQ(client->readValue(0x0000), 0x00020000u);
    EXPECT_EQ(client->readValue(0x0024), ipv4(camera.address));
    EXPECT_EQ(client->readValue(0x0904), 2u);
    const uint32_t high = client->readValue(0x0008), low = client->readValue(0x000C);
    char mac[13];
    std::snprintf(mac, sizeof mac, "%04X%08X", high, low);
    EXPECT_EQ(mac, camera.simulator->camera(0).mac);
    // The serial number as the application reads it: four 4-byte reads from 0xD8.
    std::string serial;
    for (uint32_t a = 0xD8; a < 0xE8; a += 4) {
        const uint32_t w = client->readValue(a);
        for (int s = 24; s >= 0; s -= 8) {
            if (((w >> s) & 0xFF) != 0)
                serial.push_back(static_cast<char>((w >> s) & 0xFF));
        }
    }
    EXPECT_EQ(serial, camera.simulator->camera(0).serial);
}

// The link speed register tells a client what the stream is paced to.
class LinkSpeedRegister : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(LinkSpeedRegister, ReportsThePacedSpeed) {
    CameraOptions o;
    o.linkSpeedMbit = GetParam().first;
    const RunningCamera camera = startCamera(o);
    GvcpClient client(camera.address);
    EXPECT_EQ(client.readValue(0x0670), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LinkSpeedRegister,
                         ::testing::Values(std::pair<uint32_t, uint32_t>{1000, 1000},
                                           std::pair<uint32_t, uint32_t>{2500, 2500},
                                           std::pair<uint32_t, uint32_t>{0, 10000}));

TEST_F(RegistersTest, SeveralRegistersInOneCommand) {
    Bytes p;
    for (const uint32_t a : {0x0000u, 0x0904u, F::kWidth})
        putBe32(p, a);
    const auto ack = client->command(0x0080, p);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->status, 0);
    EXPECT_EQ(ack->code, 0x0081);
    ASSERT_EQ(ack->payload.size(), 12u);
    EXPECT_EQ(be32(ack->payload, 4), 2u);
    EXPECT_EQ(be32(ack->payload, 8), 640u);
}

TEST_F(RegistersTest, DescriptionReadsBackInProtocolSizedPieces) {
    const auto urlAck = client->readMem(0x0200, 128);
    ASSERT_TRUE(urlAck);
    ASSERT_EQ(urlAck->status, 0);
    const std::string url(urlAck->payload.begin() + 4, urlAck->payload.end());
    ASSERT_EQ(url.rfind("Local:camsim.xml;", 0), 0u) << url;
    const size_t first = url.find(';'), second = url.find(';', first + 1);
    const uint32_t address =
        static_cast<uint32_t>(std::stoul(url.substr(first + 1, second - first - 1), nullptr, 16));
    const size_t length = std::stoul(url.substr(second + 1), nullptr, 16);
    std::string text;
    const size_t rounded = (length + 3) & ~size_t{3};
    for (size_t at = 0; at < rounded; at += 536) {
        const auto piece = client->readMem(static_cast<uint32_t>(address + at),
                                           static_cast<uint16_t>(std::min<size_t>(536, rounded - at)));
        ASSERT_TRUE(piece);
        ASSERT_EQ(piece->status, 0) << at;
        text.append(piece->payload.begin() + 4, piece->payload.end());
    }
    text.resize(length);
    EXPECT_EQ(text, camera.simulator->description(0));
    // One word past the rounded length is outside the description.
    EXPECT_EQ(GvcpClient::status(client->readMem(static_cast<uint32_t>(address + rounded), 4)), 0x8003);
}

TEST_F(RegistersTest, UserNameWrittenWithWriteMemShowsInDiscovery) {
    ASSERT_TRUE(client->takeControl());
    Bytes name{'a', 'b', 'c'};
    name.resize(16, 0);
    ASSERT_EQ(GvcpClient::status(client->writeMem(0x00E8, name)), 0);
    const auto reply = client->command(0x0002, {}, 0x11);
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::string(reply->payload.begin() + 232, reply->payload.begin() + 235), "abc");
    EXPECT_EQ(reply->payload[235], 0);
}

TEST_F(RegistersTest, WidthIsRefusedWhileLockedAndAcceptedAfterwards) {
    ASSERT_TRUE(client->takeControl());
    ASSERT_EQ(GvcpClient::status(client->writeReg(F::kTLParamsLocked, 1)), 0);
    EXPECT_EQ(GvcpClient::status(client->writeReg(F::kWidth, 320)), 0x8004);
    ASSERT_EQ(GvcpClient::status(client->writeReg(F::kTLParamsLocked, 0)), 0);
    EXPECT_EQ(GvcpClient::status(client->writeReg(F::kWidth, 320)), 0);
    EXPECT_EQ(GvcpClient::status(client->writeReg(F::kWidth, 642)), 0x8002);
    EXPECT_EQ(client->readValue(F::kPayloadSize), 320u * 480u * 8u / 8u);
}

TEST_F(RegistersTest, SlowCommandIsAnnouncedWithPendingAck) {
    ASSERT_TRUE(client->takeControl());
    ASSERT_EQ(GvcpClient::status(client->writeReg(0x0954, 0x2)), 0);
    ASSERT_EQ(GvcpClient::status(client->writeReg(0x10000338, 1)), 0); // UserSetSelector = UserSet1
    const auto start = std::chrono::steady_clock::now();
    const auto ack = client->command(
        0x0082,
        [] {
            Bytes p;
            putBe32(p, 0x10000404); // UserSetSave
            putBe32(p, 1);
            return p;
        }(),
        0x01, 3000ms);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->status, 0);
    EXPECT_EQ(client->pendingAcksSeen(), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
}

} // namespace
} // namespace camsim::test
