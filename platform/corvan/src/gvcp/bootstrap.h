// GigE Vision bootstrap register addresses and bits the producer uses.
#pragma once

#include <cstdint>

namespace corvan::bootstrap {

inline constexpr uint32_t kVersion = 0x0000;
inline constexpr uint32_t kDeviceMode = 0x0004;
inline constexpr uint32_t kMacHigh = 0x0008;
inline constexpr uint32_t kMacLow = 0x000C;
inline constexpr uint32_t kCurrentIp = 0x0024;
inline constexpr uint32_t kCurrentSubnet = 0x0034;
inline constexpr uint32_t kFirstUrl = 0x0200;
inline constexpr uint32_t kUrlLength = 512;
inline constexpr uint32_t kNumberOfStreamChannels = 0x0904;
inline constexpr uint32_t kGvcpCapability = 0x0934;
inline constexpr uint32_t kHeartbeatTimeout = 0x0938;
inline constexpr uint32_t kControlChannelPrivilege = 0x0A00;

// Stream channel n registers: base + 0x40 * n.
inline constexpr uint32_t kStreamChannelStride = 0x40;
inline constexpr uint32_t kStreamPort = 0x0D00;       // host port in the low 16 bits
inline constexpr uint32_t kStreamPacketSize = 0x0D04; // packet size in the low 16 bits, test-packet bit 31
inline constexpr uint32_t kStreamDestination = 0x0D18;

inline constexpr uint32_t streamRegister(uint32_t base, uint32_t channel) {
    return base + kStreamChannelStride * channel;
}

inline constexpr uint32_t kPacketSizeMask = 0xFFFF;
inline constexpr uint32_t kPacketSizeFireTestPacket = 0x80000000;
inline constexpr uint32_t kPacketSizeDoNotFragment = 0x40000000;

// Control channel privilege values.
inline constexpr uint32_t kPrivilegeExclusive = 1;
inline constexpr uint32_t kPrivilegeControl = 2;

// GVCP capability bits (bit 0 of the standard is the most significant).
inline constexpr uint32_t kCapUserDefinedName = 1u << 31;
inline constexpr uint32_t kCapSerialNumber = 1u << 30;
inline constexpr uint32_t kCapHeartbeatDisable = 1u << 29;
inline constexpr uint32_t kCapExtendedStatus = 1u << 22;
inline constexpr uint32_t kCapPendingAck = 1u << 5;
inline constexpr uint32_t kCapPacketResend = 1u << 2;
inline constexpr uint32_t kCapWriteMem = 1u << 1;
inline constexpr uint32_t kCapConcatenation = 1u << 0; // several registers per READREG/WRITEREG

inline constexpr uint32_t kDefaultHeartbeatTimeoutMs = 3000;

} // namespace corvan::bootstrap
