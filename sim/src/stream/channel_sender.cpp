// GVSP transmission of one stream channel.
#include "stream/channel_sender.h"

#include "host/packet_taps.h"
#include "host/socket_errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/udp.h>
#include <poll.h>
#include <system_error>

namespace camsim {

namespace {
constexpr int kSendBufferBytes = 4 << 20;
constexpr uint32_t kMaxResendRange = 1u << 16;
constexpr int kFullBufferRetries = 200;
} // namespace

ChannelSender::ChannelSender(uint32_t sourceAddress, FaultInjector faults, LinkPacer& pacer, bool offload,
                             uint32_t pathMtu)
    : faults_(faults), pacer_(pacer), offloadRequested_(offload), pathMtu_(pathMtu) {
    bindTo(sourceAddress);
}

uint16_t ChannelSender::bindTo(uint32_t sourceAddress) {
    if (sourceAddress == boundAddress_ && sourcePort_ != 0) {
        return sourcePort_;
    }
    net::UdpSocket fresh = host::openSocket();
    host::orThrow(fresh.bind({sourceAddress, 0}), "bind");
    // A smaller buffer only means more waiting for room.
    (void)fresh.setSendBuffer(kSendBufferBytes);
    host::orThrow(fresh.enableBroadcast(), "SO_BROADCAST");
    socket_ = std::move(fresh);
    boundAddress_ = sourceAddress;
    sourcePort_ = socket_.localEndpoint().port;
    doNotFragment_.reset();
    connectedTo_.reset();
    segmentSize_ = 0; // a fresh socket has no segment size set
    return sourcePort_;
}

void ChannelSender::restartBlockIds() {
    blockCounter_ = 0;
    history_.clear();
}

uint64_t ChannelSender::nextBlockId(bool extendedIds) const {
    // 16-bit ids run from 1 to 65535 and skip 0, which means "no block".
    return extendedIds ? blockCounter_ + 1 : (blockCounter_ % 0xFFFF) + 1;
}

bool ChannelSender::applySocketOptions(const StreamJob& job) {
    // Runs on the stream thread: a socket that cannot be set up costs this block, never the thread.
    try {
        bindTo(job.sourceAddress);
        if (doNotFragment_ != job.doNotFragment) {
            host::orThrow(socket_.setDoNotFragment(job.doNotFragment), "IP_MTU_DISCOVER");
            doNotFragment_ = job.doNotFragment;
        }
        if (connectedTo_ != job.destination) {
            connectedTo_.reset();
            if (net::isMulticast(job.destination.address)) {
                host::orThrow(socket_.setMulticastInterface(job.sourceAddress), "IP_MULTICAST_IF");
            }
            host::orThrow(socket_.connect(job.destination), "connect");
            connectedTo_ = job.destination;
            offloadWorks_ = kernelOffload_; // a new path: try segmentation again
        }
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void ChannelSender::prepareNext(const StreamJob& job) {
    history_.prepare(job.geometry, nextBlockId(job.extendedIds), job.extendedIds);
}

void ChannelSender::sendFrame(const StreamJob& job) {
    const bool ready = applySocketOptions(job);
    const uint64_t blockId = nextBlockId(job.extendedIds);
    FrameSlot& slot = history_.frame(job.geometry, blockId, job.extendedIds);
    slot.timestamp = job.timestamp;
    slot.packetPayload =
        static_cast<uint32_t>(job.packetSize - gvsp::kIpUdpOverhead - gvsp::headerSize(job.extendedIds));
    slot.payloadPackets =
        static_cast<uint32_t>((slot.data.size() + slot.packetPayload - 1) / slot.packetPayload);
    planFirstTransmission(slot);
    if (offloadRequested_) {
        // A capture may start at any time: look again before every frame.
        noPacketSockets_ = !host::packetSocketsOpen();
    }
    const size_t sent = ready ? sendPackets(slot, order_, job) : 0;
    counters_.packets.fetch_add(sent, std::memory_order_relaxed);
    counters_.blocks.fetch_add(1, std::memory_order_relaxed);
    ++blockCounter_;
}

void ChannelSender::planFirstTransmission(const FrameSlot& slot) {
    order_.clear();
    const uint32_t last = slot.payloadPackets + 1; // the trailer's packet id
    for (uint32_t id = 0; id <= last; ++id) {
        if (faults_.active() && faults_.drop(slot.blockId, id)) {
            counters_.droppedPackets.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        order_.push_back(id);
        if (faults_.active() && faults_.duplicate(slot.blockId, id)) {
            order_.push_back(id);
        }
    }
    if (faults_.active()) {
        for (size_t i = 0; i + 1 < order_.size(); ++i) {
            if (faults_.reorder(slot.blockId, order_[i])) {
                std::swap(order_[i], order_[i + 1]);
                ++i;
            }
        }
    }
}

std::pair<size_t, size_t> ChannelSender::buildPacket(size_t header, size_t iov, const FrameSlot& slot,
                                                     uint32_t packetId) {
    auto& bytes = headers_[header];
    size_t headerBytes = 0;
    size_t dataBytes = 0;
    if (packetId == 0) {
        const gvsp::ImageLeader image{
            gvsp::kPayloadTypeImage, slot.timestamp,        slot.geometry.pixelFormat, slot.geometry.width,
            slot.geometry.height,    slot.geometry.offsetX, slot.geometry.offsetY};
        headerBytes = gvsp::writeImageLeader(bytes, slot.extendedIds, slot.blockId, image);
    } else if (packetId == slot.payloadPackets + 1) {
        headerBytes =
            gvsp::writeImageTrailer(bytes, slot.extendedIds, slot.blockId, packetId, slot.geometry.height);
    } else {
        headerBytes =
            gvsp::writeHeader(bytes, slot.extendedIds, 0, slot.blockId, gvsp::Format::Payload, packetId);
        const size_t offset = size_t{packetId - 1} * slot.packetPayload;
        dataBytes = std::min<size_t>(slot.packetPayload, slot.data.size() - offset);
        iov_[iov + 1].iov_base = const_cast<uint8_t*>(slot.data.data() + offset); // sendmmsg only reads it
        iov_[iov + 1].iov_len = dataBytes;
    }
    iov_[iov].iov_base = bytes.data();
    iov_[iov].iov_len = headerBytes;
    return {dataBytes != 0 ? 2 : 1, headerBytes + dataBytes};
}

bool ChannelSender::offloadAllowed() const {
    // Only on loopback, where the super-packets never leave the host, and only while no packet socket
    // could see them: a capture or a raw receiver expects one GVSP packet per datagram, as on a wire.
    constexpr uint32_t kLoopbackNet = 0x7F000000;
    return offloadRequested_ && offloadWorks_ && noPacketSockets_ &&
           (boundAddress_ & 0xFF000000) == kLoopbackNet;
}

size_t ChannelSender::segmentsPerSend(size_t segment) {
    // With a segment size set, the kernel refuses even single datagrams on a path whose MTU is smaller
    // than the segment; so sending packet by packet clears it rather than leaving it behind.
    const size_t wanted = offloadAllowed() ? segment : 0;
    if (segmentSize_ != wanted) {
        const int value = static_cast<int>(wanted);
        if (::setsockopt(socket_.fd(), SOL_UDP, UDP_SEGMENT, &value, sizeof value) != 0) {
            if (wanted != 0) {
                kernelOffload_ = offloadWorks_ = false; // an older kernel: one packet per message
            }
            return 1;
        }
        segmentSize_ = wanted;
    }
    if (wanted == 0) {
        return 1;
    }
    constexpr size_t kMaxSegments = 64;              // the kernel's limit per send
    constexpr size_t kMaxDatagram = 0xFFFF - 20 - 8; // one IPv4 datagram before segmentation
    return std::clamp<size_t>(kMaxDatagram / segment, 1, kMaxSegments);
}

size_t ChannelSender::sendPackets(const FrameSlot& slot, const std::vector<uint32_t>& ids,
                                  const StreamJob& job) {
    const bool paced = pacer_.paces(job.delayNs);
    // A full packet (header and a whole payload slice) is the unit the kernel cuts large sends into.
    const size_t fullPacket = gvsp::headerSize(slot.extendedIds) + slot.packetPayload;
    if (!crossesPath(fullPacket + gvsp::kIpUdpOverhead)) {
        return ids.size(); // sent, and lost on the path: the receiver asks again, in vain
    }
    size_t perSend = segmentsPerSend(fullPacket);
    size_t done = 0;
    int fullRetries = 0;
    while (done < ids.size()) {
        // Group the next packets into messages: runs of full packets share one message when segmented,
        // anything shorter (leader, trailer, the last slice) ends its message. A paced batch holds what
        // the link carries in one pacing slice, so that a sleep between batches stays worth its cost.
        size_t messages = 0, iov = 0, packets = 0;
        std::chrono::nanoseconds batchTime{0};
        const auto roomInSlice = [&] { return !paced || batchTime < LinkPacer::kSlice; };
        while (done + packets < ids.size() && messages < kBatch && packets < kMaxPackets && roomInSlice()) {
            const size_t first = iov;
            size_t segments = 0;
            std::chrono::nanoseconds messageTime{0}; // link time, without the delays
            while (done + packets < ids.size() && packets < kMaxPackets && segments < perSend &&
                   roomInSlice()) {
                const auto [used, size] = buildPacket(packets, iov, slot, ids[done + packets]);
                iov += used;
                ++packets;
                ++segments;
                const auto onLink = pacer_.linkTime(size + gvsp::kIpUdpOverhead);
                messageTime += onLink;
                batchTime += onLink + std::chrono::nanoseconds(job.delayNs);
                if (size != fullPacket) {
                    break;
                }
            }
            msghdr& m = messages_[messages].msg_hdr;
            m = msghdr{};
            m.msg_iov = &iov_[first];
            m.msg_iovlen = iov - first;
            packetsIn_[messages] = segments;
            linkTimeOf_[messages] = messageTime;
            ++messages;
        }
        if (paced && !pacer_.waitTurn()) {
            break; // the camera stops: the rest of the block is not sent
        }
        const auto sentAt = LinkPacer::Clock::now();
        const int sent =
            ::sendmmsg(socket_.fd(), messages_.data(), static_cast<unsigned>(messages), MSG_NOSIGNAL);
        if (sent < 0) {
            if (perSend > 1 &&
                (errno == EMSGSIZE || errno == EINVAL || errno == EIO || errno == EOPNOTSUPP)) {
                // The path cannot take segmented sends (MTU below the packet size, no checksum offload):
                // send packet by packet from now on, letting the kernel fragment where it may.
                offloadWorks_ = false;
                perSend = segmentsPerSend(fullPacket);
                continue;
            }
            if ((errno == EAGAIN || errno == ENOBUFS) && ++fullRetries < kFullBufferRetries) {
                pollfd p{socket_.fd(), POLLOUT, 0};
                (void)::poll(&p, 1, 5);
                continue;
            }
            break; // unreachable destination, packet larger than the path allows, ...: the block is lost
        }
        fullRetries = 0;
        std::chrono::nanoseconds linkTime{0};
        size_t packetsSent = 0;
        for (int i = 0; i < sent; ++i) {
            packetsSent += packetsIn_[static_cast<size_t>(i)];
            linkTime += linkTimeOf_[static_cast<size_t>(i)];
        }
        done += packetsSent;
        if (paced) {
            pacer_.sent(sentAt, linkTime, std::chrono::nanoseconds(uint64_t{job.delayNs} * packetsSent));
        }
    }
    return done;
}

void ChannelSender::sendUnavailable(uint64_t blockId, uint32_t packetId, const StreamJob& job) {
    std::array<uint8_t, gvsp::kExtendedHeaderSize> header{};
    const size_t size =
        gvsp::writeHeader(header, job.extendedIds, static_cast<uint16_t>(gvcp::Status::PacketUnavailable),
                          blockId, gvsp::Format::Payload, packetId);
    (void)socket_.sendTo(job.destination, std::span<const uint8_t>(header).first(size));
    counters_.unavailable.fetch_add(1, std::memory_order_relaxed);
}

void ChannelSender::resend(const gvcp::PacketResendCommand& request, const StreamJob& job) {
    if (!applySocketOptions(job)) {
        return;
    }
    const FrameSlot* slot = history_.find(request.blockId, job.extendedIds);
    if (slot == nullptr) {
        sendUnavailable(request.blockId, request.firstPacket, job);
        return;
    }
    const uint32_t lastId = slot->payloadPackets + 1;
    resendIds_.clear();
    const uint32_t last = std::min({request.lastPacket, lastId, request.firstPacket + kMaxResendRange});
    for (uint32_t id = request.firstPacket; id <= last && request.firstPacket <= lastId; ++id) {
        resendIds_.push_back(id);
    }
    const size_t sent = sendPackets(*slot, resendIds_, job);
    counters_.packets.fetch_add(sent, std::memory_order_relaxed);
    counters_.resentPackets.fetch_add(sent, std::memory_order_relaxed);
    if (request.lastPacket > lastId) {
        sendUnavailable(request.blockId, std::max(request.firstPacket, lastId + 1), job);
    }
}

void ChannelSender::sendTestPacket(const StreamJob& job) {
    if (!applySocketOptions(job)) {
        return;
    }
    // The test packet probes the path for the configured size, so it is never fragmented.
    if (!socket_.setDoNotFragment(true)) {
        return;
    }
    doNotFragment_.reset();
    if (!crossesPath(job.packetSize)) {
        return; // too large for the path: it never arrives, which is what the test packet finds out
    }
    testPacket_.assign(job.packetSize - gvsp::kIpUdpOverhead, 0);
    gvsp::writeHeader(testPacket_, false, 0, 0, gvsp::Format::Payload, 0);
    (void)socket_.sendTo(job.destination, testPacket_);
}

} // namespace camsim
