// The tests' GVSP receiver.
#include "support/gvsp_receiver.h"

#include <algorithm>

namespace camsim::test {

std::optional<GvspPacket> parseGvsp(const Bytes& d) {
    if (d.size() < 8) {
        return std::nullopt;
    }
    GvspPacket p;
    p.status = be16(d, 0);
    p.extended = (d[4] & 0x80) != 0;
    p.format = d[4] & 0x0F;
    if (p.extended) {
        if (d.size() < 20) {
            return std::nullopt;
        }
        p.blockId = be64(d, 8);
        p.packetId = be32(d, 16);
        p.body.assign(d.begin() + 20, d.end());
    } else {
        p.blockId = be16(d, 2);
        p.packetId = be32(d, 4) & 0x00FFFFFF;
        p.body.assign(d.begin() + 8, d.end());
    }
    return p;
}

GvspReceiver::GvspReceiver(const std::string& bindAddress, int receiveBuffer) : socket_(bindAddress) {
    if (receiveBuffer != kKernelDefaultBuffer) {
        socket_.setReceiveBuffer(receiveBuffer);
    }
}

std::optional<GvspPacket> GvspReceiver::nextPacket(std::chrono::milliseconds timeout) {
    const auto d = socket_.receive(timeout);
    if (!d) {
        return std::nullopt;
    }
    return parseGvsp(d->first);
}

void GvspReceiver::apply(ReceivedFrame& f, const GvspPacket& p, size_t perPacket, std::set<uint32_t>& seen) {
    if (p.status != 0) {
        return;
    }
    if (!seen.insert(p.packetId).second) {
        ++f.duplicates;
        return;
    }
    if (!seen.empty() && p.packetId < *seen.rbegin()) {
        ++f.outOfOrder;
    }
    f.missing.erase(p.packetId);
    if (p.format == 1 && p.body.size() >= 36) {
        f.leaderSeen = true;
        f.payloadType = be16(p.body, 2);
        f.timestamp = be64(p.body, 4);
        f.pixelFormat = be32(p.body, 12);
        f.width = be32(p.body, 16);
        f.height = be32(p.body, 20);
        f.offsetX = be32(p.body, 24);
        f.offsetY = be32(p.body, 28);
    } else if (p.format == 2 && p.body.size() >= 8) {
        f.trailerSeen = true;
        f.trailerHeight = be32(p.body, 4);
    } else if (p.format == 3 && p.packetId >= 1) {
        const size_t offset = (p.packetId - 1) * perPacket;
        if (offset + p.body.size() <= f.data.size()) {
            std::copy(p.body.begin(), p.body.end(), f.data.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }
}

std::optional<ReceivedFrame> GvspReceiver::nextFrame(std::chrono::milliseconds timeout, size_t payloadSize,
                                                     size_t perPacket) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<ReceivedFrame> frame;
    std::set<uint32_t> seen;
    std::chrono::nanoseconds longestWait{0}; // over every packet read, those of abandoned blocks too
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto p = nextPacket(left);
        if (!p) {
            break;
        }
        if (!frame || frame->blockId != p->blockId) {
            frame.emplace();
            seen.clear();
            frame->blockId = p->blockId;
            frame->data.assign(payloadSize, 0);
            frame->payloadPackets = static_cast<uint32_t>((payloadSize + perPacket - 1) / perPacket);
            for (uint32_t id = 0; id <= frame->payloadPackets + 1; ++id) {
                frame->missing.insert(id);
            }
        }
        apply(*frame, *p, perPacket, seen);
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        longestWait = std::max(longestWait, now - socket_.lastArrival());
        if (p->format == 2) {
            frame->longestWait = longestWait;
            return frame;
        }
    }
    return std::nullopt;
}

std::set<uint16_t> GvspReceiver::complete(ReceivedFrame& frame, std::chrono::milliseconds timeout,
                                          size_t perPacket) {
    std::set<uint16_t> statuses;
    std::set<uint32_t> seen;
    for (uint32_t id = 0; id <= frame.payloadPackets + 1; ++id) {
        if (!frame.missing.contains(id)) {
            seen.insert(id);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!frame.missing.empty() && std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto p = nextPacket(left);
        if (!p) {
            break;
        }
        if (p->blockId != frame.blockId) {
            continue;
        }
        if (p->status != 0) {
            statuses.insert(p->status);
            break;
        }
        apply(frame, *p, perPacket, seen);
    }
    return statuses;
}

} // namespace camsim::test
