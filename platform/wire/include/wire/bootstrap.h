// GigE Vision bootstrap registers: addresses, stream-channel offsets and the bits of each field.
#pragma once

#include <cstdint>

namespace wire::bootstrap {

inline constexpr uint32_t kVersion = 0x0000;
inline constexpr uint32_t kDeviceMode = 0x0004;
inline constexpr uint32_t kMacHigh = 0x0008;
inline constexpr uint32_t kMacLow = 0x000C;
inline constexpr uint32_t kNicCapability = 0x0010;
inline constexpr uint32_t kNicConfiguration = 0x0014;
inline constexpr uint32_t kCurrentIp = 0x0024;
inline constexpr uint32_t kCurrentSubnet = 0x0034;
inline constexpr uint32_t kCurrentGateway = 0x0044;
inline constexpr uint32_t kManufacturerName = 0x0048; // 32 bytes
inline constexpr uint32_t kModelName = 0x0068;        // 32 bytes
inline constexpr uint32_t kDeviceVersion = 0x0088;    // 32 bytes
inline constexpr uint32_t kManufacturerInfo = 0x00A8; // 48 bytes
inline constexpr uint32_t kSerialNumber = 0x00D8;     // 16 bytes
inline constexpr uint32_t kUserDefinedName = 0x00E8;  // 16 bytes, writable
inline constexpr uint32_t kFirstUrl = 0x0200;         // 512 bytes
inline constexpr uint32_t kSecondUrl = 0x0400;        // 512 bytes
inline constexpr uint32_t kUrlLength = 512;
inline constexpr uint32_t kNumberOfInterfaces = 0x0600;
inline constexpr uint32_t kPersistentIp = 0x064C;
inline constexpr uint32_t kPersistentSubnet = 0x065C;
inline constexpr uint32_t kPersistentGateway = 0x066C;
inline constexpr uint32_t kLinkSpeed = 0x0670;
inline constexpr uint32_t kNumberOfMessageChannels = 0x0900;
inline constexpr uint32_t kNumberOfStreamChannels = 0x0904;
inline constexpr uint32_t kNumberOfActiveLinks = 0x0910;
inline constexpr uint32_t kGvspCapability = 0x092C;
inline constexpr uint32_t kMessageChannelCapability = 0x0930;
inline constexpr uint32_t kGvcpCapability = 0x0934;
inline constexpr uint32_t kHeartbeatTimeout = 0x0938;
inline constexpr uint32_t kTimestampFrequencyHigh = 0x093C;
inline constexpr uint32_t kTimestampFrequencyLow = 0x0940;
inline constexpr uint32_t kTimestampControl = 0x0944; // write-only
inline constexpr uint32_t kTimestampValueHigh = 0x0948;
inline constexpr uint32_t kTimestampValueLow = 0x094C;
inline constexpr uint32_t kGvcpConfiguration = 0x0954;
inline constexpr uint32_t kPendingTimeout = 0x0958;
inline constexpr uint32_t kGvspConfiguration = 0x0960;
inline constexpr uint32_t kPhysicalLinkCapability = 0x0964;
inline constexpr uint32_t kPhysicalLinkConfiguration = 0x0968;
inline constexpr uint32_t kControlChannelPrivilege = 0x0A00;
inline constexpr uint32_t kPrimaryApplicationPort = 0x0A04;
inline constexpr uint32_t kPrimaryApplicationIp = 0x0A14;

// Stream channel n: kStreamChannelBase + n * kStreamChannelStride + offset.
inline constexpr uint32_t kStreamChannelBase = 0x0D00;
inline constexpr uint32_t kStreamChannelStride = 0x40;
// The bootstrap space holds the registers of 512 stream channels (0x0D00 to 0x8CFF): a larger count a
// device announces names registers that do not exist, and addresses that wrap.
inline constexpr uint32_t kMaxStreamChannels = 512;
inline constexpr uint32_t kScpHostPort = 0x00;    // host port in the low 16 bits
inline constexpr uint32_t kScpsPacketSize = 0x04; // packet size in the low 16 bits, flags above
inline constexpr uint32_t kScpdPacketDelay = 0x08;
inline constexpr uint32_t kScdaDestination = 0x18;
inline constexpr uint32_t kScspSourcePort = 0x1C;
inline constexpr uint32_t kSccCapability = 0x20;
inline constexpr uint32_t kSccfgConfiguration = 0x24;

// Address of a stream channel register: streamChannelRegister(0, kScpsPacketSize) is 0x0D04.
inline constexpr uint32_t streamChannelRegister(uint32_t channel, uint32_t offset) {
    return kStreamChannelBase + kStreamChannelStride * channel + offset;
}

// Stream channel packet size (SCPS) fields.
inline constexpr uint32_t kPacketSizeMask = 0x0000FFFF;
inline constexpr uint32_t kPacketSizeFireTestPacket = 0x80000000;
inline constexpr uint32_t kPacketSizeDoNotFragment = 0x40000000;

// Control channel privilege values.
inline constexpr uint32_t kPrivilegeExclusive = 1;
inline constexpr uint32_t kPrivilegeControl = 2;

// Network interface capability (0x0010) and configuration (0x0014).
inline constexpr uint32_t kIpPersistent = 0x1;
inline constexpr uint32_t kIpDhcp = 0x2;
inline constexpr uint32_t kIpLla = 0x4;

// GVCP capability bits (bit 0 of the standard is the most significant).
inline constexpr uint32_t kCapUserDefinedName = 1u << 31;
inline constexpr uint32_t kCapSerialNumber = 1u << 30;
inline constexpr uint32_t kCapHeartbeatDisable = 1u << 29;
inline constexpr uint32_t kCapExtendedStatus = 1u << 22;
inline constexpr uint32_t kCapPendingAck = 1u << 5;
inline constexpr uint32_t kCapPacketResend = 1u << 2;
inline constexpr uint32_t kCapWriteMem = 1u << 1;
inline constexpr uint32_t kCapConcatenation = 1u << 0; // several registers per READREG/WRITEREG

// GVCP configuration (0x0954).
inline constexpr uint32_t kConfigHeartbeatDisable = 0x1;
inline constexpr uint32_t kConfigPendingAckEnable = 0x2;

// GVSP configuration (0x0960).
inline constexpr uint32_t kExtendedIdEnable = 0x40000000;

inline constexpr uint32_t kDefaultHeartbeatTimeoutMs = 3000;

} // namespace wire::bootstrap
