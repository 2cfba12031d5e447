// Frame reassembly: where each packet goes, when a frame is done, and when to ask for missing packets.
#include "stream/frame_assembler.h"

#include "stream/frame_copy.h"

#include <algorithm>
#include <cstring>

namespace corvan {

using namespace std::chrono;

namespace {
constexpr size_t kMaxResendRangesPerRound = 32;
}

FrameAssembler::FrameAssembler(FrameSink& sink, ResendSink& resend, StreamStatistics& stats)
    : sink_(sink), resend_(resend), stats_(stats) {}

void FrameAssembler::start(const Config& config) {
    stop();
    config_ = config;
    const size_t smallest = config.packetSize > gvsp::kIpUdpOverhead + gvsp::kExtendedHeaderSize
                                ? config.packetSize - gvsp::kIpUdpOverhead - gvsp::kExtendedHeaderSize
                                : 1;
    // Room for packets down to a quarter of the negotiated size, so that a device that sends smaller
    // packets than it announced can still be followed.
    const size_t fewestBytes = std::max<size_t>(smallest / 4, 1);
    capacityPackets_ =
        static_cast<uint32_t>(std::min<size_t>(config.maxBufferSize / fewestBytes + 2, 0xFFFFFF));
    const size_t words = (capacityPackets_ + 2) / 64 + 1;
    for (Block& b : blocks_) {
        b = Block{};
        b.receivedBits.assign(words, 0);
        b.requestedBits.assign(words, 0);
    }
    haveNewest_ = false;
    newestHasLeader_ = false;
    sequence_ = 0;
    packetSize_ = config.packetSize;
    extendedIds_ = false;
    formSettled_ = false;
    sourcePort_ = 0;
    running_ = true;
}

void FrameAssembler::stop() {
    streamingFence(); // the buffers leave this thread
    for (Block& b : blocks_) {
        if (b.active && b.buffer) {
            sink_.giveBack(b.buffer);
            b.buffer = nullptr;
        }
        b.active = false;
    }
    releaseParked(); // finished frames are the camera's: nothing older holds them up now
    running_ = false;
}

size_t FrameAssembler::payloadOf(uint32_t packetSize, bool extended) {
    const size_t overhead = gvsp::kIpUdpOverhead + (extended ? gvsp::kExtendedHeaderSize : gvsp::kHeaderSize);
    return packetSize > overhead ? packetSize - overhead : 0;
}

bool FrameAssembler::followPacketSize(Block& b, uint32_t packetId, size_t size) {
    if (size == b.perPacket || size == 0) {
        return true;
    }
    // A smaller packet may be the last one, unless the leader says more follows it.
    if (size < b.perPacket &&
        (b.payloadBytes == 0 || b.payloadBytes <= uint64_t{packetId - 1} * b.perPacket + size)) {
        return true;
    }
    // The device sends packets of another size now. This frame's places were laid out for the old size:
    // its packets of the new size are dropped, and the frames after it begin with the new size. Sizes
    // the packet bitmaps cannot count a frame in are not followed.
    const size_t overhead =
        gvsp::kIpUdpOverhead + (b.extended ? gvsp::kExtendedHeaderSize : gvsp::kHeaderSize);
    // Only the device's own frames say so: after its first complete frame, in its id form and from its
    // source port; before that the negotiated size stands, whatever a stranger sends.
    const bool device = formSettled_ && b.extended == extendedIds_ &&
                        (sourcePort_ == 0 || b.sourcePort == 0 || b.sourcePort == sourcePort_);
    const bool countable = config_.maxBufferSize / size + 2 <= capacityPackets_;
    if (device && countable && packetSize_ != size + overhead) {
        packetSize_ = static_cast<uint32_t>(size + overhead);
        StreamStatistics::add(stats_.packetSizeChanges);
    }
    return false;
}

uint64_t FrameAssembler::advanceTo(uint64_t id) const {
    if (extendedIds_) {
        return id > newestId_ && id - newestId_ <= kWindowReach ? id - newestId_ : 0;
    }
    // 16-bit ids run 1..65535 and skip 0, so crossing the wrap is one frame shorter.
    uint64_t distance = static_cast<uint16_t>(id - newestId_);
    if (id < newestId_ && distance > 0) {
        --distance;
    }
    return distance <= kWindowReach ? distance : 0;
}

bool FrameAssembler::isNext(uint64_t id) const {
    return advanceTo(id) == 1;
}

bool FrameAssembler::isLate(uint64_t id) const {
    // The newest frame itself counts: a late leader of it after it was delivered begins nothing.
    if (extendedIds_) {
        return id <= newestId_ && newestId_ - id <= kLateDistance;
    }
    return static_cast<uint16_t>(newestId_ - id) <= kLateDistance;
}

FrameAssembler::Block* FrameAssembler::findBlock(uint64_t id) {
    for (Block& b : blocks_) {
        if (b.active && b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

FrameAssembler::Block* FrameAssembler::beginBlock(const gvsp::Header& header, std::span<const uint8_t> body,
                                                  Clock::time_point now, uint16_t sourcePort) {
    const bool leader = header.format == gvsp::Format::Leader;
    if (leader && (header.packetId != 0 || !gvsp::parseImageLeader(body))) {
        return nullptr; // malformed
    }
    if (!haveNewest_) {
        return openBlock(header, now, sourcePort, false);
    }
    const bool sameForm = header.extended == extendedIds_;
    if (!leader) {
        // Other packets begin only the next frame, so that stray packets cannot claim buffers for frames
        // that will never come.
        return sameForm && newestHasLeader_ && isNext(header.blockId)
                   ? openBlock(header, now, sourcePort, false)
                   : nullptr;
    }
    if (sameForm && advanceTo(header.blockId) != 0) {
        return openBlock(header, now, sourcePort, false);
    }
    // Far ahead, far behind or of the other id form: a device that started counting again (or
    // one that began with a stray packet in front of it), or a stranger. Until a data packet follows,
    // nothing moves.
    if (sameForm ? isLate(header.blockId) : formSettled_) {
        return nullptr;
    }
    return openBlock(header, now, sourcePort, true);
}

void FrameAssembler::moveWindow(uint64_t id, bool extended, uint64_t skipped) {
    StreamStatistics::add(stats_.framesSkipped, skipped);
    if (haveNewest_) {
        for (Block& older : blocks_) {
            older.superseded = older.active; // the device sends in order: its tail is not coming by itself
        }
    }
    haveNewest_ = true;
    newestId_ = id;
    extendedIds_ = extended;
    newestHasLeader_ = false; // until its leader is in (onLeader)
}

void FrameAssembler::claimBuffer(Block& b) {
    b.buffer = sink_.wantsFrames() ? sink_.takeBuffer() : nullptr;
    if (!b.buffer && sink_.wantsFrames()) {
        StreamStatistics::add(stats_.lostNoBuffer);
    }
}

FrameAssembler::Block* FrameAssembler::openBlock(const gvsp::Header& header, Clock::time_point now,
                                                 uint16_t sourcePort, bool tentative) {
    if (tentative) {
        // One tentative frame at a time: a newer stranger takes the place of the last one.
        for (Block& b : blocks_) {
            if (b.active && b.tentative) {
                b.active = false; // it has no buffer and was never counted
            }
        }
    } else {
        const uint64_t ahead = haveNewest_ ? advanceTo(header.blockId) : 0;
        moveWindow(header.blockId, header.extended, ahead > 1 ? ahead - 1 : 0);
    }

    Block* slot = nullptr;
    for (Block& b : blocks_) {
        if (!b.active && !b.parked) {
            slot = &b;
            break;
        }
    }
    if (!slot) {
        // Every slot busy: the oldest frame in assembly has waited longest, give it up. Nothing older holds
        // it, so it goes to the sink at once, and so do the frames held behind it.
        Block* oldest = nullptr;
        for (Block& b : blocks_) {
            if (b.active && (!oldest || b.sequence < oldest->sequence)) {
                oldest = &b;
            }
        }
        slot = oldest;
        finish(*slot, slot->leaderSeen ? FrameStatus::MissingData : FrameStatus::NoLeader);
    }
    Block& b = *slot;
    std::fill(b.receivedBits.begin(), b.receivedBits.end(), 0);
    std::fill(b.requestedBits.begin(), b.requestedBits.end(), 0);
    b.active = true;
    b.id = header.blockId;
    b.extended = header.extended;
    b.leaderSeen = b.trailerSeen = b.oversize = false;
    b.dataPackets = b.highestPacket = b.received = 0;
    b.payloadBytes = 0;
    b.shortPacket = 0;
    b.shortPacketSize = 0;
    b.info = FrameInfo{};
    b.info.blockId = header.blockId;
    b.first = b.last = now;
    b.resendScheduled = false;
    b.superseded = false;
    b.tentative = tentative;
    b.sourcePort = sourcePort;
    b.resendRounds = 0;
    b.buffer = nullptr;
    b.parked = false;
    b.sequence = ++sequence_;
    b.perPacket = payloadOf(packetSize_, header.extended);
    if (!tentative) {
        claimBuffer(b);
    }
    return &b;
}

void FrameAssembler::confirm(Block& b) {
    moveWindow(b.id, b.extended, 0); // how many frames lie between two countings is not known
    b.tentative = false;
    b.sequence = ++sequence_;
    b.superseded = false;
    newestHasLeader_ = b.leaderSeen;
    claimBuffer(b);
    if (b.buffer && b.payloadBytes > b.buffer->size) {
        b.oversize = true;
    }
}

void FrameAssembler::onPacket(const gvsp::Header& header, std::span<const uint8_t> body,
                              Clock::time_point now, uint16_t sourcePort) {
    const bool stranger = sourcePort_ != 0 && sourcePort != 0 && sourcePort != sourcePort_;
    if (!running_ || stranger || (!header.extended && header.blockId == 0)) {
        StreamStatistics::count(stats_.packetsDropped);
        return;
    }
    Block* b = findBlock(header.blockId);
    if (!b) {
        b = beginBlock(header, body, now, sourcePort);
        if (!b) {
            StreamStatistics::count(stats_.packetsDropped); // late, stray or malformed
            return;
        }
    }
    if (header.extended != b->extended) {
        StreamStatistics::count(stats_.packetsDropped);
        return;
    }
    const uint32_t pid = header.packetId;
    const bool duplicate = pid <= capacityPackets_ + 1 && testBit(b->receivedBits, pid) &&
                           (header.format != gvsp::Format::Trailer || b->trailerSeen);
    if (duplicate || pid > capacityPackets_ + 1) {
        StreamStatistics::count(stats_.packetsDropped);
        return;
    }
    b->last = now;
    StreamStatistics::count(stats_.packetsReceived);
    if (testBit(b->requestedBits, pid)) {
        StreamStatistics::count(stats_.packetsRecovered);
    }

    switch (header.format) {
    case gvsp::Format::Leader:
        if (pid != 0) {
            StreamStatistics::count(stats_.packetsDropped);
            return;
        }
        setBit(b->receivedBits, 0);
        onLeader(*b, body);
        break;
    case gvsp::Format::Trailer:
        if (pid == 0 || (b->dataPackets != 0 && pid != b->dataPackets + 1) || !gvsp::parseTrailer(body)) {
            StreamStatistics::count(stats_.packetsDropped);
            return;
        }
        setBit(b->receivedBits, pid);
        b->trailerSeen = true;
        b->dataPackets = pid - 1;
        b->highestPacket = std::max(b->highestPacket, pid);
        recheckShortPacket(*b);
        break;
    case gvsp::Format::Payload:
        if (pid == 0 || (b->dataPackets != 0 && pid > b->dataPackets)) {
            StreamStatistics::count(stats_.packetsDropped);
            return;
        }
        placeData(*b, pid, body);
        break;
    }
    maybeComplete(*b);
}

void FrameAssembler::onLeader(Block& b, std::span<const uint8_t> body) {
    const auto leader = gvsp::parseImageLeader(body);
    if (!leader) {
        StreamStatistics::count(stats_.packetsDropped);
        return;
    }
    b.leaderSeen = true;
    if (b.id == newestId_) {
        newestHasLeader_ = true;
    }
    b.info.timestamp = leader->timestamp;
    b.info.pixelFormat = leader->pixelFormat;
    b.info.width = leader->width;
    b.info.height = leader->height;
    b.info.offsetX = leader->offsetX;
    b.info.offsetY = leader->offsetY;
    const uint64_t bytes = leader->payloadBytes();
    b.payloadBytes = bytes;
    stats_.lastPayloadSize.store(bytes, std::memory_order_relaxed);
    const size_t perPacket = payloadPerPacket(b);
    if (perPacket > 0 && b.dataPackets == 0) {
        b.dataPackets =
            static_cast<uint32_t>(std::min<uint64_t>((bytes + perPacket - 1) / perPacket, capacityPackets_));
    }
    if (b.buffer && bytes > b.buffer->size) {
        b.oversize = true;
    }
    recheckShortPacket(b);
}

size_t FrameAssembler::lastPacketSize(const Block& b) const {
    const size_t perPacket = payloadPerPacket(b);
    if (b.payloadBytes == 0 || b.dataPackets == 0) {
        return 0;
    }
    const uint64_t before = uint64_t{b.dataPackets - 1} * perPacket;
    if (b.payloadBytes <= before || b.payloadBytes - before > perPacket) {
        return 0; // leader and packet count disagree: do not judge the last packet's size
    }
    return static_cast<size_t>(b.payloadBytes - before);
}

void FrameAssembler::recheckShortPacket(Block& b) {
    if (b.shortPacket == 0 || b.dataPackets == 0) {
        return;
    }
    const size_t last = lastPacketSize(b);
    if (b.shortPacket == b.dataPackets && (last == 0 || last == b.shortPacketSize)) {
        b.shortPacket = 0; // it was the last packet after all
        return;
    }
    clearBit(b.receivedBits, b.shortPacket);
    --b.received;
    if (b.buffer) {
        b.info.bytesFilled -= std::min<uint64_t>(b.shortPacketSize, b.info.bytesFilled);
    }
    b.shortPacket = 0;
    StreamStatistics::count(stats_.packetsDropped);
}

void FrameAssembler::placeData(Block& b, uint32_t packetId, std::span<const uint8_t> body) {
    if (!followPacketSize(b, packetId, body.size())) {
        StreamStatistics::count(stats_.packetsDropped);
        return;
    }
    const size_t perPacket = payloadPerPacket(b);
    if (body.size() > perPacket || body.empty()) {
        StreamStatistics::count(stats_.packetsDropped); // does not fit the negotiated packet size: malformed
        return;
    }
    // Every data packet but the last is full; the last carries the rest of the leader's payload.
    if (b.dataPackets != 0 && b.payloadBytes != 0) {
        const size_t last = lastPacketSize(b);
        const size_t expected = packetId < b.dataPackets ? perPacket : last;
        if (expected != 0 && body.size() != expected) {
            StreamStatistics::count(stats_.packetsDropped);
            return;
        }
    } else if (body.size() < perPacket) {
        if (b.shortPacket != 0) {
            StreamStatistics::count(stats_.packetsDropped); // only one packet can be the short last one
            return;
        }
        b.shortPacket = packetId;
        b.shortPacketSize = body.size();
    }
    if (b.tentative) {
        confirm(b);
    }
    setBit(b.receivedBits, packetId);
    ++b.received;
    b.highestPacket = std::max(b.highestPacket, packetId);
    if (!b.buffer) {
        return;
    }
    const uint64_t offset = uint64_t{packetId - 1} * perPacket;
    if (offset >= b.buffer->size) {
        b.oversize = true;
        return;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(body.size(), b.buffer->size - offset));
    if (n < body.size()) {
        b.oversize = true;
    }
    uint8_t* destination = b.buffer->memory + offset;
    if (destination + n <= body.data() || body.data() + n <= destination) {
        streamingCopy(destination, body.data(), n);
    } else if (destination != body.data()) {
        std::memmove(destination, body.data(), n);
    } else {
        StreamStatistics::count(stats_.packetsPlacedDirectly);
    }
    b.info.bytesFilled += n;
}

void FrameAssembler::maybeComplete(Block& b) {
    if (b.leaderSeen && b.trailerSeen && b.received == b.dataPackets) {
        // Every packet is in; the bytes must add up to the leader's payload as well.
        const bool whole = !b.buffer || b.info.bytesFilled == b.payloadBytes;
        finish(b, b.oversize ? FrameStatus::Oversize
                  : whole    ? FrameStatus::Complete
                             : FrameStatus::MissingData);
    }
}

uint32_t FrameAssembler::missingData(const Block& b) const {
    const uint32_t expected = b.dataPackets != 0 ? b.dataPackets : b.highestPacket;
    return expected > b.received ? expected - b.received : 0;
}

void FrameAssembler::finish(Block& b, FrameStatus status) {
    if (!b.active) {
        return;
    }
    b.active = false;
    if (status == FrameStatus::Complete && !b.tentative) {
        formSettled_ = true;
        sourcePort_ = sourcePort_ != 0 ? sourcePort_ : b.sourcePort;
    }
    if (!b.buffer) {
        return; // a frame nobody had a buffer for: counted as lost when it began, its packets are not missing
    }
    if (status != FrameStatus::Complete) {
        StreamStatistics::add(stats_.packetsMissing, missingData(b));
    }
    b.info.status = status;
    b.info.packetsMissing = status == FrameStatus::Complete ? 0 : missingData(b);
    StreamStatistics::add(stats_.payloadBytes, b.info.bytesFilled);
    StreamStatistics::add(status == FrameStatus::Complete ? stats_.framesComplete : stats_.framesIncomplete);
    b.parked = true;
    releaseParked();
}

bool FrameAssembler::olderInFlight(const Block& b) const {
    // Only the same sender's frames are in one order: a stranger's frame (another id form or source port)
    // holds up none of the device's.
    const auto sameSender = [&b](const Block& o) {
        return o.extended == b.extended &&
               (o.sourcePort == b.sourcePort || o.sourcePort == 0 || b.sourcePort == 0);
    };
    return std::any_of(blocks_.begin(), blocks_.end(), [&](const Block& o) {
        return o.active && !o.tentative && o.buffer && o.sequence < b.sequence && sameSender(o);
    });
}

void FrameAssembler::releaseParked() {
    for (;;) {
        Block* next = nullptr;
        for (Block& p : blocks_) {
            if (p.parked && (!next || p.sequence < next->sequence)) {
                next = &p;
            }
        }
        if (!next || olderInFlight(*next)) {
            return;
        }
        next->parked = false;
        BufferSlot* buffer = next->buffer;
        next->buffer = nullptr;
        streamingFence(); // the frame's bytes are in memory before another thread may read them
        sink_.deliver(buffer, next->info);
    }
}

bool FrameAssembler::hasGap(const Block& b, bool quiet) const {
    if (!b.leaderSeen) {
        return true;
    }
    // Below the highest packet seen a gap is certain; above it only once the device has gone quiet.
    const uint32_t certain = b.trailerSeen ? b.dataPackets : b.highestPacket;
    if (b.received < certain) {
        return true;
    }
    return quiet && (!b.trailerSeen || b.received < b.dataPackets);
}

void FrameAssembler::sendResends(Block& b, bool quiet) {
    const uint32_t last = quiet && b.dataPackets != 0 ? b.dataPackets + 1 : b.highestPacket;
    size_t ranges = 0;
    uint32_t pid = b.leaderSeen ? 1 : 0;
    while (pid <= last && ranges < kMaxResendRangesPerRound) {
        const bool have =
            pid == 0 ? b.leaderSeen
                     : (pid == b.dataPackets + 1 && b.dataPackets != 0 ? b.trailerSeen
                                                                       : testBit(b.receivedBits, pid));
        if (have) {
            ++pid;
            continue;
        }
        uint32_t end = pid;
        while (end + 1 <= last) {
            const uint32_t next = end + 1;
            const bool nextHave = (next == b.dataPackets + 1 && b.dataPackets != 0)
                                      ? b.trailerSeen
                                      : testBit(b.receivedBits, next);
            if (nextHave) {
                break;
            }
            end = next;
        }
        for (uint32_t i = pid; i <= end; ++i) {
            setBit(b.requestedBits, i);
        }
        resend_.requestResend(b.id, pid, end, b.extended);
        StreamStatistics::add(stats_.resendRequests);
        ++ranges;
        pid = end + 1;
    }
}

void FrameAssembler::onTimer(Clock::time_point now) {
    if (!running_) {
        return;
    }
    const StreamSettings& s = config_.settings;
    const milliseconds packetTimeout(s.packetTimeoutMs);
    const milliseconds resendTimeout(s.resendTimeoutMs);
    for (Block& b : blocks_) {
        if (!b.active) {
            continue;
        }
        if (now - b.first >= milliseconds(s.frameTimeoutMs)) {
            finish(b, !b.leaderSeen    ? FrameStatus::NoLeader
                      : !b.trailerSeen ? FrameStatus::NoTrailer
                                       : FrameStatus::MissingData);
            continue;
        }
        const bool quiet = b.superseded || now - b.last >= packetTimeout;
        if (!hasGap(b, quiet)) {
            b.resendScheduled = false;
            continue;
        }
        if (!b.buffer) {
            if (quiet && b.trailerSeen) {
                finish(b, FrameStatus::MissingData); // nothing to fill: stop tracking it
            }
            continue;
        }
        if (!s.resendEnabled || !config_.deviceResends) {
            if (quiet) {
                finish(b, !b.leaderSeen    ? FrameStatus::NoLeader
                          : !b.trailerSeen ? FrameStatus::NoTrailer
                                           : FrameStatus::MissingData);
            }
            continue;
        }
        if (!b.resendScheduled) {
            // Give reordered packets a packet time-out to turn up before asking for them.
            b.resendScheduled = true;
            b.resendDue = now + packetTimeout;
            continue;
        }
        if (now < b.resendDue) {
            continue;
        }
        if (b.resendRounds >= s.resendMaxRetries) {
            finish(b, !b.leaderSeen    ? FrameStatus::NoLeader
                      : !b.trailerSeen ? FrameStatus::NoTrailer
                                       : FrameStatus::MissingData);
            continue;
        }
        sendResends(b, quiet);
        ++b.resendRounds;
        b.resendDue = now + resendTimeout;
    }
}

FrameAssembler::Clock::time_point FrameAssembler::nextDeadline(Clock::time_point now) const {
    Clock::time_point next = now + milliseconds(100);
    const StreamSettings& s = config_.settings;
    for (const Block& b : blocks_) {
        if (!b.active) {
            continue;
        }
        next = std::min(next, b.first + milliseconds(s.frameTimeoutMs));
        next = std::min(next, b.resendScheduled ? b.resendDue : b.last + milliseconds(s.packetTimeoutMs));
    }
    return std::max(next, now);
}

size_t FrameAssembler::predict(std::span<Prediction> out) const {
    const Block* current = nullptr;
    for (const Block& b : blocks_) {
        if (b.active && b.buffer && b.id == newestId_) {
            current = &b;
        }
    }
    if (!current || out.empty()) {
        return 0;
    }
    const size_t perPacket = payloadPerPacket(*current);
    if (perPacket == 0) {
        return 0;
    }
    const uint32_t limit = current->dataPackets != 0 ? current->dataPackets : capacityPackets_;
    size_t n = 0;
    for (uint32_t pid = current->highestPacket + 1; pid <= limit && n < out.size(); ++pid) {
        if (testBit(current->receivedBits, pid)) {
            continue;
        }
        const uint64_t offset = uint64_t{pid - 1} * perPacket;
        if (offset >= current->buffer->size) {
            break;
        }
        Prediction& p = out[n++];
        p.blockId = current->id;
        p.packetId = pid;
        p.destination = current->buffer->memory + offset;
        p.length = static_cast<size_t>(std::min<uint64_t>(perPacket, current->buffer->size - offset));
        p.headerSize = current->extended ? gvsp::kExtendedHeaderSize : gvsp::kHeaderSize;
    }
    return n;
}

} // namespace corvan
