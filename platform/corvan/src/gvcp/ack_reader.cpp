// Reading acknowledges: id and code matching, PENDING_ACK, and the reading commands' payloads.
#include "gvcp/ack_reader.h"

#include "wire/byte_io.h"

#include <cstring>

namespace corvan {

AckReading readAck(std::span<const uint8_t> datagram, uint16_t requestId, uint16_t answer) {
    AckReading reading;
    const auto ack = gvcp::parseAck(datagram);
    if (!ack || ack->header.ackId != requestId) {
        return reading;
    }
    if (ack->header.answer == gvcp::command::PendingAck) {
        if (const auto ms = gvcp::parsePendingAck(ack->payload)) {
            reading.kind = AckReading::Kind::Pending;
            reading.pending = std::chrono::milliseconds(*ms);
        }
        return reading;
    }
    if (ack->header.answer != answer) {
        return reading;
    }
    reading.kind = AckReading::Kind::Final;
    reading.ack = *ack;
    return reading;
}

Status readRegisterReply(const gvcp::Ack& ack, uint32_t& value) {
    if (ack.payload.size() < 4) {
        return Status::Error;
    }
    value = wire::loadBe32(ack.payload.data());
    return Status::Success;
}

Status readMemoryReply(const gvcp::Ack& ack, uint32_t address, std::span<uint8_t> out) {
    if (ack.payload.size() != 4 + out.size() || wire::loadBe32(ack.payload.data()) != address) {
        return Status::Error;
    }
    if (!out.empty()) {
        std::memcpy(out.data(), ack.payload.data() + 4, out.size());
    }
    return Status::Success;
}

} // namespace corvan
