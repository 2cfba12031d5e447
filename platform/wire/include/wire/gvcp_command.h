// GVCP command payloads: builders for the commands a client sends, parsers for the ones a device receives.
#pragma once

#include "wire/byte_io.h"
#include "wire/gvcp_header.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace wire::gvcp {

// A built command: bytes and length, no allocation. size 0 when the command did not fit.
struct CommandBuffer {
    std::array<uint8_t, 576> bytes{};
    size_t size{0};
    std::span<const uint8_t> view() const { return {bytes.data(), size}; }
};

namespace detail {

// Writes the command header; the length is patched by finishCommand().
inline ByteWriter beginCommand(CommandBuffer& out, uint16_t code, uint8_t flags, uint16_t requestId) {
    ByteWriter w(out.bytes);
    w.u8(kKey);
    w.u8(flags);
    w.u16(code);
    w.u16(0);
    w.u16(requestId);
    return w;
}

inline void finishCommand(CommandBuffer& out, const ByteWriter& w) {
    out.size = w.failed() ? 0 : w.size();
    storeBe16(&out.bytes[4], static_cast<uint16_t>(out.size >= kHeaderSize ? out.size - kHeaderSize : 0));
}

// Writes `count` zero bytes (the reserved fields of a payload).
inline void zeros(ByteWriter& w, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        w.u8(0);
    }
}

} // namespace detail

// FORCEIP_CMD payload: the device whose MAC matches takes the address, mask and gateway (address 0.0.0.0:
// it restarts its own IP configuration). Each field sits in the low bytes of a 16-byte slot.
struct ForceIpCommand {
    std::array<uint8_t, 6> mac{};
    uint32_t address{0};
    uint32_t mask{0};
    uint32_t gateway{0};
};
inline constexpr size_t kForceIpPayloadSize = 56;

// `allowBroadcastAck`: a device outside the sender's subnet may answer by broadcast (flag 0x10).
inline CommandBuffer makeDiscovery(uint16_t requestId, bool allowBroadcastAck = false) {
    CommandBuffer out;
    const uint8_t flags = allowBroadcastAck ? flag::AckRequired | flag::AllowBroadcastAck : flag::AckRequired;
    const ByteWriter w = detail::beginCommand(out, command::Discovery, flags, requestId);
    detail::finishCommand(out, w);
    return out;
}

inline CommandBuffer makeReadReg(uint16_t requestId, std::span<const uint32_t> addresses) {
    CommandBuffer out;
    ByteWriter w = detail::beginCommand(out, command::ReadReg, flag::AckRequired, requestId);
    for (const uint32_t a : addresses) {
        w.u32(a);
    }
    detail::finishCommand(out, w);
    return out;
}

// Pairs of (address, value); the shorter span sets the count.
inline CommandBuffer makeWriteReg(uint16_t requestId, std::span<const uint32_t> addresses,
                                  std::span<const uint32_t> values) {
    CommandBuffer out;
    ByteWriter w = detail::beginCommand(out, command::WriteReg, flag::AckRequired, requestId);
    for (size_t i = 0; i < addresses.size() && i < values.size(); ++i) {
        w.u32(addresses[i]);
        w.u32(values[i]);
    }
    detail::finishCommand(out, w);
    return out;
}

inline CommandBuffer makeReadMem(uint16_t requestId, uint32_t address, uint16_t count) {
    CommandBuffer out;
    ByteWriter w = detail::beginCommand(out, command::ReadMem, flag::AckRequired, requestId);
    w.u32(address);
    w.u16(0);
    w.u16(count);
    detail::finishCommand(out, w);
    return out;
}

inline CommandBuffer makeWriteMem(uint16_t requestId, uint32_t address, std::span<const uint8_t> data) {
    CommandBuffer out;
    ByteWriter w = detail::beginCommand(out, command::WriteMem, flag::AckRequired, requestId);
    w.u32(address);
    w.bytes(data);
    detail::finishCommand(out, w);
    return out;
}

// `allowBroadcastAck`: the device may acknowledge by broadcast (it has no address the sender can reach yet).
inline CommandBuffer makeForceIp(uint16_t requestId, const ForceIpCommand& force,
                                 bool allowBroadcastAck = false) {
    CommandBuffer out;
    const uint8_t flags = allowBroadcastAck ? flag::AckRequired | flag::AllowBroadcastAck : flag::AckRequired;
    ByteWriter w = detail::beginCommand(out, command::ForceIp, flags, requestId);
    detail::zeros(w, 2);
    w.bytes(force.mac);
    detail::zeros(w, 12);
    w.u32(force.address);
    detail::zeros(w, 12);
    w.u32(force.mask);
    detail::zeros(w, 12);
    w.u32(force.gateway);
    detail::finishCommand(out, w);
    return out;
}

// Asks the device to send packets [firstPacket, lastPacket] of a block again; no acknowledge.
inline CommandBuffer makePacketResend(uint16_t requestId, uint16_t streamChannel, uint64_t blockId,
                                      uint32_t firstPacket, uint32_t lastPacket, bool extendedIds) {
    CommandBuffer out;
    ByteWriter w =
        detail::beginCommand(out, command::PacketResend, extendedIds ? flag::ExtendedId : 0, requestId);
    w.u16(streamChannel);
    if (extendedIds) {
        w.u16(0);
        w.u32(firstPacket);
        w.u32(lastPacket);
        w.u64(blockId);
    } else {
        w.u16(static_cast<uint16_t>(blockId));
        w.u32(firstPacket & 0x00FFFFFF);
        w.u32(lastPacket & 0x00FFFFFF);
    }
    detail::finishCommand(out, w);
    return out;
}

inline std::optional<ForceIpCommand> parseForceIp(std::span<const uint8_t> payload) {
    if (payload.size() < kForceIpPayloadSize) {
        return std::nullopt;
    }
    ForceIpCommand out;
    std::copy_n(payload.begin() + 2, 6, out.mac.begin());
    out.address = loadBe32(payload, 20);
    out.mask = loadBe32(payload, 36);
    out.gateway = loadBe32(payload, 52);
    return out;
}

struct ReadMemCommand {
    uint32_t address{0};
    uint16_t count{0};
};
inline std::optional<ReadMemCommand> parseReadMem(std::span<const uint8_t> payload) {
    if (payload.size() < 8) {
        return std::nullopt;
    }
    return ReadMemCommand{loadBe32(payload, 0), loadBe16(payload, 6)};
}

struct PacketResendCommand {
    uint16_t streamChannel{0};
    uint64_t blockId{0};
    uint32_t firstPacket{0};
    uint32_t lastPacket{0};
};
// `extendedId`: the command header carried flag::ExtendedId.
inline std::optional<PacketResendCommand> parsePacketResend(std::span<const uint8_t> payload,
                                                            bool extendedId) {
    PacketResendCommand out;
    if (extendedId) {
        if (payload.size() < 20) {
            return std::nullopt;
        }
        out.streamChannel = loadBe16(payload, 0);
        out.firstPacket = loadBe32(payload, 4);
        out.lastPacket = loadBe32(payload, 8);
        out.blockId = loadBe64(payload, 12);
        return out;
    }
    if (payload.size() < 12) {
        return std::nullopt;
    }
    out.streamChannel = loadBe16(payload, 0);
    out.blockId = loadBe16(payload, 2);
    out.firstPacket = loadBe32(payload, 4) & 0x00FFFFFF;
    out.lastPacket = loadBe32(payload, 8) & 0x00FFFFFF;
    return out;
}

} // namespace wire::gvcp
