// The ring path's UDP checksum against a word-by-word reference, and which datagrams it is computed for:
// only those that carry a checksum the kernel did not check.
#include "stream/packet_ring.h"
#include "stream/udp_checksum.h"
#include "wire/byte_io.h"

#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <random>
#include <vector>

namespace corvan {
namespace {

// RFC 1071's way: big-endian 16-bit words one by one, an odd last byte padded, carries folded.
uint16_t referenceSum(const uint8_t* p, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) {
        sum += wire::loadBe16(p + i);
    }
    if (n % 2 != 0) {
        sum += uint64_t{p[n - 1]} << 8;
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(sum);
}

TEST(UdpChecksumTest, SumsAsTheWordByWordReferenceAtEveryLengthAndAlignment) {
    std::mt19937 random(27);
    std::vector<uint8_t> bytes(9100);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    for (size_t start = 0; start < 8; ++start) {
        for (size_t n = 0; n <= 600; ++n) {
            ASSERT_EQ(onesComplementSum(bytes.data() + start, n), referenceSum(bytes.data() + start, n))
                << "start " << start << " length " << n;
        }
        for (const size_t n : {1464u, 1471u, 8164u, 8999u}) {
            ASSERT_EQ(onesComplementSum(bytes.data() + start, n), referenceSum(bytes.data() + start, n))
                << "start " << start << " length " << n;
        }
    }
    // All ones: every addition carries.
    const std::vector<uint8_t> ones(1000, 0xFF);
    EXPECT_EQ(onesComplementSum(ones.data(), ones.size()), 0xFFFF);
    // The worked example of RFC 1071, 1.4.
    const uint8_t example[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(onesComplementSum(example, sizeof example), 0xDDF2);
}

// One datagram as the ring holds it: a tpacket3_hdr, then the IPv4 packet at tp_net.
class RingPacket {
public:
    RingPacket(uint32_t status, bool withChecksum, bool goodChecksum) : bytes_(kNet + 28 + kPayload, 0) {
        uint8_t* ip = bytes_.data() + kNet;
        ip[0] = 0x45;
        wire::storeBe16(ip + 2, 28 + kPayload);
        ip[8] = 64;
        ip[9] = IPPROTO_UDP;
        wire::storeBe32(ip + 12, 0xA9FE0102); // 169.254.1.2
        wire::storeBe32(ip + 16, 0xA9FE0101);
        uint8_t* udp = ip + 20;
        wire::storeBe16(udp, 40000);
        wire::storeBe16(udp + 2, 50000);
        wire::storeBe16(udp + 4, 8 + kPayload);
        for (size_t i = 0; i < kPayload; ++i) {
            udp[8 + i] = static_cast<uint8_t>(i * 13 + 5);
        }
        if (withChecksum) {
            uint32_t sum =
                referenceSum(ip + 12, 8) + IPPROTO_UDP + 8 + kPayload + referenceSum(udp, 8 + kPayload);
            while (sum >> 16) {
                sum = (sum & 0xFFFF) + (sum >> 16);
            }
            const auto checksum = static_cast<uint16_t>(~sum);
            wire::storeBe16(udp + 6, static_cast<uint16_t>((checksum == 0 ? 0xFFFF : checksum) ^
                                                           (goodChecksum ? 0 : 0x0400)));
        }
        tpacket3_hdr h{};
        h.tp_snaplen = h.tp_len = 28 + kPayload;
        h.tp_net = kNet;
        h.tp_status = TP_STATUS_USER | status;
        std::memcpy(bytes_.data(), &h, sizeof h);
    }
    const uint8_t* data() const { return bytes_.data(); }

    static constexpr size_t kPayload = 1401; // odd: the padded last byte counts
    static constexpr uint16_t kNet = 80;

private:
    std::vector<uint8_t> bytes_;
};

struct ChecksumCase {
    const char* name;
    uint32_t status;   // what the kernel said of the checksum
    bool withChecksum; // the sender filled it in (0 otherwise)
    bool goodChecksum; // ... correctly
    bool accepted;     // the datagram reaches the frame assembler
    uint64_t computed; // checksums computed here
};

class RingChecksum : public testing::TestWithParam<ChecksumCase> {};

TEST_P(RingChecksum, IsComputedOnlyWhenTheKernelDidNotCheckIt) {
    const ChecksumCase& c = GetParam();
    const RingPacket packet(c.status, c.withChecksum, c.goodChecksum);
    PacketRing::Datagram d;
    PacketRing::Counts counts;
    EXPECT_EQ(PacketRing::parse(packet.data(), d, counts), c.accepted);
    EXPECT_EQ(counts.checksums, c.computed);
    if (c.accepted) {
        EXPECT_EQ(d.sourcePort, 40000);
        ASSERT_EQ(d.payload.size(), RingPacket::kPayload);
        EXPECT_EQ(d.payload[RingPacket::kPayload - 1],
                  static_cast<uint8_t>((RingPacket::kPayload - 1) * 13 + 5));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, RingChecksum,
    testing::Values(ChecksumCase{"NotCheckedGood", 0, true, true, true, 1},
                    ChecksumCase{"NotCheckedBadIsDropped", 0, true, false, false, 1},
                    ChecksumCase{"NoChecksum", 0, false, false, true, 0},
                    // The kernel's word is taken: a checksum it checked is not computed again.
                    ChecksumCase{"KernelCheckedIt", TP_STATUS_CSUM_VALID, true, true, true, 0},
                    ChecksumCase{"KernelCheckedItNotRecomputed", TP_STATUS_CSUM_VALID, true, false, true, 0},
                    // This host's own datagram, its checksum left for the adapter to fill in.
                    ChecksumCase{"NotReadyYet", TP_STATUS_CSUMNOTREADY, true, false, true, 0}),
    [](const testing::TestParamInfo<ChecksumCase>& i) { return i.param.name; });

} // namespace
} // namespace corvan
