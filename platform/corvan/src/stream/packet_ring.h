// A packet-socket receive ring for one stream: an AF_PACKET socket with a TPACKET_V3 ring mapped into
// the process, a kernel filter that passes only the stream's UDP datagrams (the device's address, our
// port, and once known the device's source port), and a walk over the blocks the kernel hands over that
// gives each datagram's UDP payload in place, then releases the block.
//
// The kernel copies a datagram once, into the ring; the caller copies its payload once, into the frame
// buffer. A socket's recvmmsg path costs a second kernel copy plus per-datagram syscall work.
//
// Thread-bound: used by the receiver thread (and opened under its assembler lock); not thread-safe.
#pragma once

#include "handles/status.h"
#include "wire/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <linux/if_packet.h>
#include <memory>
#include <span>
#include <sys/mman.h>

namespace corvan {

namespace detail {
struct Unmap {
    size_t length = 0;
    void operator()(uint8_t* p) const { ::munmap(p, length); }
};
} // namespace detail

class PacketRing {
public:
    struct Filter {
        int ifIndex{0};
        uint32_t sourceAddress{0}; // the device
        uint16_t destinationPort{0};
        uint16_t sourcePort{0}; // 0: any
    };

    // One UDP datagram of the stream, its payload still in the ring.
    struct Datagram {
        uint16_t sourcePort{0};
        std::span<const uint8_t> payload;
    };

    // What a walk over the ring found besides datagrams.
    struct Counts {
        uint64_t malformed{0}; // not well-formed IPv4 UDP (truncated, fragments, bad checksum): skipped
        uint64_t checksums{0}; // UDP checksums computed here because the kernel had not checked them
    };

    PacketRing() = default;

    // Opens a ring of about `bytes` on the adapter. Status::AccessDenied when the process may not open a
    // packet socket (no CAP_NET_RAW), Status::Error for any other failure.
    [[nodiscard]] static Status open(const Filter& filter, size_t bytes, PacketRing& out);
    // Whether this process may open a packet socket at all (it holds CAP_NET_RAW in its namespace).
    static bool permitted();

    // Replaces the kernel filter, e.g. once the device's source port is known.
    Status setFilter(const Filter& filter);
    const Filter& filter() const { return filter_; }

    int fd() const { return fd_.get(); }
    bool valid() const { return fd_.valid(); }

    // Calls onDatagram(const Datagram&) for every datagram of the blocks the kernel has handed over, in
    // order, and gives each block back after its last datagram. Datagrams that are not well-formed IPv4
    // UDP are counted and skipped. Returns the number of blocks released.
    template <class OnDatagram>
    size_t drain(OnDatagram&& onDatagram, Counts& counts);

    // Finds the UDP payload in the packet at `packet` (one tpacket3_hdr and what follows it); false when
    // malformed. The UDP checksum is computed only when the datagram carries one and the kernel did not
    // vouch for it (TP_STATUS_CSUM_VALID) or leave it to be filled in (TP_STATUS_CSUMNOTREADY, a datagram
    // of this host's own).
    static bool parse(const uint8_t* packet, Datagram& out, Counts& counts);

    static constexpr size_t kBlockSize = 1u << 20;
    static constexpr unsigned kBlockTimeoutMs = 8; // a partly filled block is handed over after this

private:
    // The block header at index i, and whether the kernel has handed it over.
    uint8_t* block(size_t i) const { return map_.get() + i * kBlockSize; }
    bool blockReady(size_t i) const;
    void releaseBlock(size_t i);
    Status attach(const Filter& filter);

    wire::UniqueFd fd_;
    std::unique_ptr<uint8_t, detail::Unmap> map_;
    size_t blocks_{0};
    size_t next_{0}; // the block the kernel fills next
    Filter filter_;
};

// The per-block walk, inline so that the receiver's per-datagram work is not a call through a pointer.
template <class OnDatagram>
size_t PacketRing::drain(OnDatagram&& onDatagram, Counts& counts) {
    size_t released = 0;
    while (released < blocks_ && blockReady(next_)) {
        const auto* desc = reinterpret_cast<const tpacket_block_desc*>(block(next_));
        const uint32_t count = desc->hdr.bh1.num_pkts;
        const uint8_t* packet = block(next_) + desc->hdr.bh1.offset_to_first_pkt;
        for (uint32_t i = 0; i < count; ++i) {
            Datagram d;
            if (parse(packet, d, counts)) {
                onDatagram(d);
            } else {
                ++counts.malformed;
            }
            packet += reinterpret_cast<const tpacket3_hdr*>(packet)->tp_next_offset;
        }
        releaseBlock(next_);
        next_ = (next_ + 1) % blocks_;
        ++released;
    }
    return released;
}

} // namespace corvan
