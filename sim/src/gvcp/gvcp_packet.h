// GVCP as the camera speaks it: the shared wire layouts, the camera's message limits, and acknowledge
// building.
#pragma once

#include "wire/discovery_ack.h"
#include "wire/gvcp_command.h"
#include "wire/gvcp_header.h"
#include "wire/status.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace camsim::gvcp {

using namespace wire::gvcp;

inline constexpr size_t kMaxDatagram = 576 - 20 - 8; // the smallest IPv4 datagram every host accepts
inline constexpr size_t kMaxMemoryBlock = 536;       // READMEM/WRITEMEM data bytes
inline constexpr size_t kMaxRegisters = 135;         // READREG/WRITEREG registers: 540 payload bytes

// Builds one acknowledge in a fixed buffer; the header's length field follows what was put.
class AckWriter {
public:
    AckWriter(Status status, uint16_t ackCode, uint16_t ackId);
    void putBe16(uint16_t value);
    void putBe32(uint32_t value);
    void putBytes(std::span<const uint8_t> bytes);
    // Raw access for fixed layouts such as DISCOVERY_ACK (grows the payload to `size`, zero-filled).
    std::span<uint8_t> payload(size_t size);
    std::span<const uint8_t> bytes() const { return {buffer_.data(), size_}; }
    size_t payloadSize() const { return size_ - kHeaderSize; }

private:
    void setLength();
    std::array<uint8_t, kMaxDatagram> buffer_{};
    size_t size_{kHeaderSize};
};

} // namespace camsim::gvcp
