// The producer's own register space: heartbeat management, the selected statistic and the stream
// settings, plus the description text behind them.
//
// Thread-safe: each setting is an atomic, written by GCWriteData on the producer handle (any thread) and
// read by heartbeat and receiver threads.
#pragma once

#include "handles/status.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace corvan {

namespace producer_register {
inline constexpr uint32_t kVersion = 0x0000;
inline constexpr uint32_t kHeartBeatMgmt = 0x0004;
inline constexpr uint32_t kStatsIds = 0x0008;
inline constexpr uint32_t kResendEnabled = 0x0010;
inline constexpr uint32_t kPacketTimeoutMs = 0x0014;
inline constexpr uint32_t kResendTimeoutMs = 0x0018;
inline constexpr uint32_t kResendMaxRetries = 0x001C;
inline constexpr uint32_t kFrameTimeoutMs = 0x0020;
inline constexpr uint32_t kSocketBufferKiB = 0x0024;
inline constexpr uint32_t kDirectPlacement = 0x0028;
inline constexpr uint32_t kReceivePath = 0x002C;
inline constexpr uint32_t kRingPermitted = 0x0030; // read-only
inline constexpr uint32_t kPacketSizeNegotiation = 0x0034;
inline constexpr uint32_t kEnd = 0x0038;
} // namespace producer_register

// How a stream takes its datagrams in: Auto uses the packet-socket ring where the process may open one
// and the socket otherwise. The values are those of the StreamReceivePath register.
enum class ReceivePath : uint32_t { Auto = 0, Socket = 1, Ring = 2 };

// A snapshot of the stream settings, taken by a stream when acquisition starts.
struct StreamSettings {
    bool resendEnabled{true};
    uint32_t packetTimeoutMs{10};
    uint32_t resendTimeoutMs{50};
    uint32_t resendMaxRetries{3};
    uint32_t frameTimeoutMs{1000};
    uint32_t socketBufferKiB{65536};
    bool directPlacement{true}; // receive payloads straight into their place where it can be predicted
    ReceivePath receivePath{ReceivePath::Auto};
    bool packetSizeNegotiation{true}; // a new stream finds the largest packet size that reaches us
};

class ProducerSettings {
public:
    bool heartbeatEnabled() const { return heartbeat_.load(std::memory_order_relaxed) != 0; }
    StreamSettings streamSettings() const;

    // Byte access to the register space (registers big-endian). Writes take whole aligned registers only.
    Status read(uint64_t address, std::span<uint8_t> out, size_t& done) const;
    Status write(uint64_t address, std::span<const uint8_t> data, size_t& done);

private:
    bool registerValue(uint32_t address, uint32_t& value) const;
    Status setRegister(uint32_t address, uint32_t value);

    std::atomic<uint32_t> heartbeat_{1};
    std::atomic<uint32_t> statsId_{0};
    std::atomic<uint32_t> resendEnabled_{1};
    std::atomic<uint32_t> packetTimeoutMs_{10};
    std::atomic<uint32_t> resendTimeoutMs_{50};
    std::atomic<uint32_t> resendMaxRetries_{3};
    std::atomic<uint32_t> frameTimeoutMs_{1000};
    std::atomic<uint32_t> socketBufferKiB_{65536};
    std::atomic<uint32_t> directPlacement_{1};
    std::atomic<uint32_t> receivePath_{0};
    std::atomic<uint32_t> packetSizeNegotiation_{1};
};

} // namespace corvan
