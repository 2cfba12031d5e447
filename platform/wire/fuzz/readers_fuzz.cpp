// Fuzz target: every reader of the wire format over hostile bytes, with the properties a reader owes its
// caller: what it hands back lies inside the datagram, texts keep to their fields, and what a writer
// puts down reads back the same.
//
// Input: the first byte chooses the reader, the rest is the datagram or payload.
#include "fuzz_check.h"
#include "wire/discovery_ack.h"
#include "wire/gvcp_command.h"
#include "wire/gvcp_header.h"
#include "wire/gvsp_header.h"

#include <array>
#include <span>

namespace {

using kitfuzz::require;

bool within(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void commands(std::span<const uint8_t> datagram) {
    namespace g = wire::gvcp;
    const auto header = g::parseCommandHeader(datagram);
    if (!header)
        return;
    const auto payload = datagram.subspan(g::kHeaderSize);
    if (const auto force = g::parseForceIp(payload))
        require(payload.size() >= g::kForceIpPayloadSize, "FORCEIP read from a short payload");
    if (const auto read = g::parseReadMem(payload))
        require(payload.size() >= 8, "READMEM read from a short payload");
    for (const bool extended : {false, true}) {
        const auto resend = g::parsePacketResend(payload, extended);
        if (!resend)
            continue;
        // What the client's builder makes of the parsed command must parse back to the same command.
        const g::CommandBuffer again =
            g::makePacketResend(header->requestId, resend->streamChannel, resend->blockId,
                                resend->firstPacket, resend->lastPacket, extended);
        require(again.size > g::kHeaderSize, "PACKETRESEND builder refused a parsed command");
        const auto back = g::parsePacketResend(again.view().subspan(g::kHeaderSize), extended);
        require(back && back->streamChannel == resend->streamChannel && back->blockId == resend->blockId &&
                    back->firstPacket == resend->firstPacket && back->lastPacket == resend->lastPacket,
                "PACKETRESEND does not read back as written");
        if (!extended)
            require(resend->blockId <= 0xFFFF && resend->firstPacket <= 0xFFFFFF &&
                        resend->lastPacket <= 0xFFFFFF,
                    "standard PACKETRESEND ids wider than their fields");
    }
}

void acknowledges(std::span<const uint8_t> datagram) {
    namespace g = wire::gvcp;
    const auto ack = g::parseAck(datagram);
    if (!ack)
        return;
    require(ack->payload.size() == ack->header.length, "acknowledge payload differs from its length field");
    require(within(ack->payload, datagram), "acknowledge payload outside the datagram");
    if (const auto ms = g::parsePendingAck(ack->payload))
        require(ack->payload.size() >= 4, "PENDING_ACK time read from a short payload");
    std::array<uint8_t, g::kHeaderSize> written{};
    require(g::writeAckHeader(written, ack->header), "acknowledge header not written");
    const auto back = g::parseAck(written);
    require(ack->header.length != 0 ||
                (back && back->header.status == ack->header.status &&
                 back->header.answer == ack->header.answer && back->header.ackId == ack->header.ackId),
            "acknowledge header does not read back as written");
}

void discoveryReply(std::span<const uint8_t> payload) {
    namespace d = wire::gvcp::discovery;
    const auto info = wire::gvcp::parseDiscoveryAck(payload);
    if (!info)
        return;
    require(payload.size() >= d::kPayloadSize, "identity read from a short payload");
    require(info->vendor.size() <= 32 && info->model.size() <= 32 && info->version.size() <= 32 &&
                info->vendorInfo.size() <= 48 && info->serial.size() <= 16 && info->userName.size() <= 16,
            "identity text longer than its field");
    require(info->ipAddress == wire::loadBe32(payload, d::kCurrentIp) &&
                info->gateway == wire::loadBe32(payload, d::kGateway),
            "identity addresses not where the layout puts them");
}

void streamPacket(std::span<const uint8_t> datagram) {
    namespace s = wire::gvsp;
    const auto header = s::parseHeader(datagram);
    if (!header)
        return;
    require(datagram.size() >= header->size(), "stream header read from a short datagram");
    if (!header->extended)
        require(header->blockId <= 0xFFFF && header->packetId <= 0xFFFFFF,
                "standard ids wider than their fields");
    std::array<uint8_t, s::kExtendedHeaderSize> written{};
    require(s::writeHeader(written, *header) == header->size(), "stream header not written");
    const auto back = s::parseHeader(std::span<const uint8_t>(written).first(header->size()));
    require(back && back->status == header->status && back->blockId == header->blockId &&
                back->format == header->format && back->packetId == header->packetId &&
                back->extended == header->extended,
            "stream header does not read back as written");

    const auto body = datagram.subspan(header->size());
    if (header->format == s::Format::Leader) {
        if (const auto leader = s::parseImageLeader(body)) {
            (void)leader->payloadBytes();
            std::array<uint8_t, s::kImageLeaderSize> out{};
            require(s::writeImageLeader(out, *leader) == s::kImageLeaderSize, "leader not written");
            const auto again = s::parseImageLeader(out);
            require(again && again->payloadType == leader->payloadType &&
                        again->timestamp == leader->timestamp && again->pixelFormat == leader->pixelFormat &&
                        again->width == leader->width && again->height == leader->height &&
                        again->offsetX == leader->offsetX && again->offsetY == leader->offsetY &&
                        again->paddingX == leader->paddingX && again->paddingY == leader->paddingY,
                    "leader does not read back as written");
        }
    } else if (header->format == s::Format::Trailer) {
        if (const auto trailer = s::parseTrailer(body)) {
            std::array<uint8_t, s::kImageTrailerSize> out{};
            require(s::writeTrailer(out, *trailer) == s::kImageTrailerSize, "trailer not written");
            const auto again = s::parseTrailer(out);
            require(again && again->payloadType == trailer->payloadType && again->height == trailer->height,
                    "trailer does not read back as written");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        commands(rest);
        break;
    case 1:
        acknowledges(rest);
        break;
    case 2:
        discoveryReply(rest);
        break;
    default:
        streamPacket(rest);
        break;
    }
    return 0;
}
