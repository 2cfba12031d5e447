// Receiver thread: batched reception with predicted placement, then reassembly under the assembler lock.
#include "stream/receiver.h"

#include "gvcp/gvcp_packet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <pthread.h>

namespace corvan {

using namespace std::chrono;

size_t kernelReceiveBufferMax() {
    std::ifstream in("/proc/sys/net/core/rmem_max");
    size_t value = 0;
    in >> value;
    return value;
}

Receiver::Receiver(UdpSocket dataSocket, Setup setup, FrameSink& sink, StreamStatistics& stats)
    : socket_(std::move(dataSocket)), setup_(setup), stats_(stats), assembler_(sink, *this, stats) {
    if (ok(UdpSocket::open({setup.localAddress, 0}, resendSocket_))) {
        (void)resendSocket_.connect({setup.deviceAddress, gvcp::kPort});
    }
    stagingSize_ = 9216;
    staging_.assign(kBatch * stagingSize_, 0);
    thread_ = std::jthread([this](std::stop_token stop) {
        ::pthread_setname_np(::pthread_self(), "corvan-rx"); // seen in top -H and debuggers
        run(stop);
    });
}

Receiver::~Receiver() {
    thread_.request_stop();
    wake_.signal();
    if (thread_.joinable()) {
        thread_.join();
    }
}

Status Receiver::startAcquisition(const FrameAssembler::Config& config) {
    {
        const wire::MutexLock lock(assemblerMutex_);
        if (Status s =
                choosePath(config.settings.receivePath, size_t{config.settings.socketBufferKiB} * 1024);
            !ok(s)) {
            return s;
        }
        // Staging holds a whole datagram of the negotiated size; sized here, never per packet.
        const size_t need = std::max<size_t>(config.packetSize, 1500) + 64;
        if (need > stagingSize_) {
            stagingSize_ = need;
            staging_.assign(kBatch * stagingSize_, 0);
        }
        const size_t buffer = socket_.setReceiveBuffer(size_t{config.settings.socketBufferKiB} * 1024);
        assembler_.start(config);
        directPlacement_ = config.settings.directPlacement;
        datagramSize_ = std::max<size_t>(config.packetSize, gvsp::kIpUdpOverhead + 1) - gvsp::kIpUdpOverhead;
        pacer_.start(kBatch, buffer, datagramSize_);
        stats_.bandwidthMbps.store(0, std::memory_order_relaxed);
        stats_.frameRate.store(0, std::memory_order_relaxed);
        rates_.reset();
        seenFrames_ = stats_.framesDelivered.load(std::memory_order_relaxed);
    }
    wake_.signal(); // the thread polls the descriptor of the path now chosen
    return Status::Success;
}

Status Receiver::choosePath(ReceivePath wanted, size_t ringBytes) {
    if (wanted == ReceivePath::Socket) {
        ring_ = PacketRing{};
    } else {
        // A new acquisition may come from another source port: the filter forgets the last one.
        const PacketRing::Filter filter{setup_.ifIndex, setup_.deviceAddress, socket_.localEndpoint().port,
                                        0};
        const Status s = ring_.valid() ? ring_.setFilter(filter) : PacketRing::open(filter, ringBytes, ring_);
        if (ok(s) && ring_.valid()) {
            PacketRing::Counts stale; // what arrived between two acquisitions belongs to neither
            (void)ring_.drain([](const PacketRing::Datagram&) {}, stale);
        }
        if (!ok(s)) {
            ring_ = PacketRing{};
            if (wanted == ReceivePath::Ring) {
                return s;
            }
        }
    }
    if (Status s = socket_.dropEverything(ring_.valid()); !ok(s)) {
        ring_ = PacketRing{}; // the socket would fill up unread: stay on it instead
        (void)socket_.dropEverything(false);
        if (wanted == ReceivePath::Ring) {
            return s;
        }
    }
    stats_.receivePath.store(static_cast<uint64_t>(ring_.valid() ? ReceivePath::Ring : ReceivePath::Socket),
                             std::memory_order_relaxed);
    return Status::Success;
}

void Receiver::stopAcquisition() {
    const wire::MutexLock lock(assemblerMutex_);
    assembler_.stop(); // the rates of the last second stay readable after a stop
}

void Receiver::requestResend(uint64_t blockId, uint32_t firstPacket, uint32_t lastPacket, bool extendedIds) {
    resendId_ = static_cast<uint16_t>(resendId_ + 1);
    if (resendId_ == 0) {
        resendId_ = 1;
    }
    const gvcp::CommandBuffer command = gvcp::makePacketResend(resendId_, setup_.streamChannel, blockId,
                                                               firstPacket, lastPacket, extendedIds);
    (void)resendSocket_.send(command.view());
}

void Receiver::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        int timeoutMs = 100;
        int fd = socket_.fd();
        {
            const wire::MutexLock lock(assemblerMutex_);
            if (ring_.valid()) {
                fd = ring_.fd(); // replaced only under this lock, and the thread is woken when it is
            }
            if (assembler_.running()) {
                const auto now = FrameAssembler::Clock::now();
                assembler_.onTimer(now);
                const auto due = assembler_.nextDeadline(now);
                timeoutMs = static_cast<int>(
                    std::clamp<int64_t>(duration_cast<milliseconds>(due - now).count(), 1, 100));
            }
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready <= 0) {
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            wake_.clear();
        }
        nanoseconds rest{0};
        if ((fds[0].revents & POLLIN) != 0) {
            const wire::MutexLock lock(assemblerMutex_);
            if (ring_.valid()) {
                receiveFromRing();
            } else if (fd == socket_.fd()) {
                rest = receiveFromSocket();
            }
        }
        if (rest > nanoseconds{0}) {
            // Let a batch queue up in the socket; a stop or a new acquisition cuts the rest short.
            const timespec span{0, static_cast<long>(std::min<int64_t>(rest.count(), 999999999))};
            pollfd wake{wake_.fd(), POLLIN, 0};
            (void)::ppoll(&wake, 1, &span, nullptr);
        }
    }
}

nanoseconds Receiver::receiveFromSocket() {
    // A few full batches in a row at most, so that the time-outs are looked at between them.
    size_t total = 0;
    bool emptied = false;
    for (int round = 0; round < 8 && !emptied; ++round) {
        const size_t got = receiveBatch();
        total += got;
        emptied = got < kBatch;
    }
    return pacer_.onRead(FrameAssembler::Clock::now(), total, emptied);
}

size_t Receiver::receiveBatch() {
    const size_t predicted = assembler_.running() && directPlacement_ ? assembler_.predict(predictions_) : 0;
    for (size_t i = 0; i < kBatch; ++i) {
        uint8_t* staging = staging_.data() + i * stagingSize_;
        iovec* iov = &iovecs_[i * 3];
        msghdr& h = messages_[i].msg_hdr;
        h = msghdr{};
        h.msg_name = &senders_[i];
        h.msg_namelen = sizeof(sockaddr_in);
        h.msg_iov = iov;
        if (i < predicted) {
            // Header into scratch, payload straight into its predicted place, anything longer into staging.
            const FrameAssembler::Prediction& p = predictions_[i];
            iov[0] = {headers_[i].data(), p.headerSize};
            iov[1] = {p.destination, p.length};
            iov[2] = {staging, stagingSize_};
            h.msg_iovlen = 3;
        } else {
            iov[0] = {staging, stagingSize_};
            h.msg_iovlen = 1;
        }
    }
    const int count = ::recvmmsg(socket_.fd(), messages_.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (count <= 0) {
        return 0;
    }
    StreamStatistics::count(stats_.receiveCalls);
    const auto now = FrameAssembler::Clock::now();

    // Pass 1: find each packet's header and body. A predicted packet that is not the one its place was
    // meant for is moved out to its staging area now, before any other packet of the batch is placed.
    struct Parsed {
        bool valid{false};
        uint16_t sourcePort{0};
        gvsp::Header header;
        std::span<const uint8_t> body;
    };
    std::array<Parsed, kBatch> parsed{};
    for (int i = 0; i < count; ++i) {
        const msghdr& h = messages_[static_cast<size_t>(i)].msg_hdr;
        const size_t length = messages_[static_cast<size_t>(i)].msg_len;
        Parsed& out = parsed[static_cast<size_t>(i)];
        if ((h.msg_flags & MSG_TRUNC) != 0 ||
            ntohl(senders_[static_cast<size_t>(i)].sin_addr.s_addr) != setup_.deviceAddress) {
            StreamStatistics::count(stats_.packetsDropped);
            continue;
        }
        out.sourcePort = ntohs(senders_[static_cast<size_t>(i)].sin_port);
        uint8_t* staging = staging_.data() + static_cast<size_t>(i) * stagingSize_;
        if (static_cast<size_t>(i) < predicted) {
            const FrameAssembler::Prediction& p = predictions_[static_cast<size_t>(i)];
            // The datagram lies in three pieces: header scratch, the predicted place, then staging.
            const size_t headerPart = std::min(length, p.headerSize);
            const size_t placed = std::min(length - headerPart, p.length);
            const size_t rest = length - headerPart - placed;
            const auto header = gvsp::parseHeader({headers_[static_cast<size_t>(i)].data(), headerPart});
            if (header && header->size() == p.headerSize && rest == 0 &&
                header->format == gvsp::Format::Payload && header->blockId == p.blockId &&
                header->packetId == p.packetId) {
                out.header = *header;
                out.body = {p.destination, placed};
                out.valid = true;
                continue;
            }
            // Not the packet its place was meant for (or longer than it): join the pieces in staging, so that
            // a leader, trailer or other packet comes through whole, and parse it like any unpredicted one.
            if (length > stagingSize_) {
                StreamStatistics::count(stats_.packetsDropped);
                continue;
            }
            std::memmove(staging + headerPart + placed, staging, rest);
            std::memcpy(staging + headerPart, p.destination, placed);
            std::memcpy(staging, headers_[static_cast<size_t>(i)].data(), headerPart);
        }
        const auto header = gvsp::parseHeader({staging, length});
        if (!header) {
            StreamStatistics::count(stats_.packetsDropped);
            continue;
        }
        out.header = *header;
        out.body = {staging + header->size(), length - header->size()};
        out.valid = true;
    }
    // Pass 2: reassembly, in arrival order.
    for (int i = 0; i < count; ++i) {
        const Parsed& p = parsed[static_cast<size_t>(i)];
        if (!p.valid) {
            continue;
        }
        if (!assembler_.running()) {
            StreamStatistics::count(stats_.packetsDropped); // no acquisition: nothing to fill
            continue;
        }
        assembler_.onPacket(p.header, p.body, now, p.sourcePort);
    }
    updateRates(now);
    return static_cast<size_t>(count);
}

void Receiver::receiveFromRing() {
    const auto now = FrameAssembler::Clock::now();
    PacketRing::Counts counts;
    const size_t blocks = ring_.drain(
        [&](const PacketRing::Datagram& d) {
            assemblerMutex_.assertHeld(); // drain calls back on this thread, inside the batch
            // A sender's segmentation offload on loopback hands the ring one datagram of several packets,
            // each but the last of the device's full packet size; a socket would get them one by one.
            for (size_t at = 0; at < d.payload.size(); at += datagramSize_) {
                const auto packet = d.payload.subspan(at, std::min(datagramSize_, d.payload.size() - at));
                const auto header = gvsp::parseHeader(packet);
                if (!header || !assembler_.running()) {
                    StreamStatistics::count(stats_.packetsDropped);
                    continue;
                }
                assembler_.onPacket(*header, packet.subspan(header->size()), now, d.sourcePort);
            }
        },
        counts);
    if (blocks != 0) {
        StreamStatistics::count(stats_.receiveCalls);
    }
    StreamStatistics::count(stats_.packetsDropped, counts.malformed);
    StreamStatistics::count(stats_.checksumsComputed, counts.checksums);
    // Once the device's source port is known, the kernel drops a stranger's datagrams itself.
    if (const uint16_t port = assembler_.sourcePort(); port != ring_.filter().sourcePort) {
        PacketRing::Filter filter = ring_.filter();
        filter.sourcePort = port;
        (void)ring_.setFilter(filter);
    }
    updateRates(now);
}

void Receiver::updateRates(FrameAssembler::Clock::time_point now) {
    const uint64_t frames = stats_.framesDelivered.load(std::memory_order_relaxed);
    if (frames == seenFrames_) {
        return;
    }
    seenFrames_ = frames;
    const uint64_t bytes = stats_.payloadBytes.load(std::memory_order_relaxed);
    if (const auto rates = rates_.update(now, frames, bytes)) {
        stats_.bandwidthMbps.store(rates->megabitsPerSecond, std::memory_order_relaxed);
        stats_.frameRate.store(rates->framesPerSecond, std::memory_order_relaxed);
    }
}

} // namespace corvan
