// Reads and checked writes of one stream channel's registers.
#include "device/stream_channel_registers.h"

#include "wire/bootstrap.h"

namespace camsim {

using gvcp::Status;
namespace b = wire::bootstrap;

Status StreamChannelRegisters::read(uint32_t offset, uint32_t& value) const {
    switch (offset) {
    case b::kScpHostPort:
        value = hostPort;
        return Status::Success;
    case b::kScpsPacketSize:
        value = packetSize;
        return Status::Success;
    case b::kScpdPacketDelay:
        value = delay;
        return Status::Success;
    case b::kScdaDestination:
        value = destination;
        return Status::Success;
    case b::kScspSourcePort:
        value = sourcePort;
        return Status::Success;
    case b::kSccCapability:
    case b::kSccfgConfiguration:
        value = 0; // no optional stream channel features
        return Status::Success;
    default:
        return Status::InvalidAddress;
    }
}

Status StreamChannelRegisters::write(uint32_t offset, uint32_t value, bool& fireTestPacket) {
    switch (offset) {
    case b::kScpHostPort:
        // Direction (transmitter) and interface index (0) are fixed; only the host port is taken.
        if ((value & 0x800F0000) != 0) {
            return Status::InvalidParameter;
        }
        hostPort = value & 0xFFFF;
        return Status::Success;
    case b::kScpsPacketSize: {
        const uint32_t size = value & b::kPacketSizeMask;
        if (size < kMinPacketSize || size > kMaxPacketSize || size % 4 != 0) {
            return Status::InvalidParameter;
        }
        packetSize =
            value & (b::kPacketSizeDoNotFragment | b::kPacketSizeMask); // the test-packet bit reads back as 0
        fireTestPacket = (value & b::kPacketSizeFireTestPacket) != 0;
        return Status::Success;
    }
    case b::kScpdPacketDelay:
        delay = value;
        return Status::Success;
    case b::kScdaDestination:
        destination = value;
        return Status::Success;
    case b::kSccfgConfiguration:
        return value == 0 ? Status::Success : Status::InvalidParameter;
    case b::kScspSourcePort:
    case b::kSccCapability:
        return Status::WriteProtect;
    default:
        return Status::InvalidAddress;
    }
}

} // namespace camsim
