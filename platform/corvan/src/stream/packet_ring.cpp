// Packet-socket ring set-up, its kernel filter, and the checks on each datagram taken from it.
#include "stream/packet_ring.h"

#include "stream/udp_checksum.h"
#include "wire/byte_io.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <linux/filter.h>
#include <net/ethernet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace corvan {

namespace {

constexpr uint32_t kMaxSnap = 0x40000; // whole datagrams: more than any IPv4 packet
// 30 ms of a 10 Gbit/s stream; beyond it the kernel takes long to find the memory, for little gain.
constexpr size_t kMaxRingBytes = 32u << 20;

Status statusOf(int error) {
    return error == EPERM || error == EACCES ? Status::AccessDenied : Status::Error;
}

} // namespace

bool PacketRing::permitted() {
    const wire::UniqueFd probe(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return probe.valid();
}

Status PacketRing::open(const Filter& filter, size_t bytes, PacketRing& out) {
    // Protocol 0 receives nothing until bound, so no datagram slips past the filter in between.
    PacketRing ring;
    ring.fd_.reset(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!ring.fd_.valid()) {
        return statusOf(errno);
    }
    const int fd = ring.fd_.get();
    if (Status s = ring.attach(filter); !ok(s)) {
        return s;
    }
    const int version = TPACKET_V3;
    if (::setsockopt(fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0) {
        return statusOf(errno);
    }
    tpacket_req3 req{};
    req.tp_block_size = kBlockSize;
    req.tp_block_nr =
        static_cast<unsigned>(std::clamp<size_t>(std::min(bytes, kMaxRingBytes) / kBlockSize, 8, 1024));
    req.tp_frame_size = TPACKET_ALIGNMENT << 7; // V3 packs datagrams; the frame size only has to be valid
    req.tp_frame_nr = req.tp_block_size / req.tp_frame_size * req.tp_block_nr;
    req.tp_retire_blk_tov = kBlockTimeoutMs;
    if (::setsockopt(fd, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) {
        return statusOf(errno);
    }
    const size_t length = size_t{req.tp_block_size} * req.tp_block_nr;
    void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        return Status::Error;
    }
    ring.map_ = std::unique_ptr<uint8_t, detail::Unmap>(static_cast<uint8_t*>(map), detail::Unmap{length});
    ring.blocks_ = req.tp_block_nr;
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_IP);
    where.sll_ifindex = filter.ifIndex;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        return statusOf(errno);
    }
    out = std::move(ring);
    return Status::Success;
}

Status PacketRing::setFilter(const Filter& filter) {
    return attach(filter);
}

Status PacketRing::attach(const Filter& filter) {
    // Offsets from the IPv4 header (a datagram socket's filter sees the packet from there).
    std::array<sock_filter, 14> code{};
    size_t n = 0;
    std::array<size_t, 6> toDrop{}; // instructions whose false branch leaves for the drop
    size_t jumps = 0;
    const auto stmt = [&](uint16_t op, uint32_t k) { code[n++] = BPF_STMT(op, k); };
    const auto unlessEqual = [&](uint32_t k) {
        toDrop[jumps++] = n;
        code[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, 0, 0);
    };
    stmt(BPF_LD | BPF_B | BPF_ABS, 9); // protocol
    unlessEqual(IPPROTO_UDP);
    stmt(BPF_LD | BPF_W | BPF_ABS, 12); // source address
    unlessEqual(filter.sourceAddress);
    stmt(BPF_LD | BPF_H | BPF_ABS, 6); // flags and fragment offset: fragments go to the socket path
    const size_t fragmentJump = n;
    code[n++] = BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x3FFF, 0, 0);
    stmt(BPF_LDX | BPF_B | BPF_MSH, 0); // X = IPv4 header length
    stmt(BPF_LD | BPF_H | BPF_IND, 2);  // destination port
    unlessEqual(filter.destinationPort);
    if (filter.sourcePort != 0) {
        stmt(BPF_LD | BPF_H | BPF_IND, 0);
        unlessEqual(filter.sourcePort);
    }
    stmt(BPF_RET | BPF_K, kMaxSnap);
    const size_t drop = n;
    stmt(BPF_RET | BPF_K, 0);
    for (size_t j = 0; j < jumps; ++j) {
        code[toDrop[j]].jf = static_cast<uint8_t>(drop - toDrop[j] - 1);
    }
    code[fragmentJump].jt = static_cast<uint8_t>(drop - fragmentJump - 1);
    const sock_fprog program{static_cast<unsigned short>(n), code.data()};
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        return statusOf(errno);
    }
    filter_ = filter;
    return Status::Success;
}

bool PacketRing::blockReady(size_t i) const {
    auto* desc = reinterpret_cast<tpacket_block_desc*>(block(i));
    return (__atomic_load_n(&desc->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER) != 0;
}

void PacketRing::releaseBlock(size_t i) {
    auto* desc = reinterpret_cast<tpacket_block_desc*>(block(i));
    __atomic_store_n(&desc->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
}

bool PacketRing::parse(const uint8_t* packet, Datagram& out, Counts& counts) {
    const auto* h = reinterpret_cast<const tpacket3_hdr*>(packet);
    if (h->tp_snaplen < h->tp_len || h->tp_snaplen < 28) {
        return false;
    }
    const uint8_t* ip = packet + h->tp_net;
    const size_t ipHeader = size_t{ip[0] & 0x0Fu} * 4;
    const size_t total = wire::loadBe16(ip + 2);
    if ((ip[0] >> 4) != 4 || ipHeader < 20 || total > h->tp_snaplen || total < ipHeader + 8 ||
        (wire::loadBe16(ip + 6) & 0x3FFF) != 0 || ip[9] != IPPROTO_UDP) {
        return false;
    }
    const uint8_t* udp = ip + ipHeader;
    const size_t udpLength = wire::loadBe16(udp + 4);
    if (udpLength < 8 || udpLength > total - ipHeader) {
        return false;
    }
    // The kernel has not checked the UDP checksum for us unless it says so (or the datagram is ours to
    // compute, as on loopback); a corrupted payload must not reach a frame.
    const bool checked = (h->tp_status & (TP_STATUS_CSUM_VALID | TP_STATUS_CSUMNOTREADY)) != 0;
    if (!checked && wire::loadBe16(udp + 6) != 0) {
        ++counts.checksums;
        if (!udpChecksumOk(ip, udp, udpLength)) {
            return false;
        }
    }
    out.sourcePort = wire::loadBe16(udp);
    out.payload = {udp + 8, udpLength - 8};
    return true;
}

} // namespace corvan
