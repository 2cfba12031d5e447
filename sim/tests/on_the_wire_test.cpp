// What the stream looks like on the wire, seen without the simulator's own code: a packet socket on the
// loopback of a namespace of the test's own sees one datagram per GVSP packet at the negotiated size, and
// a plain UDP client with the kernel's default receive buffer and no resend gets every frame.
#include "support/gvcp_client.h"
#include "support/gvsp_receiver.h"
#include "support/namespace_child.h"

#include <arpa/inet.h>
#include <array>
#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <map>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace camsim::test {
namespace {

using namespace std::chrono_literals;
using F = Simulator::FeatureAddresses;

constexpr uint32_t kScp = 0x0D00, kScps = 0x0D04, kScda = 0x0D18;
constexpr uint32_t kGvspHeader = 8;

// A capture of the IPv4 datagrams that reach loopback, as tcpdump takes it (cooked: from the IP header).
class LoopbackCapture {
public:
    LoopbackCapture() : fd_(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP))) {
        if (fd_ < 0) {
            throw std::runtime_error("no packet socket");
        }
        const int buffer = 16 << 20;
        (void)::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
        sockaddr_ll local{};
        local.sll_family = AF_PACKET;
        local.sll_protocol = htons(ETH_P_IP);
        local.sll_ifindex = static_cast<int>(::if_nametoindex("lo"));
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot bind the packet socket to lo");
        }
        timespec ignored{};
        (void)::ioctl(fd_, SIOCGSTAMPNS, &ignored); // arrival stamps from now on (see RawUdp)
    }
    ~LoopbackCapture() { ::close(fd_); }
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    // The next datagram the host received (each also shows once as outgoing), or nothing after `timeout`.
    // `arrival` is when the kernel took it in.
    std::optional<Bytes> nextIncoming(std::chrono::milliseconds timeout,
                                      std::chrono::nanoseconds& arrival) const {
        Bytes buffer(70000);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            sockaddr_ll from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n > 0 && from.sll_pkttype != PACKET_OUTGOING) {
                timespec stamp{};
                if (::ioctl(fd_, SIOCGSTAMPNS, &stamp) != 0) {
                    throw std::runtime_error("no arrival time from the capture");
                }
                arrival = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
                buffer.resize(std::min(static_cast<size_t>(n), buffer.size()));
                return buffer;
            }
        }
    }
    // Packets the kernel could not queue to the capture.
    unsigned drops() const {
        tpacket_stats stats{};
        socklen_t length = sizeof stats;
        ::getsockopt(fd_, SOL_PACKET, PACKET_STATISTICS, &stats, &length);
        return stats.tp_drops;
    }

private:
    int fd_;
};

struct UdpDatagram {
    size_t ipLength{0}; // the IP datagram's total length: what the packet size counts
    bool fragment{false};
    uint16_t destinationPort{0};
    Bytes payload;
};

std::optional<UdpDatagram> parseIpv4Udp(const Bytes& d) {
    if (d.size() < 20 || (d[0] >> 4) != 4 || d[9] != IPPROTO_UDP) {
        return std::nullopt;
    }
    const size_t headerLength = size_t{d[0] & 0x0Fu} * 4;
    if (d.size() < headerLength + 8) {
        return std::nullopt;
    }
    UdpDatagram u;
    u.ipLength = be16(d, 2);
    u.fragment = (be16(d, 6) & 0x3FFF) != 0; // more fragments, or an offset
    u.destinationPort = be16(d, headerLength + 2);
    u.payload.assign(d.begin() + static_cast<std::ptrdiff_t>(headerLength + 8), d.end());
    return u;
}

// The camera at 127.0.0.1 of the namespace, streaming to `receiver` with packets of `packetSize`.
struct StreamingCamera {
    StreamingCamera(CameraOptions o, const GvspReceiver& receiver, uint32_t packetSize)
        : simulator({std::move(o)}), client("127.0.0.1") {
        simulator.start();
        if (!client.takeControl() || GvcpClient::status(client.writeReg(kScps, packetSize)) != 0 ||
            GvcpClient::status(client.writeReg(kScda, ipv4("127.0.0.1"))) != 0 ||
            GvcpClient::status(client.writeReg(kScp, receiver.port())) != 0 ||
            GvcpClient::status(client.writeReg(F::kAcquisitionStart, 1)) != 0) {
            throw std::runtime_error("the camera refused the stream set-up");
        }
    }
    Simulator simulator;
    GvcpClient client;
};

CameraOptions mono8(uint32_t width, uint32_t height, double fps) {
    CameraOptions o;
    o.address = "127.0.0.1";
    o.heartbeatTimeoutMs = 30000; // the test's client sends no heartbeat while it receives
    o.width = width;
    o.height = height;
    o.pixelFormat = "Mono8";
    o.fps = fps;
    return o;
}

// The time an Ethernet frame carrying an IP datagram of `ipLength` bytes holds a 1 Gbit/s link: preamble,
// MAC header, frame check sequence and inter-frame gap add 38 bytes, at 8 ns a byte.
std::chrono::nanoseconds onGigabitLink(size_t ipLength) {
    return std::chrono::nanoseconds((ipLength + 38) * 8);
}

// 640 x 480 Mono8 in packets of 1400 bytes: 225 full payload packets and a short last one, in the time a
// gigabit link needs for them (less what a late sender may catch up on).
ChildOutcome captureSeesEveryPacket(bool offloadRequested) {
    if (auto why = enterNamespaceWithLoopback()) {
        return ChildOutcome::skipped(*why);
    }
    constexpr uint32_t kPacketSize = 1400, kWidth = 640, kHeight = 480;
    constexpr size_t kPerPacket = kPacketSize - 28 - kGvspHeader;
    constexpr size_t kPayload = kWidth * kHeight;
    constexpr uint32_t kPayloadPackets = (kPayload + kPerPacket - 1) / kPerPacket;
    const LoopbackCapture capture;
    GvspReceiver receiver("127.0.0.1");
    CameraOptions o = mono8(kWidth, kHeight, 10);
    o.offload = offloadRequested;
    const StreamingCamera camera(o, receiver, kPacketSize);

    struct Seen {
        size_t ipLength{0};
        std::chrono::nanoseconds arrival{0};
    };
    // Packets seen per block; the first block may have begun before the capture.
    std::map<uint64_t, std::map<uint32_t, Seen>> blocks;
    std::map<uint64_t, int> repeats;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    std::optional<uint64_t> whole;
    while (!whole && std::chrono::steady_clock::now() < deadline) {
        std::chrono::nanoseconds arrival{0};
        const auto datagram = capture.nextIncoming(1000ms, arrival);
        REQUIRE(datagram);
        const auto udp = parseIpv4Udp(*datagram);
        if (!udp || udp->destinationPort != receiver.port()) {
            continue;
        }
        REQUIRE(udp->ipLength <= kPacketSize);
        REQUIRE(!udp->fragment);
        const auto gvsp = parseGvsp(udp->payload);
        REQUIRE(gvsp);
        if (!blocks[gvsp->blockId].emplace(gvsp->packetId, Seen{udp->ipLength, arrival}).second) {
            ++repeats[gvsp->blockId];
        }
        if (gvsp->format == 2 && blocks[gvsp->blockId].contains(0)) {
            whole = gvsp->blockId; // leader to trailer of one block
        }
    }
    REQUIRE(whole);
    REQUIRE(repeats[*whole] == 0);
    const auto& packets = blocks[*whole];
    REQUIRE(packets.size() == kPayloadPackets + 2);
    REQUIRE(packets.begin()->first == 0 && packets.rbegin()->first == kPayloadPackets + 1);
    for (uint32_t id = 1; id < kPayloadPackets; ++id) {
        REQUIRE(packets.contains(id) && packets.at(id).ipLength == kPacketSize); // full payload packets
    }
    REQUIRE(packets.at(kPayloadPackets).ipLength ==
            28 + kGvspHeader + kPayload - (kPayloadPackets - 1) * kPerPacket);
    REQUIRE(capture.drops() == 0);

    // Paced like the default gigabit link: the packets after the leader need their time on it.
    std::chrono::nanoseconds linkTime{0};
    for (auto p = std::next(packets.begin()); p != packets.end(); ++p) {
        linkTime += onGigabitLink(p->second.ipLength);
    }
    const auto span = packets.rbegin()->second.arrival - packets.begin()->second.arrival;
    if (span < linkTime * 8 / 10) {
        return ChildOutcome::failed(__FILE__, __LINE__,
                                    "a frame that needs " + std::to_string(linkTime.count() / 1000) +
                                        " us on a gigabit link went out in " +
                                        std::to_string(span.count() / 1000) + " us");
    }
    return ChildOutcome::passed();
}

class OnTheWire : public ::testing::TestWithParam<bool> {};

TEST_P(OnTheWire, ACaptureSeesEveryPacketAtTheNegotiatedSize) {
    const bool offload = GetParam();
    runInChild([offload] { return captureSeesEveryPacket(offload); });
}

INSTANTIATE_TEST_SUITE_P(Modes, OnTheWire, ::testing::Bool(),
                         [](const auto& c) { return std::string(c.param ? "OffloadRequested" : "Default"); });

// 100 frames of 640 x 480 Mono8 at 30 fps, each 300 KiB: more than the default receive buffer holds, so
// only a paced stream arrives whole. The buffer lasts about a millisecond of a gigabit stream; a host that
// holds the client off the CPU for longer loses packets whatever the camera does, so a frame the client
// read that late is set aside, not counted as the camera's fault. The client runs at real-time priority
// where it may, to keep those rare; a host that spoils most frames skips the test.
constexpr auto kClientLate = 500us;

ChildOutcome plainClientGetsEveryFrame() {
    if (auto why = enterNamespaceWithLoopback()) {
        return ChildOutcome::skipped(*why);
    }
    constexpr uint32_t kPacketSize = 1500, kWidth = 640, kHeight = 480;
    constexpr size_t kPerPacket = kPacketSize - 28 - kGvspHeader;
    const sched_param priority{1};
    (void)::sched_setscheduler(0, SCHED_FIFO, &priority); // without CAP_SYS_NICE more frames are set aside
    GvspReceiver receiver("127.0.0.1", GvspReceiver::kKernelDefaultBuffer);
    const StreamingCamera camera(mono8(kWidth, kHeight, 30), receiver, kPacketSize);
    std::optional<uint64_t> previous;
    int complete = 0, setAside = 0;
    while (complete < 100) {
        auto frame = receiver.nextFrame(2000ms, kWidth * kHeight, kPerPacket);
        REQUIRE(frame);
        const bool late = frame->longestWait > kClientLate;
        if (!frame->complete() && !late) {
            return ChildOutcome::failed(__FILE__, __LINE__,
                                        "block " + std::to_string(frame->blockId) + " lacks " +
                                            std::to_string(frame->missing.size()) +
                                            " packets; the client read every packet within " +
                                            std::to_string(frame->longestWait.count() / 1000) + " us");
        }
        if (previous && frame->blockId != *previous + 1 && !late) { // no frame lost altogether
            return ChildOutcome::failed(__FILE__, __LINE__,
                                        "block " + std::to_string(frame->blockId) + " came after block " +
                                            std::to_string(*previous));
        }
        previous = frame->blockId;
        if (!frame->complete()) {
            if (++setAside > 100) {
                return ChildOutcome::skipped("the host held the client off the CPU for more than " +
                                             std::to_string(kClientLate.count()) + " us in " +
                                             std::to_string(setAside) + " frames");
            }
            continue;
        }
        REQUIRE(!findPatternMismatch({pfnc::Mono8, kWidth, kHeight}, frame->blockId, frame->data));
        ++complete;
    }
    if (setAside > 0) {
        std::fprintf(stderr, "%d frames set aside: the client was held off the CPU\n", setAside);
    }
    return ChildOutcome::passed();
}

TEST(OnTheWire, APlainClientWithTheDefaultBufferGetsEveryFrame) {
    runInChild(plainClientGetsEveryFrame);
}

} // namespace
} // namespace camsim::test
