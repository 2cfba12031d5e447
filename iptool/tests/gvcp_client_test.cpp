// The GVCP client on the wire: a recording peer on loopback sees the exact bytes, and answers at chosen
// waits.
#include "gvcp/discovery.h"
#include "gvcp/force_ip.h"
#include "gvcp/gvcp_command_channel.h"
#include "support/recording_peer.h"
#include "support/scripted_waiter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

namespace wendal {
namespace {

using test::RecordingPeer;
using test::ScriptedWaiter;
using Bytes = std::vector<std::uint8_t>;

class CommandChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peer_.ready()) {
            GTEST_SKIP() << "cannot bind a UDP socket on 127.4.0.0/16 loopback";
        }
    }

    // At wait `atWait`, answer every command that has arrived with `status` (and its own id unless `ackId`).
    void answerAt(int atWait, std::uint16_t status = 0, std::optional<std::uint16_t> ackId = {}) {
        waiter_.setAction([=, this](int wait) {
            if (wait != atWait) {
                return;
            }
            for (const auto& command : peer_.drain()) {
                peer_.sendTo(command.from,
                             test::writeAck(status, ackId.value_or(test::reqIdOf(command)), 0xBEEF));
            }
        });
    }

    RecordingPeer peer_;
    ScriptedWaiter waiter_;
    GvcpCommandChannel channel_{waiter_, peer_.port()};
    RequestIdCounter ids_;
};

TEST_F(CommandChannelTest, WriteRegSendsOneRegisterAndTakesTheMatchingAck) {
    answerAt(1);
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x064C, 0xA9FE0114, ids_), kSuccess);
    peer_.drain();
    ASSERT_EQ(peer_.all().size(), 1U);
    EXPECT_EQ(peer_.all()[0].bytes, (Bytes{0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x06,
                                           0x4C, 0xA9, 0xFE, 0x01, 0x14}));
    EXPECT_EQ(ids_.peek(), 2);
    EXPECT_NE(channel_.localEndpoint().port, 0) << "the local address is recorded after the send";
}

TEST_F(CommandChannelTest, WriteMemSendsTheNameAndPassesStatusAndPayloadThrough) {
    answerAt(1, kStatusAccessDenied);
    gvcp::UserNameBytes name{};
    name[0] = 'a';
    name[1] = 'b';
    name[2] = 'c';
    std::uint32_t payload = 0;
    EXPECT_EQ(channel_.WriteMem(peer_.ip(), name, ids_, &payload), kStatusAccessDenied);
    EXPECT_EQ(payload, 0xBEEFU);
    Bytes expected{0x42, 0x01, 0x00, 0x86, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE8, 'a', 'b', 'c'};
    expected.resize(28, 0);
    ASSERT_EQ(peer_.all().size(), 1U);
    EXPECT_EQ(peer_.all()[0].bytes, expected);
}

struct AckTimingCase {
    int answerAtWait; // 0: never
    ResultCode expected;
    int expectedWaits;
};

[[maybe_unused]] void PrintTo(const AckTimingCase& c, std::ostream* os) {
    *os << "ack at wait " << c.answerAtWait << " -> " << c.expected;
}

class AckTiming : public CommandChannelTest, public ::testing::WithParamInterface<AckTimingCase> {};

TEST_P(AckTiming, OnlyAnAckReadAfterAtMostThreeWaitsCounts) {
    answerAt(GetParam().answerAtWait);
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 2, ids_), GetParam().expected);
    EXPECT_EQ(waiter_.waits(), GetParam().expectedWaits);
}

INSTANTIATE_TEST_SUITE_P(Waits, AckTiming,
                         ::testing::Values(AckTimingCase{1, kSuccess, 1}, AckTimingCase{3, kSuccess, 3},
                                           AckTimingCase{4, ERR_NO_ANSWER, 4},
                                           AckTimingCase{100, ERR_NO_ANSWER, 100},
                                           AckTimingCase{0, ERR_NO_ANSWER, 101}));

TEST_F(CommandChannelTest, AckWithAnotherIdGivesAckIdError) {
    answerAt(1, 0, 0x4242);
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 2, ids_), ERR_ACK_ID);
}

TEST_F(CommandChannelTest, StaleAckOfAnUnansweredCommandSpoilsTheNextOne) {
    waiter_.setAction({});
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 2, ids_), ERR_NO_ANSWER);
    // The first command is answered only now; its ack waits in the socket for the next command.
    const auto first = peer_.drain();
    ASSERT_EQ(first.size(), 1U);
    peer_.sendTo(first[0].from, test::writeAck(0, test::reqIdOf(first[0])));
    waiter_.reset();
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 0, ids_), ERR_ACK_ID);
    EXPECT_EQ(waiter_.waits(), 0) << "the stale ack is read at once";
}

TEST_F(CommandChannelTest, AckFromAnotherSenderIsNeverTakenAsTheCamerasAnswer) {
    RecordingPeer intruder(2);
    ASSERT_TRUE(intruder.ready());
    waiter_.setAction([&](int wait) {
        if (wait == 1) {
            for (const auto& command : peer_.drain()) {
                intruder.sendTo(command.from, test::writeAck(0, test::reqIdOf(command)));
            }
        }
    });
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 2, ids_), ERR_NO_ANSWER);
}

TEST_F(CommandChannelTest, OversizedAckIsAReceiveError) {
    waiter_.setAction([&](int wait) {
        if (wait == 1) {
            for (const auto& command : peer_.drain()) {
                Bytes big = test::writeAck(0, test::reqIdOf(command));
                big.resize(64, 0);
                peer_.sendTo(command.from, big);
            }
        }
    });
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 2, ids_), ERR_RECEIVE);
}

TEST_F(CommandChannelTest, RequestIdWrapsFromFFFFToOne) {
    ids_ = RequestIdCounter::startingAt(0xFFFF);
    answerAt(1);
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 2, ids_), kSuccess);
    waiter_.reset();
    EXPECT_EQ(channel_.WriteReg(peer_.ip(), 0x0A00, 0, ids_), kSuccess);
    ASSERT_EQ(peer_.all().size(), 2U);
    EXPECT_EQ(test::reqIdOf(peer_.all()[0]), 0xFFFF);
    EXPECT_EQ(test::reqIdOf(peer_.all()[1]), 1);
}

TEST(RequestIdCounterTest, MainWindowContinuesOnePastTheDialog) {
    RequestIdCounter dialog = RequestIdCounter::startingAt(40);
    RequestIdCounter main;
    main.continueAfter(dialog);
    EXPECT_EQ(main.peek(), 41);
    main.continueAfter(RequestIdCounter::startingAt(0xFFFF));
    EXPECT_EQ(main.peek(), 1) << "no command ever carries id 0";
}

class ForceIpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peer_.ready()) {
            GTEST_SKIP() << "cannot bind a UDP socket on 127.4.0.0/16 loopback";
        }
    }
    bool forceIp(Ipv4 ip, int interfaceIndex = 0) {
        const BroadcastOutlet outlet{Endpoint{peer_.ip(), peer_.port()}, interfaceIndex, 0};
        return ForceIP(mac_, ip, 0xFFFF0000, 0xA9FE0001, ids_, std::span(&outlet, 1), waiter_);
    }

    RecordingPeer peer_;
    ScriptedWaiter waiter_;
    RequestIdCounter ids_;
    const MacAddress mac_{0x00, 0x0C, 0xDF, 0x11, 0x22, 0x33};
};

TEST_F(ForceIpTest, SendsTheSixtyFourByteCommandAndWaitsForOneReply) {
    waiter_.setAction([&](int wait) {
        if (wait == 2) {
            for (const auto& command : peer_.drain()) {
                peer_.sendTo(command.from, test::writeAck(0, test::reqIdOf(command), 0, 0x0005));
            }
        }
    });
    EXPECT_TRUE(forceIp(0xA9FE0105));
    peer_.drain();
    ASSERT_EQ(peer_.all().size(), 1U);
    EXPECT_EQ(peer_.all()[0].bytes, [&] {
        const auto cmd = gvcp::buildForceIpCmd(1, mac_, 0xA9FE0105, 0xFFFF0000, 0xA9FE0001);
        return Bytes(cmd.begin(), cmd.end());
    }());
    EXPECT_EQ(waiter_.waits(), 2) << "the wait ends at the first reply";
}

TEST_F(ForceIpTest, WithoutReplyWaitsAHundredTimes) {
    forceIp(0xA9FE0105);
    EXPECT_EQ(waiter_.waits(), 100);
}

TEST_F(ForceIpTest, ZeroAddressSendsAndReturnsWithoutWaiting) {
    EXPECT_TRUE(forceIp(0));
    EXPECT_EQ(waiter_.waits(), 0);
    EXPECT_EQ(peer_.drain().size(), 1U);
}

TEST_F(ForceIpTest, SaysSoWhenNoOutletTookTheCommand) {
    constexpr int kNoSuchInterface = 0x7FFFFFF0;
    EXPECT_FALSE(forceIp(0, kNoSuchInterface));
    EXPECT_TRUE(peer_.drain().empty());
}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peer_.ready()) {
            GTEST_SKIP() << "cannot bind a UDP socket on 127.4.0.0/16 loopback";
        }
        endpoints_.bind = Endpoint{RecordingPeer::loopbackFor(3), 0};
        endpoints_.destination = Endpoint{peer_.ip(), peer_.port()};
    }
    // At the first wait, sends `replies` answers to the discovery: `valid` good ones, the rest with status
    // 0x8001.
    void replyAtFirstWait(int replies, int valid) {
        waiter_.setAction([=, this](int wait) {
            if (wait != 1) {
                return;
            }
            for (const auto& command : peer_.drain()) {
                for (int i = 0; i < replies; ++i) {
                    Bytes reply(256, 0);
                    reply[0] = i < valid ? 0x00 : 0x80;
                    reply[1] = i < valid ? 0x00 : 0x01;
                    reply[3] = 0x03;
                    reply[23] = static_cast<std::uint8_t>(i);
                    ::sendto(sender_.fdForTest(), reply.data(), reply.size(), 0,
                             reinterpret_cast<const sockaddr*>(&command.from), sizeof command.from);
                }
                ::usleep(5000);
            }
        });
    }

    // A second socket, so that many replies are sent without the per-datagram pause of the peer.
    struct Sender {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        Sender() = default;
        ~Sender() { ::close(fd); }
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        [[nodiscard]] int fdForTest() const { return fd; }
    } sender_;
    RecordingPeer peer_;
    ScriptedWaiter waiter_;
    RequestIdCounter ids_ = RequestIdCounter::startingAt(0x0102);
    DiscoveryEndpoints endpoints_;
};

TEST_F(DiscoveryTest, SendsTheEightByteCommandAndCollectsReplyDatagrams) {
    replyAtFirstWait(3, 2);
    const ReplyStore store = DiscoverOnAdapter(endpoints_, ids_, waiter_);
    ASSERT_EQ(peer_.all().size(), 1U);
    EXPECT_EQ(peer_.all()[0].bytes, (Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_EQ(waiter_.waits(), 101);
    ASSERT_EQ(store.filled, 3U);
    EXPECT_EQ(store.slots.size(), 128U);
    EXPECT_TRUE(gvcp::isDiscoveryReply(store.slots[0]));
    EXPECT_TRUE(gvcp::isDiscoveryReply(store.slots[1]));
    EXPECT_FALSE(gvcp::isDiscoveryReply(store.slots[2]));
    EXPECT_EQ(store.slots[3], gvcp::ReplySlot{}) << "unused slots stay zero";
    EXPECT_EQ(store.portWarning, "") << "a port of its own is shared with nobody";
}

// Another program's socket on the discovery's port: a unicast reply reaches one of the two sockets only.
TEST_F(DiscoveryTest, SaysWhenAnotherSocketHoldsItsPort) {
    UdpSocket other = UdpSocket::open();
    ASSERT_TRUE(other.bind(Endpoint{RecordingPeer::loopbackFor(5), 0}, true));
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    ASSERT_EQ(::getsockname(other.fd(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
    const std::uint16_t port = ntohs(bound.sin_port);
    endpoints_.bind = Endpoint{RecordingPeer::loopbackFor(5), port};
    const ReplyStore shared = DiscoverOnAdapter(endpoints_, ids_, waiter_);
    EXPECT_NE(shared.portWarning.find("holds UDP port " + std::to_string(port) + " on " +
                                      formatIpv4(RecordingPeer::loopbackFor(5))),
              std::string::npos)
        << shared.portWarning;
    EXPECT_NE(shared.portWarning.find("cameras may be missing"), std::string::npos) << shared.portWarning;

    // The same port on another address takes none of our replies.
    endpoints_.bind = Endpoint{RecordingPeer::loopbackFor(6), port};
    EXPECT_EQ(DiscoverOnAdapter(endpoints_, ids_, waiter_).portWarning, "");
}

TEST_F(DiscoveryTest, CollectsOneDatagramPerReadAndNoMore) {
    replyAtFirstWait(105, 105);
    const ReplyStore store = DiscoverOnAdapter(endpoints_, ids_, waiter_);
    // The replies arrive after the first read; the 100 reads that follow take one datagram each.
    EXPECT_EQ(store.filled, 100U);
    EXPECT_EQ(store.slots[99][23], 99);
}

TEST_F(DiscoveryTest, StopRequestEndsTheCollectionAtTheNextRead) {
    std::stop_source stop;
    waiter_.setAction([&](int wait) {
        if (wait == 1) {
            for (const auto& command : peer_.drain()) {
                for (int i = 0; i < 5; ++i) {
                    Bytes reply(256, 0);
                    reply[3] = 0x03;
                    peer_.sendTo(command.from, reply);
                }
            }
        }
        if (wait == 3) {
            stop.request_stop();
        }
    });
    const ReplyStore store = DiscoverOnAdapter(endpoints_, ids_, waiter_, stop.get_token());
    EXPECT_EQ(waiter_.waits(), 3) << "no read and no wait after the request";
    EXPECT_EQ(store.filled, 2U) << "the replies read before it are kept";
}

TEST_F(DiscoveryTest, DatagramTooLargeForASlotEndsTheCollection) {
    waiter_.setAction([&](int wait) {
        if (wait != 1) {
            return;
        }
        for (const auto& command : peer_.drain()) {
            Bytes reply(256, 0);
            reply[3] = 0x03;
            peer_.sendTo(command.from, reply);
            Bytes oversized = reply;
            oversized.resize(257, 0xEE);
            peer_.sendTo(command.from, oversized);
            peer_.sendTo(command.from, reply); // never read
        }
    });
    const ReplyStore store = DiscoverOnAdapter(endpoints_, ids_, waiter_);
    EXPECT_EQ(store.filled, 1U);
    EXPECT_EQ(store.slots[1], gvcp::ReplySlot{}) << "the cut datagram leaves nothing behind";
    EXPECT_EQ(waiter_.waits(), 2) << "the collection ends at the read that found it";
}

TEST_F(DiscoveryTest, TakenPortFallsBackToTheSecondAddress) {
    RecordingPeer holder(4); // holds the first choice of address and port without sharing it
    ASSERT_TRUE(holder.ready());
    endpoints_.bind = Endpoint{holder.ip(), holder.port()};
    endpoints_.fallbackBind = Endpoint{RecordingPeer::loopbackFor(5), 0};
    replyAtFirstWait(1, 1);
    const ReplyStore store = DiscoverOnAdapter(endpoints_, ids_, waiter_);
    EXPECT_EQ(store.filled, 1U);
    ASSERT_EQ(peer_.all().size(), 1U);
    EXPECT_EQ(ntohl(peer_.all()[0].from.sin_addr.s_addr), RecordingPeer::loopbackFor(5));
}

} // namespace
} // namespace wendal
