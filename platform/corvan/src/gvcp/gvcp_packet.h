// GVCP as the producer speaks it: the shared wire layouts, and how much the producer puts in one message.
#pragma once

#include "wire/discovery_ack.h"
#include "wire/gvcp_command.h"
#include "wire/gvcp_header.h"
#include "wire/status.h"

#include <cstdint>

namespace corvan::gvcp {

using namespace wire::gvcp;

// Largest READMEM/WRITEMEM data per message: a multiple of 4 that keeps the datagram within 576 bytes.
inline constexpr uint32_t kMaxMemoryChunk = 512;
inline constexpr uint32_t kMaxRegistersPerMessage = 64;

} // namespace corvan::gvcp
