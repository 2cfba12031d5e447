// Receiver thread over a real loopback socket: packets that arrive where another packet's payload was
// predicted must come through whole.
#include "gvsp/gvsp_packet.h"
#include "stream/receiver.h"
#include "support/test_address.h"
#include "wire/byte_io.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <thread>
#include <vector>

namespace corvan {
namespace {

using namespace std::chrono;

// 28 bytes of IPv4 and UDP header, 8 of GVSP header and the payload: 136 in all.
constexpr uint32_t kPacketSize = 28 + 8 + 100; // 100 payload bytes per data packet
constexpr uint32_t kWidth = 401;               // Mono8, one line: 5 data packets, the last one 1 byte
constexpr uint32_t kMono8 = 0x01080001;

// One buffer of exactly the payload size, as an application allocates it; the receiver thread fills it.
class OneBufferSink : public FrameSink {
public:
    bool wantsFrames() const override { return true; }
    // Gives the slot out once; further calls return null until giveBack queues it again.
    BufferSlot* takeBuffer() override {
        std::lock_guard lock(mutex_);
        return std::exchange(queued_, nullptr);
    }
    // Records the frame's description only. The slot is not queued again, so after one delivery
    // takeBuffer has nothing left and the memory keeps that frame for the test to compare.
    void deliver(BufferSlot* buffer, const FrameInfo& info) override {
        std::lock_guard lock(mutex_);
        delivered_.push_back(info);
        (void)buffer;
        changed_.notify_all();
    }
    void giveBack(BufferSlot* buffer) override {
        std::lock_guard lock(mutex_);
        queued_ = buffer;
    }
    // The predicate is checked before waiting, so a frame delivered before the call is not missed.
    // Returns nothing on time-out, and leaves the frame in the list otherwise.
    std::optional<FrameInfo> waitForFrame(milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return !delivered_.empty(); })) {
            return std::nullopt;
        }
        return delivered_.front();
    }
    // Must be declared before the slot, which takes its address and size during construction. The
    // 0xEE fill makes unwritten bytes stand out: of the 401 expected values i * 7, only those at
    // 34 and 290 happen to equal it.
    std::vector<uint8_t> memory = std::vector<uint8_t>(kWidth, 0xEE);
    BufferSlot slot{memory.data(), memory.size(), nullptr, 1, BufferState::Queued, {}};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Starts out queued, so the first frame finds a buffer without any call from the test.
    BufferSlot* queued_{&slot};
    std::vector<FrameInfo> delivered_;
};

// Every case runs on both receive paths.
class ReceiverTest : public testing::TestWithParam<ReceivePath> {
protected:
    void SetUp() override {
        if (GetParam() == ReceivePath::Ring && !PacketRing::permitted()) {
            GTEST_SKIP() << "the packet-socket ring needs CAP_NET_RAW";
        }
        ASSERT_EQ(UdpSocket::open({0x7F000001, 0}, data_), Status::Success);
        // Port 0 let the kernel choose, so the real port is read back here. It must be kept now,
        // because each test moves data_ into its receiver.
        destination_ = data_.localEndpoint();
        camera_ = test::uniqueTestAddress();
        // Bound to the same address that setup() gives the receiver as the camera's, so what this
        // socket sends counts as coming from the device.
        ASSERT_EQ(UdpSocket::open({camera_, 0}, device_), Status::Success);
    }
    // Sends one GVSP packet, header then body, from the device socket to the receiver's port. A
    // failed ASSERT in here leaves only this helper; the test body goes on.
    void send(const gvsp::Header& header, std::span<const uint8_t> body) {
        std::vector<uint8_t> datagram(header.size() + body.size());
        ASSERT_EQ(gvsp::writeHeader(datagram, header), header.size());
        std::copy(body.begin(), body.end(), datagram.begin() + static_cast<ptrdiff_t>(header.size()));
        ASSERT_EQ(device_.sendTo(destination_, datagram), Status::Success);
    }
    // Packet ids start at 1 and each carries 100 bytes of the line: id 1 covers bytes 0 to 99,
    // while id 5 would reach 500 but is cut at the width and carries byte 400 alone. Byte i has
    // the value i * 7 modulo 256.
    void data(uint32_t pid) {
        std::vector<uint8_t> body;
        for (size_t i = (pid - 1) * 100; i < std::min<size_t>(pid * 100, kWidth); ++i) {
            body.push_back(static_cast<uint8_t>(i * 7));
        }
        send({0, 1, gvsp::Format::Payload, pid, false}, body);
    }

    Receiver::Setup setup() const {
        return {camera_, 0x7F000001, 0, static_cast<int>(::if_nametoindex("lo"))};
    }

    UdpSocket data_;
    UdpSocket device_;
    Endpoint destination_;
    uint32_t camera_{0};
    // The sink and the statistics belong to the fixture and so outlive the receiver, which is
    // local to each test body.
    OneBufferSink sink_;
    StreamStatistics stats_;
};

// The last data packet is lost at first: the trailer arrives where that packet's single byte was
// expected, with most of its body beyond that place. It counts, so the frame completes when the lost
// packet comes after all, long before the packet time-out would give the trailer up.
TEST_P(ReceiverTest, APacketLongerThanThePlaceItWasPredictedIntoArrivesWhole) {
    Receiver receiver(std::move(data_), setup(), sink_, stats_);
    FrameAssembler::Config config;
    config.packetSize = kPacketSize;
    config.maxBufferSize = kWidth;
    config.settings.resendEnabled = false; // nothing is sent towards the made-up camera address
    // Both time-outs are longer than the 1000 ms the test waits for the frame, so a frame that
    // arrives in that wait was completed by its packets and not by a time-out.
    config.settings.packetTimeoutMs = 2000;
    config.settings.frameTimeoutMs = 4000;
    config.settings.receivePath = GetParam();
    ASSERT_EQ(receiver.startAcquisition(config), Status::Success);
    // Checks that the requested path is the one in use; otherwise the ring case could pass without
    // touching the ring.
    ASSERT_EQ(stats_.receivePath.load(), static_cast<uint64_t>(GetParam()));

    gvsp::ImageLeader l;
    l.payloadType = gvsp::kPayloadTypeImage;
    l.pixelFormat = kMono8;
    l.width = kWidth;
    l.height = 1;
    std::array<uint8_t, gvsp::kImageLeaderSize> leader{};
    ASSERT_EQ(gvsp::writeImageLeader(leader, l), leader.size());
    send({0, 1, gvsp::Format::Leader, 0, false}, leader);
    // Packet 5 is held back, so the single byte at offset 400 is still missing.
    for (uint32_t pid = 1; pid <= 4; ++pid) {
        data(pid);
    }
    std::this_thread::sleep_for(milliseconds(50)); // taken in: the next batch predicts packet 5
    std::array<uint8_t, 8> trailer{};
    ASSERT_EQ(gvsp::writeTrailer(trailer, {gvsp::kPayloadTypeImage, 1}), trailer.size());
    // Id 6 follows from the layout: the leader is 0, the data packets are 1 to 5, and the trailer
    // comes next.
    send({0, 1, gvsp::Format::Trailer, 6, false}, trailer);
    // Gives the receiver time to take in the trailer on its own before the lost packet follows.
    std::this_thread::sleep_for(milliseconds(50));
    data(5);

    const auto frame = sink_.waitForFrame(milliseconds(1000));
    ASSERT_TRUE(frame) << "dropped: " << stats_.packetsDropped.load();
    EXPECT_EQ(frame->status, FrameStatus::Complete);
    EXPECT_EQ(stats_.packetsDropped.load(), 0u);
    // Offset 400 is where the trailer was predicted to land, so a trailer byte left behind there
    // would show as a wrong last pixel.
    for (size_t i = 0; i < kWidth; ++i) {
        ASSERT_EQ(sink_.memory[i], static_cast<uint8_t>(i * 7)) << "byte " << i;
    }
    receiver.stopAcquisition();
}

// One buffer, queued again as soon as it is delivered; every delivered frame is copied out.
class RequeueingSink : public FrameSink {
public:
    bool wantsFrames() const override { return true; }
    BufferSlot* takeBuffer() override {
        std::lock_guard lock(mutex_);
        return std::exchange(queued_, nullptr);
    }
    // The copy is made before the slot is queued again and under the same lock, because the next
    // frame is written into the same memory as soon as takeBuffer hands it out.
    void deliver(BufferSlot* buffer, const FrameInfo& info) override {
        std::lock_guard lock(mutex_);
        frames_.push_back({info, memory});
        queued_ = buffer;
        changed_.notify_all();
    }
    void giveBack(BufferSlot* buffer) override {
        std::lock_guard lock(mutex_);
        queued_ = buffer;
    }
    // Counts all frames since the start, not just new ones, so the caller passes a running total.
    bool waitForFrames(size_t n, milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= n; });
    }
    std::vector<std::pair<FrameInfo, std::vector<uint8_t>>> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Declared before the slot, which points into it.
    std::vector<uint8_t> memory = std::vector<uint8_t>(kWidth, 0xEE);
    BufferSlot slot{memory.data(), memory.size(), nullptr, 1, BufferState::Queued, {}};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    BufferSlot* queued_{&slot};
    std::vector<std::pair<FrameInfo, std::vector<uint8_t>>> frames_;
};

// While the device streams, strangers spray packets for the same and newer blocks, from the device's
// own address on another port and from another address, in both id forms. The device's frames must
// all come through complete and byte-exact.
TEST_P(ReceiverTest, StrayAndSpoofedPacketsDuringAStreamLeaveItsFramesExact) {
    // The device's own socket stays open on this address, so the kernel has to pick another port
    // for this one.
    UdpSocket samePeerOtherPort;
    UdpSocket otherPeer;
    ASSERT_EQ(UdpSocket::open({camera_, 0}, samePeerOtherPort), Status::Success);
    ASSERT_EQ(UdpSocket::open({test::uniqueTestAddress(), 0}, otherPeer), Status::Success);
    RequeueingSink sink;
    Receiver receiver(std::move(data_), setup(), sink, stats_);
    FrameAssembler::Config config;
    config.packetSize = kPacketSize;
    config.maxBufferSize = kWidth;
    config.settings.resendEnabled = false;
    config.settings.packetTimeoutMs = 2000;
    config.settings.frameTimeoutMs = 4000;
    config.settings.receivePath = GetParam();
    ASSERT_EQ(receiver.startAcquisition(config), Status::Success);
    ASSERT_EQ(stats_.receivePath.load(), static_cast<uint64_t>(GetParam()));

    gvsp::ImageLeader l;
    l.payloadType = gvsp::kPayloadTypeImage;
    l.pixelFormat = kMono8;
    l.width = kWidth;
    l.height = 1;
    std::array<uint8_t, gvsp::kImageLeaderSize> leader{};
    ASSERT_EQ(gvsp::writeImageLeader(leader, l), leader.size());
    std::array<uint8_t, 8> trailer{};
    ASSERT_EQ(gvsp::writeTrailer(trailer, {gvsp::kPayloadTypeImage, 1}), trailer.size());
    // As long as a full data packet, so the junk cannot be told from real payload by its length.
    const std::vector<uint8_t> junk(100, 0x5A);
    // Sends 16 datagrams per call: a data packet and a leader for each of four block ids in both
    // id forms. Two calls after each of the five data packets make 160 stray datagrams per block.
    const auto sprayFrom = [&](UdpSocket& from, uint64_t block) {
        for (const bool extended : {false, true}) {
            // The current block, the next two, and one far ahead. The highest is 20 + 40000 =
            // 40020, which still fits the 16-bit form without being cut.
            for (uint64_t id : {block, block + 1, block + 2, block + 40000}) {
                std::vector<uint8_t> datagram(64 + junk.size());
                // The packet id stays within 1 to 4, the packets that really carry 100 bytes:
                // block 5 gives 1 + 5 % 4 = 2.
                const gvsp::Header h{0, extended ? id << 20 : id & 0xFFFF, gvsp::Format::Payload,
                                     static_cast<uint32_t>(1 + id % 4), extended};
                const size_t header = gvsp::writeHeader(datagram, h);
                std::copy(junk.begin(), junk.end(), datagram.begin() + static_cast<ptrdiff_t>(header));
                // The buffer was made with room for either header form; it is trimmed to the
                // length actually used before it is sent.
                datagram.resize(header + junk.size());
                ASSERT_EQ(from.sendTo(destination_, datagram), Status::Success);
                std::vector<uint8_t> lead(64);
                const size_t leadHeader =
                    gvsp::writeHeader(lead, {0, h.blockId, gvsp::Format::Leader, 0, extended});
                std::copy(leader.begin(), leader.end(), lead.begin() + static_cast<ptrdiff_t>(leadHeader));
                lead.resize(leadHeader + leader.size());
                ASSERT_EQ(from.sendTo(destination_, lead), Status::Success);
            }
        }
    };

    constexpr uint64_t kFrames = 20;
    for (uint64_t block = 1; block <= kFrames; ++block) {
        send({0, block, gvsp::Format::Leader, 0, false}, leader);
        for (uint32_t pid = 1; pid <= 5; ++pid) {
            std::vector<uint8_t> body;
            for (size_t i = (pid - 1) * 100; i < std::min<size_t>(pid * 100, kWidth); ++i) {
                // Adding the block number makes each frame's content different, so bytes left over
                // from the previous frame are noticed: byte 1 is 8 in frame 1 and 9 in frame 2.
                body.push_back(static_cast<uint8_t>(i * 7 + block));
            }
            send({0, block, gvsp::Format::Payload, pid, false}, body);
            if (block > 1) { // the first frame tells which port the device sends from
                sprayFrom(samePeerOtherPort, block);
                sprayFrom(otherPeer, block);
            }
        }
        send({0, block, gvsp::Format::Trailer, 6, false}, trailer);
        // The sink has one buffer. Waiting here makes sure that it is queued again before the next
        // leader asks for it.
        ASSERT_TRUE(sink.waitForFrames(block, milliseconds(2000))) << "frame " << block << " never came";
    }
    receiver.stopAcquisition();

    const auto frames = sink.frames();
    ASSERT_EQ(frames.size(), kFrames);
    for (uint64_t block = 1; block <= kFrames; ++block) {
        // Frames are stored in order of delivery, so block 1 must be at index 0.
        const auto& [info, bytes] = frames[block - 1];
        ASSERT_EQ(info.blockId, block);
        ASSERT_EQ(info.status, FrameStatus::Complete) << "frame " << block;
        for (size_t i = 0; i < kWidth; ++i) {
            ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 + block)) << "frame " << block << " byte " << i;
        }
    }
    EXPECT_EQ(stats_.framesSkipped.load(), 0u);
    EXPECT_EQ(stats_.packetsMissing.load(), 0u);
    EXPECT_EQ(stats_.framesIncomplete.load(), 0u);
    // Seven packets per frame, a leader, five data packets and a trailer, make 140 for 20 frames.
    // Stray packets must not be counted even as received.
    EXPECT_EQ(stats_.packetsReceived.load(), kFrames * 7) << "only the device's packets are taken";
}

// Sends one UDP datagram as a hand-made IPv4 packet from the camera's address and port, its UDP
// checksum right or spoilt; false when the process may not open a raw socket.
bool sendRawUdp(uint32_t from, uint16_t fromPort, Endpoint to, std::span<const uint8_t> payload,
                bool goodSum) {
    // With IPPROTO_RAW the caller supplies the IPv4 header itself, which is what allows a UDP
    // checksum of our choosing.
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> packet(28 + payload.size());
    // Version 4 and a header of five words, 20 bytes. The header checksum at offset 10 stays zero,
    // as Linux fills it in on sending.
    packet[0] = 0x45;
    wire::storeBe16(&packet[2], static_cast<uint16_t>(packet.size()));
    wire::storeBe16(&packet[6], 0x4000); // do not fragment
    packet[8] = 64;
    packet[9] = IPPROTO_UDP;
    wire::storeBe32(&packet[12], from);
    wire::storeBe32(&packet[16], to.address);
    uint8_t* udp = &packet[20];
    wire::storeBe16(udp, fromPort);
    wire::storeBe16(udp + 2, to.port);
    wire::storeBe16(udp + 4, static_cast<uint16_t>(8 + payload.size()));
    std::copy(payload.begin(), payload.end(), udp + 8);
    // The UDP checksum also covers a pseudo header: both addresses (bytes 12 to 19), the protocol
    // and the UDP length. The checksum field itself must still be zero while the sum is taken.
    uint64_t sum = 0;
    for (size_t i = 12; i < 20; i += 2) {
        sum += wire::loadBe16(&packet[i]);
    }
    sum += IPPROTO_UDP + 8 + payload.size();
    for (size_t i = 0; i < 8 + payload.size(); i += 2) {
        // An odd last byte counts as the high half of a word padded with zero. With the 9-byte
        // payload used below the UDP part is 17 bytes, so the byte at 16 takes this branch.
        sum += i + 1 < 8 + payload.size() ? wire::loadBe16(udp + i) : uint64_t{udp[i]} << 8;
    }
    // Folds the carries back in until 16 bits remain: 0x2FFFE becomes 0x10000, then 1.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    const auto checksum = static_cast<uint16_t>(~sum);
    // Zero in this field means that no checksum was sent, so a computed zero goes out as 0xFFFF.
    wire::storeBe16(udp + 6,
                    static_cast<uint16_t>(goodSum ? (checksum == 0 ? 0xFFFF : checksum) : checksum ^ 0x0101));
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_addr.s_addr = htonl(to.address);
    // The destination port is already in the UDP header, so the one in the socket address stays 0.
    const bool sent = ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&dest),
                               sizeof dest) == static_cast<ssize_t>(packet.size());
    ::close(fd);
    return sent;
}

// A datagram whose UDP checksum does not match (corrupted on the way) never reaches a frame; the same
// packet intact does. Hand-made packets carry a checksum the kernel has not vouched for, so the ring
// path checks it itself.
TEST_P(ReceiverTest, ADatagramWithABadChecksumNeverReachesTheFrame) {
    Receiver receiver(std::move(data_), setup(), sink_, stats_);
    FrameAssembler::Config config;
    config.packetSize = kPacketSize;
    config.maxBufferSize = kWidth;
    config.settings.resendEnabled = false;
    config.settings.packetTimeoutMs = 2000;
    config.settings.frameTimeoutMs = 4000;
    config.settings.receivePath = GetParam();
    ASSERT_EQ(receiver.startAcquisition(config), Status::Success);

    gvsp::ImageLeader l;
    l.payloadType = gvsp::kPayloadTypeImage;
    l.pixelFormat = kMono8;
    l.width = kWidth;
    l.height = 1;
    std::array<uint8_t, gvsp::kImageLeaderSize> leader{};
    ASSERT_EQ(gvsp::writeImageLeader(leader, l), leader.size());
    send({0, 1, gvsp::Format::Leader, 0, false}, leader);
    for (uint32_t pid = 1; pid <= 4; ++pid) {
        data(pid);
    }
    std::array<uint8_t, 8> trailer{};
    ASSERT_EQ(gvsp::writeTrailer(trailer, {gvsp::kPayloadTypeImage, 1}), trailer.size());
    send({0, 1, gvsp::Format::Trailer, 6, false}, trailer);
    // Packet 5 holds byte 400 of the line: 400 * 7 mod 256.
    std::array<uint8_t, 9> five{};
    ASSERT_EQ(gvsp::writeHeader(five, {0, 1, gvsp::Format::Payload, 5, false}), 8u);
    five[8] = static_cast<uint8_t>(400 * 7);
    std::array<uint8_t, 9> spoilt = five;
    spoilt[8] ^= 0xFF;
    const uint16_t port = device_.localEndpoint().port;
    if (!sendRawUdp(camera_, port, destination_, spoilt, false)) {
        GTEST_SKIP() << "sending hand-made IPv4 packets needs CAP_NET_RAW";
    }
    EXPECT_FALSE(sink_.waitForFrame(milliseconds(200))) << "the corrupted packet completed the frame";
    ASSERT_TRUE(sendRawUdp(camera_, port, destination_, five, true));
    const auto frame = sink_.waitForFrame(milliseconds(1000));
    ASSERT_TRUE(frame) << "the intact packet, checksum and all, was not taken";
    EXPECT_EQ(frame->status, FrameStatus::Complete);
    for (size_t i = 0; i < kWidth; ++i) {
        ASSERT_EQ(sink_.memory[i], static_cast<uint8_t>(i * 7)) << "byte " << i;
    }
    if (GetParam() == ReceivePath::Ring) {
        // Only the two hand-made datagrams were checked here: the kernel marks the others, sent through a
        // UDP socket of this host, as its own with the checksum still to fill in, and its word is taken.
        EXPECT_EQ(stats_.checksumsComputed.load(), 2u);
        EXPECT_GE(stats_.packetsDropped.load(), 1u) << "the corrupted datagram was not counted";
    }
    receiver.stopAcquisition();
}

INSTANTIATE_TEST_SUITE_P(Paths, ReceiverTest, testing::Values(ReceivePath::Socket, ReceivePath::Ring),
                         [](const testing::TestParamInfo<ReceivePath>& path) {
                             return std::string(path.param == ReceivePath::Ring ? "Ring" : "Socket");
                         });

} // namespace
} // namespace corvan
