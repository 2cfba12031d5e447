// Reads and writes of the producer's register space.
#include "api/producer_settings.h"

#include "api/producer_description.h"
#include "stream/packet_ring.h"
#include "wire/byte_io.h"

#include <cstring>

namespace corvan {

namespace reg = producer_register;

namespace {
constexpr uint32_t kProducerVersion = (1u << 16) | (1u << 8) | 4u;

struct Range {
    uint32_t min;
    uint32_t max;
};

bool rangeOf(uint32_t address, Range& r) {
    switch (address) {
    case reg::kHeartBeatMgmt:
    case reg::kResendEnabled:
    case reg::kDirectPlacement:
    case reg::kPacketSizeNegotiation:
        r = {0, 1};
        return true;
    case reg::kStatsIds:
        r = {0, 0xFFFFFFFF};
        return true;
    case reg::kPacketTimeoutMs:
    case reg::kResendTimeoutMs:
        r = {1, 10000};
        return true;
    case reg::kResendMaxRetries:
        r = {0, 100};
        return true;
    case reg::kFrameTimeoutMs:
        r = {10, 100000};
        return true;
    case reg::kSocketBufferKiB:
        r = {64, 1048576};
        return true;
    case reg::kReceivePath:
        r = {0, 2};
        return true;
    default:
        return false;
    }
}
} // namespace

StreamSettings ProducerSettings::streamSettings() const {
    StreamSettings s;
    s.resendEnabled = resendEnabled_.load(std::memory_order_relaxed) != 0;
    s.packetTimeoutMs = packetTimeoutMs_.load(std::memory_order_relaxed);
    s.resendTimeoutMs = resendTimeoutMs_.load(std::memory_order_relaxed);
    s.resendMaxRetries = resendMaxRetries_.load(std::memory_order_relaxed);
    s.frameTimeoutMs = frameTimeoutMs_.load(std::memory_order_relaxed);
    s.socketBufferKiB = socketBufferKiB_.load(std::memory_order_relaxed);
    s.directPlacement = directPlacement_.load(std::memory_order_relaxed) != 0;
    s.packetSizeNegotiation = packetSizeNegotiation_.load(std::memory_order_relaxed) != 0;
    s.receivePath = static_cast<ReceivePath>(receivePath_.load(std::memory_order_relaxed));
    return s;
}

bool ProducerSettings::registerValue(uint32_t address, uint32_t& value) const {
    switch (address) {
    case reg::kVersion:
        value = kProducerVersion;
        return true;
    case reg::kHeartBeatMgmt:
        value = heartbeat_.load(std::memory_order_relaxed);
        return true;
    case reg::kStatsIds:
        value = statsId_.load(std::memory_order_relaxed);
        return true;
    case reg::kResendEnabled:
        value = resendEnabled_.load(std::memory_order_relaxed);
        return true;
    case reg::kPacketTimeoutMs:
        value = packetTimeoutMs_.load(std::memory_order_relaxed);
        return true;
    case reg::kResendTimeoutMs:
        value = resendTimeoutMs_.load(std::memory_order_relaxed);
        return true;
    case reg::kResendMaxRetries:
        value = resendMaxRetries_.load(std::memory_order_relaxed);
        return true;
    case reg::kFrameTimeoutMs:
        value = frameTimeoutMs_.load(std::memory_order_relaxed);
        return true;
    case reg::kSocketBufferKiB:
        value = socketBufferKiB_.load(std::memory_order_relaxed);
        return true;
    case reg::kDirectPlacement:
        value = directPlacement_.load(std::memory_order_relaxed);
        return true;
    case reg::kPacketSizeNegotiation:
        value = packetSizeNegotiation_.load(std::memory_order_relaxed);
        return true;
    case reg::kReceivePath:
        value = receivePath_.load(std::memory_order_relaxed);
        return true;
    case reg::kRingPermitted:
        value = PacketRing::permitted() ? 1 : 0;
        return true;
    case 0x000C:
        value = 0;
        return true; // reserved, reads as 0
    default:
        return false;
    }
}

Status ProducerSettings::setRegister(uint32_t address, uint32_t value) {
    Range r{};
    if (!rangeOf(address, r)) {
        return address < reg::kEnd ? Status::AccessDenied : Status::InvalidAddress;
    }
    if (value < r.min || value > r.max) {
        return Status::InvalidParameter;
    }
    switch (address) {
    case reg::kHeartBeatMgmt:
        heartbeat_.store(value, std::memory_order_relaxed);
        break;
    case reg::kStatsIds:
        statsId_.store(value, std::memory_order_relaxed);
        break;
    case reg::kResendEnabled:
        resendEnabled_.store(value, std::memory_order_relaxed);
        break;
    case reg::kPacketTimeoutMs:
        packetTimeoutMs_.store(value, std::memory_order_relaxed);
        break;
    case reg::kResendTimeoutMs:
        resendTimeoutMs_.store(value, std::memory_order_relaxed);
        break;
    case reg::kResendMaxRetries:
        resendMaxRetries_.store(value, std::memory_order_relaxed);
        break;
    case reg::kFrameTimeoutMs:
        frameTimeoutMs_.store(value, std::memory_order_relaxed);
        break;
    case reg::kSocketBufferKiB:
        socketBufferKiB_.store(value, std::memory_order_relaxed);
        break;
    case reg::kDirectPlacement:
        directPlacement_.store(value, std::memory_order_relaxed);
        break;
    case reg::kPacketSizeNegotiation:
        packetSizeNegotiation_.store(value, std::memory_order_relaxed);
        break;
    case reg::kReceivePath:
        receivePath_.store(value, std::memory_order_relaxed);
        break;
    default:
        break;
    }
    return Status::Success;
}

Status ProducerSettings::read(uint64_t address, std::span<uint8_t> out, size_t& done) const {
    done = 0;
    const std::string& xml = producerDescription();
    for (size_t i = 0; i < out.size(); ++i) {
        const uint64_t a = address + i;
        if (a >= kProducerDescriptionAddress) {
            const uint64_t offset = a - kProducerDescriptionAddress;
            // The text's last register is padded with zeros, so a read rounded up to whole words succeeds.
            const uint64_t padded = (xml.size() + 3) & ~uint64_t{3};
            if (offset >= padded) {
                return Status::InvalidAddress;
            }
            out[i] = offset < xml.size() ? static_cast<uint8_t>(xml[offset]) : 0;
        } else {
            uint32_t value = 0;
            if (!registerValue(static_cast<uint32_t>(a & ~uint64_t{3}), value)) {
                return Status::InvalidAddress;
            }
            uint8_t bytes[4];
            wire::storeBe32(bytes, value);
            out[i] = bytes[a & 3];
        }
        ++done;
    }
    return Status::Success;
}

Status ProducerSettings::write(uint64_t address, std::span<const uint8_t> data, size_t& done) {
    done = 0;
    if (address % 4 != 0 || data.size() % 4 != 0) {
        return Status::InvalidAddress;
    }
    for (size_t i = 0; i < data.size(); i += 4) {
        const uint64_t a = address + i;
        if (a >= kProducerDescriptionAddress) {
            return a < kProducerDescriptionAddress + producerDescription().size() ? Status::AccessDenied
                                                                                  : Status::InvalidAddress;
        }
        if (Status s = setRegister(static_cast<uint32_t>(a), wire::loadBe32(data.data() + i)); !ok(s)) {
            return s;
        }
        done += 4;
    }
    return Status::Success;
}

} // namespace corvan
