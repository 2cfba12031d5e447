// How the producer reads a datagram that arrives while it waits for the acknowledge of one command: a
// stranger's or stale datagram, a PENDING_ACK that extends the wait, or the final acknowledge; and the
// checks on the payloads of the reading commands.
#pragma once

#include "gvcp/gvcp_packet.h"
#include "handles/status.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace corvan {

struct AckReading {
    enum class Kind { Stray, Pending, Final };
    Kind kind{Kind::Stray};
    std::chrono::milliseconds pending{0}; // Pending: the time the device announced
    gvcp::Ack ack;                        // Final: the acknowledge, its payload inside the datagram
};

// `requestId` is the id of the command sent, `answer` the acknowledge code it expects.
AckReading readAck(std::span<const uint8_t> datagram, uint16_t requestId, uint16_t answer);

// READREG_ACK of one register: its value.
Status readRegisterReply(const gvcp::Ack& ack, uint32_t& value);
// READMEM_ACK: the echoed address and exactly out.size() data bytes, copied into `out`.
Status readMemoryReply(const gvcp::Ack& ack, uint32_t address, std::span<uint8_t> out);

} // namespace corvan
