// The socket against the kernel: each option read back with getsockopt, and datagrams over loopback with
// their arrival information, truncation, time-outs, the drop filter and kernel drops.
#include "net/udp_socket.h"

#include <array>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>
#include <vector>

namespace net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// 127.6.(pid-derived).host: parallel test programs never share an address.
uint32_t loopback(uint8_t host) {
    // Host byte order, like the addresses in Endpoint. With pid 1234 the third byte is 1234 % 250
    // + 1 = 235, so loopback(31) is 0x7F06EB1F, 127.6.235.31. The + 1 keeps that byte within 1 to
    // 250.
    return 0x7F060000U | ((static_cast<uint32_t>(::getpid()) % 250U + 1U) << 8) | host;
}

// Reads the option through the raw descriptor, so the class under test does not vouch for itself.
// The -1 start value matches no expected value in this file, and EXPECT is used because gtest's
// ASSERT macros need a function returning void.
int intOption(const UdpSocket& socket, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    EXPECT_EQ(::getsockopt(socket.fd(), level, name, &value, &length), 0);
    return value;
}

// Port 0 lets the kernel pick a free port, so callers must ask localEndpoint() where to send.
UdpSocket boundOnLoopback(uint8_t host) {
    UdpSocket socket = UdpSocket::open();
    EXPECT_TRUE(socket.valid());
    EXPECT_TRUE(socket.bind({loopback(host), 0}));
    return socket;
}

// One row of the option table: apply sets the option through UdpSocket, while level and option say
// where getsockopt finds the result.
struct OptionCase {
    const char* name;
    std::function<bool(UdpSocket&)> apply;
    int level;
    int option;
    int expected;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the struct's raw bytes.
[[maybe_unused]] void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class SocketOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SocketOption, IsSetInTheKernel) {
    UdpSocket socket = UdpSocket::open();
    ASSERT_TRUE(socket.valid());
    const OptionCase& c = GetParam();
    // Has to run before apply. For the two fragment cases Linux normally starts at
    // IP_PMTUDISC_WANT, which differs from both DO and DONT, so each one shows a change.
    EXPECT_NE(intOption(socket, c.level, c.option), c.expected)
        << "the default differs, or the case shows nothing";
    EXPECT_TRUE(c.apply(socket));
    EXPECT_EQ(intOption(socket, c.level, c.option), c.expected);
}

// The lambda at the end turns each row's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, SocketOption,
    ::testing::Values(OptionCase{"broadcast", [](UdpSocket& s) { return s.enableBroadcast(); }, SOL_SOCKET,
                                 SO_BROADCAST, 1},
                      OptionCase{"packet_info", [](UdpSocket& s) { return s.enablePacketInfo(); }, IPPROTO_IP,
                                 IP_PKTINFO, 1},
                      OptionCase{"shared_address",
                                 [](UdpSocket& s) {
                                     return s.bind({loopback(30), 0}, true);
                                 },
                                 SOL_SOCKET, SO_REUSEADDR, 1},
                      OptionCase{"do_not_fragment", [](UdpSocket& s) { return s.setDoNotFragment(true); },
                                 IPPROTO_IP, IP_MTU_DISCOVER, IP_PMTUDISC_DO},
                      OptionCase{"fragment", [](UdpSocket& s) { return s.setDoNotFragment(false); },
                                 IPPROTO_IP, IP_MTU_DISCOVER, IP_PMTUDISC_DONT},
                      // The kernel doubles the value it was given for its bookkeeping.
                      OptionCase{"send_buffer", [](UdpSocket& s) { return s.setSendBuffer(96 * 1024); },
                                 SOL_SOCKET, SO_SNDBUF, 2 * 96 * 1024}),
    [](const ::testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.name); });

TEST(UdpSocketTest, ModesAndCloseOnExec) {
    const UdpSocket nonBlocking = UdpSocket::open();
    const UdpSocket blocking = UdpSocket::open(UdpSocket::Mode::Blocking);
    ASSERT_TRUE(nonBlocking.valid() && blocking.valid());
    // O_NONBLOCK is a file status flag, read with F_GETFL; close-on-exec belongs to the descriptor
    // and needs F_GETFD.
    EXPECT_NE(::fcntl(nonBlocking.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(blocking.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(nonBlocking.fd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(blocking.fd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_FALSE(UdpSocket{}.valid());
}

TEST(UdpSocketTest, ReceiveBufferReportsWhatTheKernelGranted) {
    UdpSocket socket = UdpSocket::open();
    const size_t granted = socket.setReceiveBuffer(256 * 1024);
    EXPECT_GT(granted, 0U);
    // Linux caps a too large request silently and reads back twice what it granted. With a limit
    // of 212992, asking for 262144 reads back 425984, and half of that is the grant; hence no
    // comparison with the size asked for.
    EXPECT_EQ(granted, static_cast<size_t>(intOption(socket, SOL_SOCKET, SO_RCVBUF)) / 2);
}

TEST(UdpSocketTest, MulticastInterfaceAndLoopAreSet) {
    UdpSocket socket = UdpSocket::open();
    ASSERT_TRUE(socket.setMulticastInterface(0x7F000001));
    in_addr chosen{};
    socklen_t length = sizeof chosen;
    ASSERT_EQ(::getsockopt(socket.fd(), IPPROTO_IP, IP_MULTICAST_IF, &chosen, &length), 0);
    EXPECT_EQ(ntohl(chosen.s_addr), 0x7F000001U);
    uint8_t loop = 0;
    // getsockopt takes the buffer size in and writes the result size back through length, so it is
    // set anew for the one-byte option.
    length = sizeof loop;
    ASSERT_EQ(::getsockopt(socket.fd(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, &length), 0);
    EXPECT_EQ(loop, 1);
}

TEST(UdpSocketTest, BindingATakenAddressFailsUnlessBothShare) {
    UdpSocket first = boundOnLoopback(31);
    const Endpoint taken = first.localEndpoint();
    ASSERT_NE(taken.port, 0);
    EXPECT_EQ(taken.address, loopback(31));
    UdpSocket second = UdpSocket::open();
    // Linux lets UDP sockets share an address and port only if each of them set SO_REUSEADDR, so
    // the second socket's flag alone is not enough.
    EXPECT_FALSE(second.bind(taken, true)) << "the first holder did not share";
    UdpSocket a = UdpSocket::open();
    UdpSocket b = UdpSocket::open();
    ASSERT_TRUE(a.bind({loopback(32), 0}, true));
    EXPECT_TRUE(b.bind(a.localEndpoint(), true));
}

TEST(UdpSocketTest, PacketInfoGivesTheDestinationAddressAndArrivalInterface) {
    // Bound to every address, so the destination is not known from the binding.
    UdpSocket receiver = UdpSocket::open();
    ASSERT_TRUE(receiver.bind({0, 0}));
    ASSERT_TRUE(receiver.enablePacketInfo());
    const UdpSocket sender = boundOnLoopback(2);
    const Endpoint to{loopback(33), receiver.localEndpoint().port};
    const Bytes payload{1, 2, 3, 4, 5};
    ASSERT_TRUE(sender.sendTo(to, payload));
    std::array<uint8_t, 64> buffer{};
    const Datagram datagram = receiver.receive(buffer, 5000ms);
    ASSERT_TRUE(datagram.received());
    EXPECT_EQ(datagram.size, payload.size());
    EXPECT_FALSE(datagram.truncated);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), payload);
    EXPECT_EQ(datagram.source, sender.localEndpoint());
    EXPECT_EQ(datagram.destination, loopback(33));
    EXPECT_EQ(datagram.interfaceIndex, static_cast<int>(::if_nametoindex("lo")));
}

TEST(UdpSocketTest, WithoutPacketInfoNoArrivalInformation) {
    const UdpSocket receiver = boundOnLoopback(34);
    const UdpSocket sender = boundOnLoopback(2);
    ASSERT_TRUE(sender.sendTo(receiver.localEndpoint(), Bytes{9}));
    std::array<uint8_t, 8> buffer{};
    const Datagram datagram = receiver.receive(buffer, 5000ms);
    ASSERT_TRUE(datagram.received());
    // The receiver is bound to one specific address, yet the destination stays 0: it comes from
    // the packet information, not from the binding.
    EXPECT_EQ(datagram.destination, 0U);
    EXPECT_EQ(datagram.interfaceIndex, 0);
}

TEST(UdpSocketTest, SendOutOfAnInterfaceArrivesThereAndAnUnknownInterfaceRefuses) {
    UdpSocket receiver = boundOnLoopback(35);
    ASSERT_TRUE(receiver.enablePacketInfo());
    const UdpSocket sender = boundOnLoopback(2);
    const int lo = static_cast<int>(::if_nametoindex("lo"));
    ASSERT_TRUE(sender.sendTo(receiver.localEndpoint(), Bytes{7, 7}, lo, loopback(2)));
    std::array<uint8_t, 8> buffer{};
    const Datagram datagram = receiver.receive(buffer, 5000ms);
    ASSERT_TRUE(datagram.received());
    EXPECT_EQ(datagram.interfaceIndex, lo);
    // An index that no interface has must make the send itself fail, not fall back to the normal
    // route.
    EXPECT_FALSE(sender.sendTo(receiver.localEndpoint(), Bytes{7}, 0x7FFFFFF0, 0));
}

TEST(UdpSocketTest, OversizedDatagramIsCutAndSaysSo) {
    const UdpSocket receiver = boundOnLoopback(36);
    const UdpSocket sender = boundOnLoopback(2);
    ASSERT_TRUE(sender.sendTo(receiver.localEndpoint(), Bytes(100, 0xAB)));
    std::array<uint8_t, 10> buffer{};
    const Datagram datagram = receiver.receive(buffer, 5000ms);
    ASSERT_TRUE(datagram.received());
    EXPECT_TRUE(datagram.truncated);
    // size counts the bytes stored, 10, not the 100 sent. The other 90 are gone, since a datagram
    // read discards what does not fit.
    EXPECT_EQ(datagram.size, buffer.size());
}

TEST(UdpSocketTest, NothingWaitingIsWouldBlockWithAndWithoutTimeOut) {
    const UdpSocket receiver = boundOnLoopback(37);
    std::array<uint8_t, 8> buffer{};
    // Three ways to wait, one result: no wait, a duration and an absolute deadline all end in
    // WouldBlock when nothing arrives.
    EXPECT_EQ(receiver.receive(buffer).status, Datagram::Status::WouldBlock);
    EXPECT_EQ(receiver.receive(buffer, 20ms).status, Datagram::Status::WouldBlock);
    EXPECT_EQ(receiver.receiveBefore(buffer, std::chrono::steady_clock::now() + 20ms).status,
              Datagram::Status::WouldBlock);
    EXPECT_EQ(UdpSocket{}.receive(buffer).status, Datagram::Status::Error) << "no socket is a failure";
}

TEST(UdpSocketTest, RefusalOfAnEarlierSendIsNoDatagramOnAConnectedSocket) {
    UdpSocket closedPort = boundOnLoopback(38);
    // Copied while the socket is still open; the assignment below gives up the descriptor and the
    // port with it.
    const Endpoint gone = closedPort.localEndpoint();
    closedPort = UdpSocket{}; // nobody listens there any more
    UdpSocket client = boundOnLoopback(2);
    // Linux reports a port-unreachable answer to a connected UDP socket, which is why this test
    // uses connect() and send() instead of sendTo().
    ASSERT_TRUE(client.connect(gone));
    ASSERT_TRUE(client.send(Bytes{1}));
    std::array<uint8_t, 8> buffer{};
    // The port-unreachable answer arrives as ECONNREFUSED on the next read: that read found nothing.
    EXPECT_EQ(client.receive(buffer, 200ms).status, Datagram::Status::WouldBlock);
    // Reading the pending error clears it, so this second read meets a plain empty queue.
    EXPECT_EQ(client.receive(buffer).status, Datagram::Status::WouldBlock);
}

TEST(UdpSocketTest, DropEverythingDiscardsQueuedAndLaterDatagramsUntilTurnedOff) {
    UdpSocket receiver = boundOnLoopback(39);
    const UdpSocket sender = boundOnLoopback(2);
    ASSERT_TRUE(sender.sendTo(receiver.localEndpoint(), Bytes{1}));
    ::usleep(10000);
    // Datagram 1 is already queued by now. A socket filter judges arrivals only, so the queue has
    // to be emptied as well for the read below to find nothing.
    ASSERT_TRUE(receiver.dropEverything(true));
    ASSERT_TRUE(sender.sendTo(receiver.localEndpoint(), Bytes{2}));
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(receiver.receive(buffer, 50ms).status, Datagram::Status::WouldBlock);
    ASSERT_TRUE(receiver.dropEverything(false));
    EXPECT_TRUE(receiver.dropEverything(false)) << "turning off twice is no failure";
    ASSERT_TRUE(sender.sendTo(receiver.localEndpoint(), Bytes{3}));
    const Datagram datagram = receiver.receive(buffer, 5000ms);
    ASSERT_TRUE(datagram.received());
    // The value 3 proves that neither 1 nor 2 was merely held back while dropping was on.
    EXPECT_EQ(buffer[0], 3);
}

TEST(UdpSocketTest, KernelDropsCountAFullReceiveBuffer) {
    UdpSocket receiver = boundOnLoopback(40);
    receiver.setReceiveBuffer(1); // the kernel's minimum
    const UdpSocket sender = boundOnLoopback(2);
    EXPECT_EQ(receiver.kernelDrops(), 0U);
    // Nothing reads the receiver, so 64 * 1200 = 76800 bytes pile up against a buffer of a few
    // kilobytes. Send results are ignored because the loss happens on the receiving side.
    for (int i = 0; i < 64; ++i) {
        (void)sender.sendTo(receiver.localEndpoint(), Bytes(1200, 0));
    }
    EXPECT_GT(receiver.kernelDrops(), 0U);
}

TEST(UdpSocketTest, MovingHandsOverTheDescriptor) {
    UdpSocket first = boundOnLoopback(41);
    const Endpoint local = first.localEndpoint();
    UdpSocket second = std::move(first);
    EXPECT_TRUE(second.valid());
    // The kernel chose this port for the first socket, so an equal endpoint shows that the bound
    // descriptor itself moved and was not reopened.
    EXPECT_EQ(second.localEndpoint(), local);
}

} // namespace
} // namespace net
