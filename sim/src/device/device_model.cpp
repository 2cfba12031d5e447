// Register reads and writes of the simulated camera, word by word.
#include "device/device_model.h"

#include "features/description.h"
#include "wire/bootstrap.h"

#include <algorithm>

namespace camsim {

using gvcp::Status;
namespace b = wire::bootstrap;

namespace {

constexpr uint32_t kVersion2_0 = 0x00020000;
constexpr uint32_t kDeviceModeBigEndianUtf8 = 0x80000001; // big-endian, transmitter, UTF-8
// User-defined name, serial number, heartbeat disable, link speed, CCP application registers, PENDING_ACK,
// PACKETRESEND, WRITEMEM and several operations per READREG/WRITEREG.
constexpr uint32_t kGvcpCapability = 0xF8000000 | 0x20 | 0x04 | 0x02 | 0x01;
constexpr uint32_t kGvspCapability = 0xC0000000; // SCSP registers, 16-bit block ids
constexpr uint32_t kWritableGvcpConfiguration = b::kConfigHeartbeatDisable | b::kConfigPendingAckEnable;

// Copies the word at `offset` of a NUL-padded text field.
uint32_t textWord(const std::string& text, uint32_t offset) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t at = offset + i;
        value = (value << 8) | (at < text.size() ? static_cast<uint8_t>(text[at]) : 0u);
    }
    return value;
}

void storeTextWord(std::string& text, uint32_t offset, uint32_t value, uint32_t fieldSize) {
    if (text.size() < fieldSize) {
        text.resize(fieldSize, '\0');
    }
    for (uint32_t i = 0; i < 4; ++i) {
        text[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

} // namespace

DeviceModel::DeviceModel(DeviceIdentity identity, NetworkSettings network, FeatureBank features,
                         unsigned streamChannels, uint32_t heartbeatTimeoutMs)
    : identity_(std::move(identity)), network_(network), features_(std::move(features)),
      channels_(streamChannels), heartbeatTimeoutMs_(heartbeatTimeoutMs) {}

void DeviceModel::setDescription(std::vector<uint8_t> bytes, const std::string& firstUrl) {
    description_ = std::move(bytes);
    firstUrl_ = firstUrl;
}

NetworkSettings DeviceModel::restartedNetwork(const NetworkSettings& startup) const {
    if ((nicConfiguration_ & b::kIpPersistent) != 0 && persistent_.address != 0) {
        return persistent_;
    }
    return startup; // what DHCP or link-local configuration hands this camera on its network
}

uint64_t DeviceModel::timestampNow() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started_)
            .count());
}

void DeviceModel::closeControlChannel() {
    privilege_.release();
    features_.stopAndUnlock();
    for (auto& c : channels_) {
        c.hostPort = 0;
    }
}

Status DeviceModel::readRegister(uint32_t address, uint32_t& value) const {
    if (address % 4 != 0) {
        return Status::BadAlignment;
    }
    return readWord(address, value);
}

ModelWrite DeviceModel::writeRegister(uint32_t address, uint32_t value) {
    if (address % 4 != 0) {
        return {Status::BadAlignment};
    }
    return writeWord(address, value);
}

Status DeviceModel::readMemory(uint32_t address, std::span<uint8_t> out) const {
    if (address % 4 != 0 || out.size() % 4 != 0) {
        return Status::BadAlignment;
    }
    for (size_t i = 0; i < out.size(); i += 4) {
        uint32_t word = 0;
        if (const Status s = readWord(address + static_cast<uint32_t>(i), word); s != Status::Success) {
            return s;
        }
        out[i] = static_cast<uint8_t>(word >> 24);
        out[i + 1] = static_cast<uint8_t>(word >> 16);
        out[i + 2] = static_cast<uint8_t>(word >> 8);
        out[i + 3] = static_cast<uint8_t>(word);
    }
    return Status::Success;
}

ModelWrite DeviceModel::writeMemory(uint32_t address, std::span<const uint8_t> data) {
    if (address % 4 != 0 || data.size() % 4 != 0) {
        return {Status::BadAlignment};
    }
    ModelWrite total;
    for (size_t i = 0; i < data.size(); i += 4) {
        const uint32_t word = (uint32_t{data[i]} << 24) | (uint32_t{data[i + 1]} << 16) |
                              (uint32_t{data[i + 2]} << 8) | data[i + 3];
        ModelWrite one = writeWord(address + static_cast<uint32_t>(i), word);
        total.work += one.work;
        if (one.fireTestPacket) {
            total.fireTestPacket = one.fireTestPacket;
        }
        if (one.status != Status::Success) {
            total.status = one.status;
            return total;
        }
    }
    return total;
}

bool DeviceModel::readStringWord(uint32_t address, uint32_t& value) const {
    const struct {
        uint32_t address;
        uint32_t size;
        const std::string& text;
    } fields[] = {
        {b::kManufacturerName, 32, identity_.vendor},
        {b::kModelName, 32, identity_.model},
        {b::kDeviceVersion, 32, identity_.version},
        {b::kManufacturerInfo, 48, identity_.info},
        {b::kSerialNumber, 16, identity_.serial},
        {b::kUserDefinedName, 16, identity_.userName},
        {b::kFirstUrl, 512, firstUrl_},
    };
    for (const auto& field : fields) {
        if (address >= field.address && address < field.address + field.size) {
            value = textWord(field.text, address - field.address);
            return true;
        }
    }
    if (address >= b::kSecondUrl && address < b::kSecondUrl + 512) {
        value = 0; // no second URL
        return true;
    }
    const uint64_t descriptionEnd = kDescriptionBase + ((description_.size() + 3) & ~size_t{3});
    if (address >= kDescriptionBase && address < descriptionEnd) {
        value = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            const size_t at = address - kDescriptionBase + i;
            value = (value << 8) | (at < description_.size() ? description_[at] : 0u);
        }
        return true;
    }
    return false;
}

Status DeviceModel::readWord(uint32_t address, uint32_t& value) const {
    if (readStringWord(address, value)) {
        return Status::Success;
    }
    if (const auto s = readStreamChannel(address, value)) {
        return *s;
    }
    if (FeatureBank::contains(address)) {
        return features_.read(address, value);
    }
    const auto& mac = identity_.mac;
    switch (address) {
    case b::kVersion:
        value = kVersion2_0;
        break;
    case b::kDeviceMode:
        value = kDeviceModeBigEndianUtf8;
        break;
    case b::kMacHigh:
        value = (uint32_t{mac[0]} << 8) | mac[1];
        break;
    case b::kMacLow:
        value = (uint32_t{mac[2]} << 24) | (uint32_t{mac[3]} << 16) | (uint32_t{mac[4]} << 8) | mac[5];
        break;
    case b::kNicCapability:
        value = b::kIpLla | b::kIpDhcp | b::kIpPersistent;
        break;
    case b::kNicConfiguration:
        value = nicConfiguration_;
        break;
    case b::kCurrentIp:
        value = network_.address;
        break;
    case b::kCurrentSubnet:
        value = network_.mask;
        break;
    case b::kCurrentGateway:
        value = network_.gateway;
        break;
    case b::kNumberOfInterfaces:
        value = 1;
        break;
    case b::kPersistentIp:
        value = persistent_.address;
        break;
    case b::kPersistentSubnet:
        value = persistent_.mask;
        break;
    case b::kPersistentGateway:
        value = persistent_.gateway;
        break;
    case b::kLinkSpeed:
        value = linkSpeedMbit_;
        break;
    case b::kNumberOfMessageChannels:
        value = 0;
        break;
    case b::kNumberOfStreamChannels:
        value = streamChannelCount();
        break;
    case b::kNumberOfActiveLinks:
        value = 1;
        break;
    case b::kGvspCapability:
        value = kGvspCapability;
        break;
    case b::kMessageChannelCapability:
        value = 0;
        break;
    case b::kGvcpCapability:
        value = kGvcpCapability;
        break;
    case b::kHeartbeatTimeout:
        value = heartbeatTimeoutMs_;
        break;
    case b::kTimestampFrequencyHigh:
        value = 0;
        break;
    case b::kTimestampFrequencyLow:
        value = 1000000000;
        break;
    case b::kTimestampControl:
        return Status::AccessDenied; // write-only
    case b::kTimestampValueHigh:
        value = static_cast<uint32_t>(latchedTimestamp_ >> 32);
        break;
    case b::kTimestampValueLow:
        value = static_cast<uint32_t>(latchedTimestamp_);
        break;
    case b::kGvcpConfiguration:
        value = gvcpConfiguration_;
        break;
    case b::kPendingTimeout:
        value = kPendingTimeoutMs;
        break;
    case b::kGvspConfiguration:
        value = gvspConfiguration_;
        break;
    case b::kPhysicalLinkCapability:
        value = 1;
        break;
    case b::kPhysicalLinkConfiguration:
        value = 0;
        break;
    case b::kControlChannelPrivilege:
        value = privilege_.value();
        break;
    case b::kPrimaryApplicationPort:
        value = privilege_.holder() ? privilege_.holder()->port : 0;
        break;
    case b::kPrimaryApplicationIp:
        value = privilege_.holder() ? privilege_.holder()->address : 0;
        break;
    default:
        return Status::InvalidAddress;
    }
    return Status::Success;
}

ModelWrite DeviceModel::writeWord(uint32_t address, uint32_t value) {
    if (address >= b::kUserDefinedName && address < b::kUserDefinedName + 16) {
        storeTextWord(identity_.userName, address - b::kUserDefinedName, value, 16);
        return {};
    }
    uint32_t ignored = 0;
    if (readStringWord(address, ignored)) {
        return {Status::WriteProtect};
    }
    if (auto w = writeStreamChannel(address, value)) {
        return *w;
    }
    if (FeatureBank::contains(address)) {
        const FeatureWrite w = features_.write(address, value);
        return {w.status, w.work};
    }
    switch (address) {
    case b::kNicConfiguration:
        nicConfiguration_ = b::kIpLla | (value & (b::kIpDhcp | b::kIpPersistent));
        return {};
    case b::kPersistentIp:
        persistent_.address = value;
        return {};
    case b::kPersistentSubnet:
        persistent_.mask = value;
        return {};
    case b::kPersistentGateway:
        persistent_.gateway = value;
        return {};
    case b::kHeartbeatTimeout:
        // Clamped as cameras do: the clock behind the heartbeat has no finer use than the floor, and the
        // ceiling bounds how long a vanished client can lock everyone else out.
        heartbeatTimeoutMs_ = std::clamp(value, kMinHeartbeatMs, kMaxHeartbeatMs);
        return {};
    case b::kTimestampControl:
        if ((value & 0x1) != 0) {
            started_ = std::chrono::steady_clock::now();
        }
        if ((value & 0x2) != 0) {
            latchedTimestamp_ = timestampNow();
        }
        return {};
    case b::kGvcpConfiguration:
        gvcpConfiguration_ = value & kWritableGvcpConfiguration;
        return {};
    case b::kGvspConfiguration:
        gvspConfiguration_ = value & b::kExtendedIdEnable;
        return {};
    case b::kPhysicalLinkConfiguration:
        return {value == 0 ? Status::Success : Status::InvalidParameter};
    case b::kControlChannelPrivilege:
        return {Status::AccessDenied}; // only through the control channel, which knows the sender
    default: {
        uint32_t existing = 0;
        return {readWord(address, existing) == Status::InvalidAddress ? Status::InvalidAddress
                                                                      : Status::WriteProtect};
    }
    }
}

std::optional<Status> DeviceModel::readStreamChannel(uint32_t address, uint32_t& value) const {
    if (address < b::kStreamChannelBase ||
        address >= b::kStreamChannelBase + b::kStreamChannelStride * channels_.size()) {
        return std::nullopt;
    }
    const uint32_t relative = address - b::kStreamChannelBase;
    return channels_[relative / b::kStreamChannelStride].read(relative % b::kStreamChannelStride, value);
}

std::optional<ModelWrite> DeviceModel::writeStreamChannel(uint32_t address, uint32_t value) {
    if (address < b::kStreamChannelBase ||
        address >= b::kStreamChannelBase + b::kStreamChannelStride * channels_.size()) {
        return std::nullopt;
    }
    const uint32_t relative = address - b::kStreamChannelBase;
    const unsigned index = relative / b::kStreamChannelStride;
    bool fire = false;
    ModelWrite w(channels_[index].write(relative % b::kStreamChannelStride, value, fire));
    if (fire) {
        w.fireTestPacket = index;
    }
    return w;
}

} // namespace camsim
