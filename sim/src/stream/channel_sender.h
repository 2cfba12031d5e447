// Sends the GVSP packets of one stream channel: whole frames in sendmmsg batches of one datagram per packet,
// paced by the camera's link, resends from the frame history, and test packets. With offload requested,
// runs of full packets go as one segmented send where the kernel, the path and the absence of packet
// sockets allow.
//
// Owned and used by the camera's stream thread, as is the pacer it borrows; the counters are atomics read
// by any thread.
#pragma once

#include "gvcp/gvcp_packet.h"
#include "gvsp/gvsp_packet.h"
#include "net/udp_socket.h"
#include "stream/fault_injector.h"
#include "stream/frame_history.h"
#include "stream/link_pacer.h"
#include "stream/stream_job.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <sys/socket.h>
#include <vector>

namespace camsim {

struct ChannelCounters {
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint64_t> packets{0};
    std::atomic<uint64_t> resentPackets{0};
    std::atomic<uint64_t> unavailable{0};
    std::atomic<uint64_t> droppedPackets{0};
};

class ChannelSender {
public:
    static constexpr size_t kBatch = 64;       // messages per sendmmsg call
    static constexpr size_t kMaxPackets = 512; // packets per sendmmsg call (two iovecs each)

    // `pacer` is the camera's link, shared by its channels; it must outlive the sender.
    ChannelSender(uint32_t sourceAddress, FaultInjector faults, LinkPacer& pacer, bool offload,
                  uint32_t pathMtu = 0);

    // Rebinds the socket when the camera moved to another address; returns the source port in use.
    uint16_t bindTo(uint32_t sourceAddress);
    uint16_t sourcePort() const { return sourcePort_; }

    // Sends the next block: leader, payload and trailer packets.
    void sendFrame(const StreamJob& job);
    // Renders the block that will follow, while the channel would otherwise wait.
    void prepareNext(const StreamJob& job);
    void resend(const gvcp::PacketResendCommand& request, const StreamJob& job);
    void sendTestPacket(const StreamJob& job);
    // Block ids start again at 1 (a newly opened stream channel).
    void restartBlockIds();

    const ChannelCounters& counters() const { return counters_; }

private:
    uint64_t nextBlockId(bool extendedIds) const;
    void planFirstTransmission(const FrameSlot& slot);
    // Sends the given packets of `slot`; returns how many the kernel took.
    size_t sendPackets(const FrameSlot& slot, const std::vector<uint32_t>& ids, const StreamJob& job);
    // Writes packet `packetId`'s header into headers_[header] and its iovecs from iov_[iov]; returns the
    // iovecs used and the datagram size.
    std::pair<size_t, size_t> buildPacket(size_t header, size_t iov, const FrameSlot& slot,
                                          uint32_t packetId);
    // Segmentation offload: the kernel cuts one large send into packets of `segment` bytes.
    size_t segmentsPerSend(size_t segment);
    // Offload requested, and nothing on this path would see the unsegmented sends.
    bool offloadAllowed() const;
    void sendUnavailable(uint64_t blockId, uint32_t packetId, const StreamJob& job);
    [[nodiscard]] bool applySocketOptions(const StreamJob& job);

    net::UdpSocket socket_;
    uint32_t boundAddress_{0};
    uint16_t sourcePort_{0};
    std::optional<bool> doNotFragment_;
    std::optional<net::Endpoint> connectedTo_;
    FaultInjector faults_;
    FrameHistory history_;
    uint64_t blockCounter_{0}; // blocks sent since the ids restarted
    ChannelCounters counters_;

    // Scratch space reused by every batch: nothing is allocated per frame once the sizes settled.
    std::vector<uint32_t> order_;
    std::vector<uint32_t> resendIds_;
    std::array<std::array<uint8_t, 64>, kMaxPackets> headers_{};
    std::array<iovec, 2 * kMaxPackets> iov_{};
    std::array<mmsghdr, kBatch> messages_{};
    std::array<size_t, kBatch> packetsIn_{};
    std::array<std::chrono::nanoseconds, kBatch> linkTimeOf_{}; // each message's time on the link
    LinkPacer& pacer_;
    const bool offloadRequested_;
    const uint32_t pathMtu_; // 0: none; packets above it never arrive
    // Whether a datagram of `ipBytes` crosses the path.
    bool crossesPath(size_t ipBytes) const { return pathMtu_ == 0 || ipBytes <= pathMtu_; }
    bool noPacketSockets_{false}; // checked before each frame while offload is requested
    size_t segmentSize_{0};       // UDP_SEGMENT currently set on the socket (0: none)
    bool kernelOffload_{true};    // the kernel knows UDP_SEGMENT
    bool offloadWorks_{true};     // ... and the current path takes segmented sends
    std::vector<uint8_t> testPacket_;
};

} // namespace camsim
