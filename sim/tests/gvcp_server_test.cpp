// The device side of GVCP without sockets: privilege, heartbeat, retries, PENDING_ACK, discovery targets,
// FORCEIP and the status of refused commands.
#include "device/gvcp_server.h"
#include "features/feature_registers.h"
#include "wire/bootstrap.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

using gvcp::Status;
using namespace std::chrono_literals;

constexpr uint32_t kCamera = 0x7F000005; // 127.0.0.5/8
const net::Endpoint kAppA{0x7F00000A, 5000};
const net::Endpoint kAppB{0x7F00000B, 6000};

std::vector<uint8_t> commandBytes(uint16_t code, std::vector<uint32_t> words, uint16_t id,
                                  uint8_t flags = 0x01) {
    std::vector<uint8_t> d{0x42,
                           flags,
                           static_cast<uint8_t>(code >> 8),
                           static_cast<uint8_t>(code),
                           static_cast<uint8_t>((words.size() * 4) >> 8),
                           static_cast<uint8_t>(words.size() * 4),
                           static_cast<uint8_t>(id >> 8),
                           static_cast<uint8_t>(id)};
    for (const uint32_t w : words) {
        for (int s = 24; s >= 0; s -= 8)
            d.push_back(static_cast<uint8_t>(w >> s));
    }
    return d;
}

Status statusOf(const GvcpResponse& r) {
    EXPECT_TRUE(r.reply.has_value());
    return r.reply ? static_cast<Status>((r.reply->bytes[0] << 8) | r.reply->bytes[1]) : Status::Error;
}

class GvcpServerTest : public ::testing::Test {
protected:
    DeviceModel model{DeviceIdentity{{0x02, 0x1C, 0x7F, 0, 0, 5}, "V", "M", "1", "", "S", ""},
                      NetworkSettings{kCamera, 0xFF000000, 0}, FeatureBank(640, 480, pfnc::Mono8, 30, 1), 1,
                      3000};
    GvcpServer server{model, NetworkSettings{kCamera, 0xFF000000, 0}};
    GvcpServer::Clock::time_point now{GvcpServer::Clock::now()};
    uint16_t id{1};

    GvcpResponse send(const net::Endpoint& from, uint16_t code, std::vector<uint32_t> words,
                      uint8_t flags = 0x01) {
        return server.handle(commandBytes(code, std::move(words), id++, flags), from, now);
    }
    Status write(const net::Endpoint& from, uint32_t address, uint32_t value) {
        return statusOf(send(from, gvcp::command::WriteReg, {address, value}));
    }
    Status read(const net::Endpoint& from, uint32_t address) {
        return statusOf(send(from, gvcp::command::ReadReg, {address}));
    }
};

struct PrivilegeCase {
    const char* name;
    uint32_t heldByA; // 0: nobody, 1: exclusive, 2: control
    bool fromA;
    bool isWrite;
    uint32_t address;
    uint32_t value;
    Status expected;
};

class Privilege : public GvcpServerTest, public ::testing::WithParamInterface<PrivilegeCase> {};

TEST_P(Privilege, DecidesWhoMayReadAndWrite) {
    const PrivilegeCase& c = GetParam();
    if (c.heldByA != 0) {
        ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, c.heldByA), Status::Success);
    }
    const net::Endpoint& from = c.fromA ? kAppA : kAppB;
    EXPECT_EQ(c.isWrite ? write(from, c.address, c.value) : read(from, c.address), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Privilege,
    ::testing::Values(
        PrivilegeCase{"AnyoneReadsAFreeDevice", 0, false, false, features::Width, 0, Status::Success},
        PrivilegeCase{"NobodyWritesWithoutPrivilege", 0, false, true, features::Width, 320,
                      Status::AccessDenied},
        PrivilegeCase{"HolderWrites", 2, true, true, features::Width, 320, Status::Success},
        PrivilegeCase{"MonitorReadsUnderControl", 2, false, false, features::Width, 0, Status::Success},
        PrivilegeCase{"MonitorReadsThePrivilege", 2, false, false, wire::bootstrap::kControlChannelPrivilege,
                      0, Status::Success},
        PrivilegeCase{"OtherWriteUnderControl", 2, false, true, features::Width, 320, Status::AccessDenied},
        PrivilegeCase{"OtherTakesHeldControl", 2, false, true, wire::bootstrap::kControlChannelPrivilege, 2,
                      Status::AccessDenied},
        PrivilegeCase{"OtherReleasesHeldControl", 2, false, true, wire::bootstrap::kControlChannelPrivilege,
                      0, Status::AccessDenied},
        PrivilegeCase{"ExclusiveShutsOutReaders", 1, false, false, features::Width, 0, Status::AccessDenied},
        PrivilegeCase{"HolderReleases", 1, true, true, wire::bootstrap::kControlChannelPrivilege, 0,
                      Status::Success},
        PrivilegeCase{"HolderReassertsControl", 2, true, true, wire::bootstrap::kControlChannelPrivilege, 2,
                      Status::Success}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(GvcpServerTest, ThePrivilegeRegisterShowsTheHoldersAccess) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 1), Status::Success);
    const auto r =
        send(kAppA, gvcp::command::ReadReg,
             {wire::bootstrap::kControlChannelPrivilege, wire::bootstrap::kPrimaryApplicationPort});
    ASSERT_TRUE(r.reply);
    EXPECT_EQ(r.reply->bytes[11], 1);                                // exclusive
    EXPECT_EQ((r.reply->bytes[14] << 8) | r.reply->bytes[15], 5000); // primary application port
}

TEST_F(GvcpServerTest, SilentHolderLosesPrivilegeAndItsStream) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kStreamChannelBase, 40000), Status::Success);
    ASSERT_EQ(write(kAppA, features::AcquisitionStart, 1), Status::Success);
    now += 2000ms;
    EXPECT_EQ(read(kAppA, wire::bootstrap::kVersion), Status::Success); // any command is a heartbeat
    now += 2000ms;
    EXPECT_FALSE(server.expireHeartbeat(now));
    now += 1100ms;
    EXPECT_TRUE(server.expireHeartbeat(now));
    EXPECT_EQ(model.privilege().value(), 0u);
    EXPECT_FALSE(model.features().acquiring());
    EXPECT_EQ(model.channel(0).hostPort, 0u);
    EXPECT_EQ(write(kAppB, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
}

TEST_F(GvcpServerTest, DisabledHeartbeatNeverExpires) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kGvcpConfiguration, wire::bootstrap::kConfigHeartbeatDisable),
              Status::Success);
    now += 60s;
    EXPECT_FALSE(server.expireHeartbeat(now));
    EXPECT_EQ(model.privilege().value(), 2u);
}

TEST_F(GvcpServerTest, HeartbeatTimeoutHasAFloor) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kHeartbeatTimeout, 10), Status::Success);
    uint32_t value = 0;
    ASSERT_EQ(model.readRegister(wire::bootstrap::kHeartbeatTimeout, value), Status::Success);
    EXPECT_EQ(value, DeviceModel::kMinHeartbeatMs);
}

// Whatever timeout a client asks for, the camera keeps one between its floor and its ceiling, and a holder
// that falls silent loses control once that time is up: a client that asked for 37 days and vanished
// shuts the others out for ten minutes at most.
struct HeartbeatCase {
    const char* name;
    uint32_t written;
    uint32_t keptMs;
};
void PrintTo(const HeartbeatCase& c, std::ostream* out) {
    *out << c.name;
}

class HeartbeatTimeoutBounds : public GvcpServerTest, public ::testing::WithParamInterface<HeartbeatCase> {};

TEST_P(HeartbeatTimeoutBounds, SilentHolderExpiresAfterTheKeptTimeout) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kHeartbeatTimeout, GetParam().written), Status::Success);
    uint32_t value = 0;
    ASSERT_EQ(model.readRegister(wire::bootstrap::kHeartbeatTimeout, value), Status::Success);
    EXPECT_EQ(value, GetParam().keptMs);
    const std::chrono::milliseconds kept{GetParam().keptMs};
    now += kept - 100ms;
    EXPECT_FALSE(server.expireHeartbeat(now));
    now += 200ms;
    EXPECT_TRUE(server.expireHeartbeat(now));
    EXPECT_EQ(write(kAppB, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
}

INSTANTIATE_TEST_SUITE_P(Table, HeartbeatTimeoutBounds,
                         ::testing::Values(HeartbeatCase{"BelowTheFloor", 10, 500},
                                           HeartbeatCase{"InRange", 5000, 5000},
                                           HeartbeatCase{"AtTheCeiling", 600000, 600000},
                                           HeartbeatCase{"JustAboveTheCeiling", 600001, 600000},
                                           HeartbeatCase{"ThirtySevenDays", 0xC0000000, 600000},
                                           HeartbeatCase{"AllBitsSet", 0xFFFFFFFF, 600000}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(GvcpServerTest, RetriedCommandIsAnsweredAgainNotRepeated) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    const auto command = commandBytes(gvcp::command::WriteReg, {features::Width, 320}, 77);
    const auto first = server.handle(command, kAppA, now);
    ASSERT_EQ(statusOf(first), Status::Success);
    ASSERT_EQ(model.writeRegister(features::Width, 400).status, Status::Success);
    const auto again = server.handle(command, kAppA, now);
    ASSERT_TRUE(again.reply);
    EXPECT_EQ(again.reply->bytes, first.reply->bytes);
    uint32_t width = 0;
    ASSERT_EQ(model.readRegister(features::Width, width), Status::Success);
    EXPECT_EQ(width, 400u);
    // The same id from another application is a new command.
    EXPECT_EQ(statusOf(server.handle(command, kAppB, now)), Status::AccessDenied);
}

TEST_F(GvcpServerTest, RetryWithoutAcknowledgeFlagGetsNoAcknowledge) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(statusOf(server.handle(commandBytes(gvcp::command::WriteReg, {features::Width, 320}, 78), kAppA,
                                     now)),
              Status::Success);
    const auto silent =
        server.handle(commandBytes(gvcp::command::WriteReg, {features::Width, 320}, 78, 0x00), kAppA, now);
    EXPECT_FALSE(silent.reply);
    EXPECT_FALSE(silent.pending);
}

TEST_F(GvcpServerTest, SlowCommandSendsPendingAckWhenEnabled) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(write(kAppA, features::UserSetSelector, 1), Status::Success);
    auto quiet = send(kAppA, gvcp::command::WriteReg, {features::UserSetSave, 1});
    EXPECT_FALSE(quiet.pending);
    EXPECT_EQ(quiet.work.count(), features::kUserSetSaveMs);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kGvcpConfiguration, wire::bootstrap::kConfigPendingAckEnable),
              Status::Success);
    auto slow = send(kAppA, gvcp::command::WriteReg, {features::UserSetSave, 1});
    ASSERT_TRUE(slow.pending);
    const auto& p = slow.pending->bytes;
    EXPECT_EQ((p[2] << 8) | p[3], gvcp::command::PendingAck);
    EXPECT_EQ(p[6], slow.reply->bytes[6]);
    EXPECT_EQ(p[7], slow.reply->bytes[7]);
    EXPECT_EQ((p[10] << 8) | p[11], static_cast<int>(features::kUserSetSaveMs));
    EXPECT_EQ(statusOf(slow), Status::Success);
}

struct DiscoveryTarget {
    const char* name;
    uint32_t source;
    uint8_t flags;
    uint32_t expectedTarget;
};

class DiscoveryReply : public GvcpServerTest, public ::testing::WithParamInterface<DiscoveryTarget> {};

TEST_P(DiscoveryReply, GoesBackOrByBroadcast) {
    const auto r = server.handle(commandBytes(gvcp::command::Discovery, {}, 9, GetParam().flags),
                                 {GetParam().source, 3956}, now);
    ASSERT_TRUE(r.reply);
    EXPECT_EQ(r.reply->to.address, GetParam().expectedTarget);
    EXPECT_EQ(r.reply->to.port, 3956);
    EXPECT_EQ(r.reply->bytes.size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, DiscoveryReply,
    ::testing::Values(DiscoveryTarget{"SameSubnet", 0x7F000009, 0x11, 0x7F000009},
                      DiscoveryTarget{"OtherSubnetMayBroadcast", 0xA9FE0001, 0x11, 0xFFFFFFFF},
                      DiscoveryTarget{"OtherSubnetNoBroadcastFlag", 0xA9FE0001, 0x01, 0xA9FE0001}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(GvcpServerTest, ForceIpMovesOnlyTheCameraWithThatMac) {
    std::vector<uint32_t> payload(14, 0);
    payload[0] = 0x0000021C; // MAC 02:1C:7F:00:00:05 at payload offset 2
    payload[1] = 0x7F000005;
    payload[5] = 0xA9FE0A0B; // new address
    payload[9] = 0xFFFF0000;
    auto r = send(kAppA, gvcp::command::ForceIp, payload, 0x11);
    ASSERT_TRUE(r.moveTo);
    EXPECT_EQ(r.moveTo->address, 0xA9FE0A0Bu);
    EXPECT_EQ(r.moveTo->mask, 0xFFFF0000u);
    ASSERT_TRUE(r.reply);
    EXPECT_EQ(r.reply->to.address, 0xFFFFFFFFu); // the sender is outside the new subnet
    payload[1] = 0x7F000006;
    r = send(kAppA, gvcp::command::ForceIp, payload, 0x11);
    EXPECT_FALSE(r.moveTo);
    EXPECT_FALSE(r.reply);
}

TEST_F(GvcpServerTest, ForceIpToZeroRestartsIntoThePersistentAddress) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kNicConfiguration, 4 + 1), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kPersistentIp, 0x7F000063), Status::Success);
    ASSERT_EQ(write(kAppA, wire::bootstrap::kPersistentSubnet, 0xFF000000), Status::Success);
    std::vector<uint32_t> payload(14, 0);
    payload[0] = 0x0000021C;
    payload[1] = 0x7F000005;
    const auto r = send(kAppA, gvcp::command::ForceIp, payload, 0x11);
    ASSERT_TRUE(r.moveTo);
    EXPECT_EQ(r.moveTo->address, 0x7F000063u);
    EXPECT_FALSE(r.reply); // silent until the new configuration is up
}

struct BadCommand {
    const char* name;
    uint16_t code;
    std::vector<uint32_t> words;
    Status expected;
};

class BadCommands : public GvcpServerTest, public ::testing::WithParamInterface<BadCommand> {};

TEST_P(BadCommands, GetTheStandardStatus) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    EXPECT_EQ(statusOf(send(kAppA, GetParam().code, GetParam().words)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommands,
    ::testing::Values(
        BadCommand{"UnalignedRegister", gvcp::command::ReadReg, {0x0002}, Status::BadAlignment},
        BadCommand{"MissingRegister", gvcp::command::ReadReg, {0x0B00}, Status::InvalidAddress},
        BadCommand{"WriteOnlyRead",
                   gvcp::command::ReadReg,
                   {wire::bootstrap::kTimestampControl},
                   Status::AccessDenied},
        BadCommand{
            "ReadOnlyWrite", gvcp::command::WriteReg, {wire::bootstrap::kVersion, 1}, Status::WriteProtect},
        BadCommand{"NoRegisters", gvcp::command::ReadReg, {}, Status::InvalidParameter},
        BadCommand{"UnalignedMemoryCount", gvcp::command::ReadMem, {0x0048, 6}, Status::BadAlignment},
        BadCommand{"OversizedMemoryRead", gvcp::command::ReadMem, {0x0048, 540}, Status::InvalidParameter},
        BadCommand{"UnknownCommand", 0x00F0, {}, Status::NotImplemented}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(GvcpServerTest, FailedReadCarriesTheValuesBeforeTheBadRegister) {
    const auto r = send(kAppA, gvcp::command::ReadReg, {wire::bootstrap::kVersion, 0x0B00});
    ASSERT_EQ(statusOf(r), Status::InvalidAddress);
    ASSERT_EQ(r.reply->bytes.size(), 12u);
    EXPECT_EQ(r.reply->bytes[9], 0x02); // version 2.0
}

TEST_F(GvcpServerTest, FailedWriteReportsTheIndexOfTheBadRegister) {
    ASSERT_EQ(write(kAppA, wire::bootstrap::kControlChannelPrivilege, 2), Status::Success);
    const auto r = send(kAppA, gvcp::command::WriteReg, {features::Width, 320, features::Height, 7});
    ASSERT_EQ(statusOf(r), Status::InvalidParameter);
    EXPECT_EQ(r.reply->bytes[11], 1);
    uint32_t width = 0;
    ASSERT_EQ(model.readRegister(features::Width, width), Status::Success);
    EXPECT_EQ(width, 320u);
}

} // namespace
} // namespace camsim
