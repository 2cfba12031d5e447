// The tool's commands from the shared builders, copied into its fixed-size arrays; its acknowledge reading.
#include "gvcp/gvcp_packet.h"

#include "wire/byte_io.h"
#include "wire/gvcp_command.h"

#include <algorithm>

namespace wendal::gvcp {

namespace {

// The built command in an array of exactly its size; a size that does not match leaves zeros, which no
// device takes for a command (the key byte is missing).
template <std::size_t N>
std::array<std::uint8_t, N> sized(const wire::gvcp::CommandBuffer& command) {
    std::array<std::uint8_t, N> bytes{};
    if (command.size == N) {
        std::copy_n(command.bytes.begin(), N, bytes.begin());
    }
    return bytes;
}

} // namespace

std::array<std::uint8_t, kDiscoveryCmdSize> buildDiscoveryCmd(std::uint16_t reqId) {
    return sized<kDiscoveryCmdSize>(wire::gvcp::makeDiscovery(reqId, true));
}

std::array<std::uint8_t, kForceIpCmdSize> buildForceIpCmd(std::uint16_t reqId, const MacAddress& mac, Ipv4 ip,
                                                          Ipv4 mask, Ipv4 gateway) {
    return sized<kForceIpCmdSize>(wire::gvcp::makeForceIp(reqId, {mac, ip, mask, gateway}, true));
}

std::array<std::uint8_t, kWriteRegCmdSize> buildWriteRegCmd(std::uint16_t reqId, std::uint32_t address,
                                                            std::uint32_t value) {
    return sized<kWriteRegCmdSize>(
        wire::gvcp::makeWriteReg(reqId, std::span(&address, 1), std::span(&value, 1)));
}

std::array<std::uint8_t, kWriteMemCmdSize> buildWriteMemCmd(std::uint16_t reqId, const UserNameBytes& data) {
    return sized<kWriteMemCmdSize>(wire::gvcp::makeWriteMem(reqId, kUserNameAddress, data));
}

WriteAck parseWriteAck(std::span<const std::uint8_t> datagram) {
    // Zero-filled first, so a short datagram reads its missing bytes as zero.
    std::array<std::uint8_t, wire::gvcp::kHeaderSize + 4> words{};
    std::copy_n(datagram.begin(), std::min(datagram.size(), words.size()), words.begin());
    wire::ByteReader reader(words);
    WriteAck ack;
    ack.status = reader.u16();
    ack.ackCode = reader.u16();
    ack.length = reader.u16();
    ack.ackId = reader.u16();
    ack.firstPayloadWord = reader.u32();
    return ack;
}

bool isDiscoveryReply(std::span<const std::uint8_t> slot) {
    return slot.size() >= 4 && wire::loadBe16(slot, 0) == 0 && wire::loadBe16(slot, 2) == kDiscoveryAck;
}

DiscoveryReply parseDiscoveryReply(std::span<const std::uint8_t, kReplySlotSize> slot) {
    // A full slot always holds the whole identity block, so the parse cannot fail.
    const wire::gvcp::DiscoveryInfo info =
        wire::gvcp::parseDiscoveryAck(std::span<const std::uint8_t>(slot).subspan(wire::gvcp::kHeaderSize))
            .value_or(wire::gvcp::DiscoveryInfo{});
    DiscoveryReply reply;
    reply.mac = info.mac;
    reply.ipConfig = static_cast<std::uint8_t>(info.ipConfigCurrent);
    reply.ip = info.ipAddress;
    reply.mask = info.subnetMask;
    reply.gateway = info.gateway;
    reply.vendor = info.vendor;
    reply.model = info.model;
    reply.userName = info.userName;
    return reply;
}

} // namespace wendal::gvcp
