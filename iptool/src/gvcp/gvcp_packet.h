// The GVCP commands the tool sends and the acknowledges it reads, as fixed-size byte arrays built and read
// with the shared wire layouts (wire/): what stays here is only the tool's own fixed sizes and its reading
// of a write acknowledge.
#pragma once

#include "gvcp/ipv4.h"
#include "gvcp/mac_address.h"
#include "wire/bootstrap.h"
#include "wire/discovery_ack.h"
#include "wire/gvcp_command.h"
#include "wire/gvcp_header.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace wendal::gvcp {

inline constexpr std::uint16_t kPort = wire::gvcp::kPort;
inline constexpr std::uint16_t kDiscoveryAck = wire::gvcp::command::DiscoveryAck;

inline constexpr std::size_t kDiscoveryCmdSize = wire::gvcp::kHeaderSize;
inline constexpr std::size_t kForceIpCmdSize = wire::gvcp::kHeaderSize + wire::gvcp::kForceIpPayloadSize;
inline constexpr std::size_t kWriteRegCmdSize = wire::gvcp::kHeaderSize + 8;
inline constexpr std::size_t kWriteMemCmdSize = wire::gvcp::kHeaderSize + 4 + 16;

// The user-defined name of the bootstrap registers: the only address WRITEMEM is used for.
inline constexpr std::uint32_t kUserNameAddress = wire::bootstrap::kUserDefinedName;
inline constexpr std::size_t kUserNameSize = 16;

// A stored discovery reply: the acknowledge header and the whole identity block.
inline constexpr std::size_t kReplySlotSize = wire::gvcp::kHeaderSize + wire::gvcp::discovery::kPayloadSize;

using UserNameBytes = std::array<std::uint8_t, kUserNameSize>;
using ReplySlot = std::array<std::uint8_t, kReplySlotSize>;

// Every command asks for an acknowledge; DISCOVERY and FORCEIP also allow a broadcast one.
[[nodiscard]] std::array<std::uint8_t, kDiscoveryCmdSize> buildDiscoveryCmd(std::uint16_t reqId);
[[nodiscard]] std::array<std::uint8_t, kForceIpCmdSize>
buildForceIpCmd(std::uint16_t reqId, const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway);
[[nodiscard]] std::array<std::uint8_t, kWriteRegCmdSize>
buildWriteRegCmd(std::uint16_t reqId, std::uint32_t address, std::uint32_t value);
[[nodiscard]] std::array<std::uint8_t, kWriteMemCmdSize> buildWriteMemCmd(std::uint16_t reqId,
                                                                          const UserNameBytes& data);

// The first 12 bytes of a write acknowledge as three big-endian words (missing bytes read as zero).
struct WriteAck {
    std::uint16_t status = 0;
    std::uint16_t ackCode = 0;
    std::uint16_t length = 0;
    std::uint16_t ackId = 0;
    std::uint32_t firstPayloadWord = 0;
};
[[nodiscard]] WriteAck parseWriteAck(std::span<const std::uint8_t> datagram);

// The fields of a DISCOVERY_ACK slot the tool uses.
struct DiscoveryReply {
    MacAddress mac{};
    std::uint8_t ipConfig = 0; // last byte of the current IP configuration word: 0x02 DHCP, 0x01 persistent
    Ipv4 ip = 0;
    Ipv4 mask = 0;
    Ipv4 gateway = 0;
    std::string vendor;
    std::string model;
    std::string userName;
};

// A slot is a reply when its first four bytes are 00 00 00 03 (status 0, DISCOVERY_ACK).
[[nodiscard]] bool isDiscoveryReply(std::span<const std::uint8_t> slot);
// Reads a full 256-byte slot; texts stop at their first NUL and never run past their field.
[[nodiscard]] DiscoveryReply parseDiscoveryReply(std::span<const std::uint8_t, kReplySlotSize> slot);

} // namespace wendal::gvcp
