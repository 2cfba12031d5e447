// GVCP command builders and acknowledge parsers.
#include "gvcp/gvcp_packet.h"

#include "gvcp/byte_order.h"

namespace corvan::gvcp {

namespace {

// Writes the command header; the length is patched by finish().
ByteWriter beginCommand(CommandBuffer& out, Command command, uint8_t flags, uint16_t requestId) {
    ByteWriter w(out.bytes);
    w.u8(kKey);
    w.u8(flags);
    w.u16(static_cast<uint16_t>(command));
    w.u16(0);
    w.u16(requestId);
    return w;
}

void finish(CommandBuffer& out, const ByteWriter& w) {
    out.size = w.failed() ? 0 : w.size();
    storeBe16(&out.bytes[4], static_cast<uint16_t>(out.size >= kHeaderSize ? out.size - kHeaderSize : 0));
}

} // namespace

CommandBuffer makeDiscovery(uint16_t requestId) {
    CommandBuffer out;
    ByteWriter w = beginCommand(out, Command::Discovery, kFlagAckRequired, requestId);
    finish(out, w);
    return out;
}

CommandBuffer makeReadReg(uint16_t requestId, std::span<const uint32_t> addresses) {
    CommandBuffer out;
    ByteWriter w = beginCommand(out, Command::ReadReg, kFlagAckRequired, requestId);
    for (const uint32_t a : addresses) {
        w.u32(a);
    }
    finish(out, w);
    return out;
}

CommandBuffer makeWriteReg(uint16_t requestId, std::span<const uint32_t> addresses,
                           std::span<const uint32_t> values) {
    CommandBuffer out;
    ByteWriter w = beginCommand(out, Command::WriteReg, kFlagAckRequired, requestId);
    for (size_t i = 0; i < addresses.size() && i < values.size(); ++i) {
        w.u32(addresses[i]);
        w.u32(values[i]);
    }
    finish(out, w);
    return out;
}

CommandBuffer makeReadMem(uint16_t requestId, uint32_t address, uint16_t count) {
    CommandBuffer out;
    ByteWriter w = beginCommand(out, Command::ReadMem, kFlagAckRequired, requestId);
    w.u32(address);
    w.u16(0);
    w.u16(count);
    finish(out, w);
    return out;
}

CommandBuffer makeWriteMem(uint16_t requestId, uint32_t address, std::span<const uint8_t> data) {
    CommandBuffer out;
    ByteWriter w = beginCommand(out, Command::WriteMem, kFlagAckRequired, requestId);
    w.u32(address);
    w.bytes(data);
    finish(out, w);
    return out;
}

CommandBuffer makePacketResend(uint16_t requestId, uint16_t streamChannel, uint64_t blockId,
                               uint32_t firstPacket, uint32_t lastPacket, bool extendedIds) {
    CommandBuffer out;
    ByteWriter w = beginCommand(out, Command::PacketResend, extendedIds ? kFlagExtendedId : 0, requestId);
    w.u16(streamChannel);
    if (extendedIds) {
        w.u16(0);
        w.u32(firstPacket);
        w.u32(lastPacket);
        w.u32(static_cast<uint32_t>(blockId >> 32));
        w.u32(static_cast<uint32_t>(blockId));
    } else {
        w.u16(static_cast<uint16_t>(blockId));
        w.u32(firstPacket & 0x00FFFFFF);
        w.u32(lastPacket & 0x00FFFFFF);
    }
    finish(out, w);
    return out;
}

std::optional<Ack> parseAck(std::span<const uint8_t> datagram) {
    ByteReader r(datagram);
    Ack ack;
    ack.header.status = r.u16();
    ack.header.answer = r.u16();
    ack.header.length = r.u16();
    ack.header.ackId = r.u16();
    if (r.failed() || r.remaining() < ack.header.length) {
        return std::nullopt;
    }
    ack.payload = r.rest().first(ack.header.length);
    return ack;
}

std::optional<uint16_t> parsePendingAck(std::span<const uint8_t> payload) {
    ByteReader r(payload);
    r.skip(2);
    const uint16_t ms = r.u16();
    if (r.failed()) {
        return std::nullopt;
    }
    return ms;
}

std::optional<DiscoveryInfo> parseDiscoveryAck(std::span<const uint8_t> payload) {
    if (payload.size() < kDiscoveryAckPayloadSize) {
        return std::nullopt;
    }
    ByteReader r(payload);
    DiscoveryInfo d;
    d.versionMajor = r.u16();
    d.versionMinor = r.u16();
    d.deviceMode = r.u32();
    r.skip(2);
    for (auto& b : d.mac) {
        b = r.u8();
    }
    d.ipConfigOptions = r.u32();
    d.ipConfigCurrent = r.u32();
    r.skip(12);
    d.ipAddress = r.u32();
    r.skip(12);
    d.subnetMask = r.u32();
    r.skip(12);
    d.gateway = r.u32();
    d.vendor = r.text(32);
    d.model = r.text(32);
    d.version = r.text(32);
    d.vendorInfo = r.text(48);
    d.serial = r.text(16);
    d.userName = r.text(16);
    if (r.failed()) {
        return std::nullopt;
    }
    return d;
}

} // namespace corvan::gvcp
