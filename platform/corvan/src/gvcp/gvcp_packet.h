// GVCP wire format: command and acknowledge headers, the commands the producer sends, and bounds-checked
// parsers for the acknowledges it receives. Layout only; the request/acknowledge logic is ControlChannel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvan::gvcp {

inline constexpr uint16_t kPort = 3956;
inline constexpr uint8_t kKey = 0x42;
inline constexpr size_t kHeaderSize = 8;
inline constexpr uint8_t kFlagAckRequired = 0x01;
inline constexpr uint8_t kFlagExtendedId = 0x10; // PACKETRESEND_CMD with 64-bit block and 32-bit packet ids
// Largest READMEM/WRITEMEM data per message: a multiple of 4 that keeps the datagram within 576 bytes.
inline constexpr uint32_t kMaxMemoryChunk = 512;
inline constexpr uint32_t kMaxRegistersPerMessage = 64;

enum class Command : uint16_t {
    Discovery = 0x0002,
    DiscoveryAck = 0x0003,
    PacketResend = 0x0040,
    ReadReg = 0x0080,
    ReadRegAck = 0x0081,
    WriteReg = 0x0082,
    WriteRegAck = 0x0083,
    ReadMem = 0x0084,
    ReadMemAck = 0x0085,
    WriteMem = 0x0086,
    WriteMemAck = 0x0087,
    PendingAck = 0x0089,
};

// GVCP status codes the producer tells apart.
enum class DeviceStatus : uint16_t {
    Success = 0x0000,
    NotImplemented = 0x8001,
    InvalidParameter = 0x8002,
    InvalidAddress = 0x8003,
    WriteProtect = 0x8004,
    BadAlignment = 0x8005,
    AccessDenied = 0x8006,
    Busy = 0x8007,
    Error = 0x8FFF,
};

struct AckHeader {
    uint16_t status{0};
    uint16_t answer{0};
    uint16_t length{0};
    uint16_t ackId{0};
};

// A built command: bytes and length, no allocation.
struct CommandBuffer {
    std::array<uint8_t, 576> bytes{};
    size_t size{0};
    std::span<const uint8_t> view() const { return {bytes.data(), size}; }
};

CommandBuffer makeDiscovery(uint16_t requestId);
CommandBuffer makeReadReg(uint16_t requestId, std::span<const uint32_t> addresses);
// pairs of (address, value)
CommandBuffer makeWriteReg(uint16_t requestId, std::span<const uint32_t> addresses,
                           std::span<const uint32_t> values);
CommandBuffer makeReadMem(uint16_t requestId, uint32_t address, uint16_t count);
CommandBuffer makeWriteMem(uint16_t requestId, uint32_t address, std::span<const uint8_t> data);
// Asks the device to send packets [firstPacket, lastPacket] of a block again; no acknowledge.
CommandBuffer makePacketResend(uint16_t requestId, uint16_t streamChannel, uint64_t blockId,
                               uint32_t firstPacket, uint32_t lastPacket, bool extendedIds);

// The acknowledge header and the payload it announces; nullopt when the datagram is too short or its
// length field claims more than it carries.
struct Ack {
    AckHeader header;
    std::span<const uint8_t> payload;
};
std::optional<Ack> parseAck(std::span<const uint8_t> datagram);

// PENDING_ACK: time the device needs to complete the command, in milliseconds.
std::optional<uint16_t> parsePendingAck(std::span<const uint8_t> payload);

// DISCOVERY_ACK payload: the device's bootstrap identity block.
struct DiscoveryInfo {
    uint16_t versionMajor{0};
    uint16_t versionMinor{0};
    uint32_t deviceMode{0};
    std::array<uint8_t, 6> mac{};
    uint32_t ipConfigOptions{0};
    uint32_t ipConfigCurrent{0};
    uint32_t ipAddress{0}; // host byte order
    uint32_t subnetMask{0};
    uint32_t gateway{0};
    std::string vendor;
    std::string model;
    std::string version;
    std::string vendorInfo;
    std::string serial;
    std::string userName;
};
inline constexpr size_t kDiscoveryAckPayloadSize = 248;
std::optional<DiscoveryInfo> parseDiscoveryAck(std::span<const uint8_t> payload);

} // namespace corvan::gvcp
