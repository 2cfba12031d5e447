// GVCP command and acknowledge headers: port, key, flags, command codes and their bounds-checked parsers.
#pragma once

#include "wire/byte_io.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace wire::gvcp {

inline constexpr uint16_t kPort = 3956;
inline constexpr uint8_t kKey = 0x42;
inline constexpr size_t kHeaderSize = 8;

// Command codes; each acknowledge code is its command's code plus one.
namespace command {
inline constexpr uint16_t Discovery = 0x0002;
inline constexpr uint16_t DiscoveryAck = 0x0003;
inline constexpr uint16_t ForceIp = 0x0004;
inline constexpr uint16_t ForceIpAck = 0x0005;
inline constexpr uint16_t PacketResend = 0x0040;
inline constexpr uint16_t ReadReg = 0x0080;
inline constexpr uint16_t ReadRegAck = 0x0081;
inline constexpr uint16_t WriteReg = 0x0082;
inline constexpr uint16_t WriteRegAck = 0x0083;
inline constexpr uint16_t ReadMem = 0x0084;
inline constexpr uint16_t ReadMemAck = 0x0085;
inline constexpr uint16_t WriteMem = 0x0086;
inline constexpr uint16_t WriteMemAck = 0x0087;
inline constexpr uint16_t PendingAck = 0x0089;
} // namespace command

// Command header flags (byte 1).
namespace flag {
inline constexpr uint8_t AckRequired = 0x01;
inline constexpr uint8_t AllowBroadcastAck = 0x10; // DISCOVERY_CMD and FORCEIP_CMD
inline constexpr uint8_t ExtendedId = 0x10;        // PACKETRESEND_CMD with 64-bit block and 32-bit packet ids
} // namespace flag

// Command header: key 0x42, flags, command, payload length, request id.
struct CommandHeader {
    uint8_t flags{0};
    uint16_t command{0};
    uint16_t length{0}; // payload bytes announced by the header
    uint16_t requestId{0};
    bool ackRequired() const { return (flags & flag::AckRequired) != 0; }
};

// The header of a command datagram, or nullopt when it is no GVCP command (short, or a wrong key).
inline std::optional<CommandHeader> parseCommandHeader(std::span<const uint8_t> datagram) {
    if (datagram.size() < kHeaderSize || datagram[0] != kKey) {
        return std::nullopt;
    }
    return CommandHeader{datagram[1], loadBe16(datagram, 2), loadBe16(datagram, 4), loadBe16(datagram, 6)};
}

// Acknowledge header: status, acknowledge code, payload length, acknowledge id (the request id answered).
struct AckHeader {
    uint16_t status{0};
    uint16_t answer{0};
    uint16_t length{0};
    uint16_t ackId{0};
};

// Writes an acknowledge header into the first kHeaderSize bytes; false when `out` is shorter.
inline bool writeAckHeader(std::span<uint8_t> out, const AckHeader& h) {
    ByteWriter w(out);
    w.u16(h.status);
    w.u16(h.answer);
    w.u16(h.length);
    w.u16(h.ackId);
    return !w.failed();
}

// The acknowledge header and the payload it announces.
struct Ack {
    AckHeader header;
    std::span<const uint8_t> payload;
};

// nullopt when the datagram is shorter than a header or its length field claims more than it carries.
inline std::optional<Ack> parseAck(std::span<const uint8_t> datagram) {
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

// PENDING_ACK payload: time the device needs to complete the command, in milliseconds.
inline std::optional<uint16_t> parsePendingAck(std::span<const uint8_t> payload) {
    ByteReader r(payload);
    r.skip(2);
    const uint16_t ms = r.u16();
    if (r.failed()) {
        return std::nullopt;
    }
    return ms;
}

} // namespace wire::gvcp
