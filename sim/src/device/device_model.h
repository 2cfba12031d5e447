// The register space of one simulated camera: bootstrap registers, identity strings, URLs, the description
// text, stream channel registers, privilege and the features behind them.
//
// Plain value type; the camera's state lock guards it. Access rules that depend on who is asking
// (privilege) are applied by the GVCP server before it calls in here.
#pragma once

#include "device/control_channel.h"
#include "device/stream_channel_registers.h"
#include "features/feature_bank.h"
#include "gvcp/gvcp_packet.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace camsim {

struct DeviceIdentity {
    std::array<uint8_t, 6> mac{};
    std::string vendor;
    std::string model;
    std::string version;
    std::string info;
    std::string serial;
    std::string userName;
};

struct NetworkSettings {
    uint32_t address{0};
    uint32_t mask{0};
    uint32_t gateway{0};
};

struct ModelWrite {
    ModelWrite() = default;
    ModelWrite(gvcp::Status s, std::chrono::milliseconds w = {}) : status(s), work(w) {}
    gvcp::Status status{gvcp::Status::Success};
    std::chrono::milliseconds work{0};
    std::optional<unsigned> fireTestPacket; // stream channel that must send a test packet now
};

class DeviceModel {
public:
    static constexpr uint32_t kMinHeartbeatMs = 500;
    // A client that vanishes holds the camera until its heartbeat timeout runs out; ten minutes leave room
    // for a client paused in a debugger without shutting everyone else out for days. The description's
    // GevHeartbeatTimeout announces the same range.
    static constexpr uint32_t kMaxHeartbeatMs = 600000;
    static constexpr uint32_t kPendingTimeoutMs = 300;

    DeviceModel(DeviceIdentity identity, NetworkSettings network, FeatureBank features,
                unsigned streamChannels, uint32_t heartbeatTimeoutMs);

    // 32-bit register access (address multiple of 4).
    gvcp::Status readRegister(uint32_t address, uint32_t& value) const;
    ModelWrite writeRegister(uint32_t address, uint32_t value);
    // Memory access in whole words (address and size multiples of 4); stops at the first failing word.
    gvcp::Status readMemory(uint32_t address, std::span<uint8_t> out) const;
    ModelWrite writeMemory(uint32_t address, std::span<const uint8_t> data);

    void setDescription(std::vector<uint8_t> bytes, const std::string& firstUrl);
    std::span<const uint8_t> descriptionBytes() const { return description_; }
    std::string firstUrl() const { return firstUrl_; }

    // Network state.
    const NetworkSettings& network() const { return network_; }
    void setNetwork(const NetworkSettings& n) { network_ = n; }
    // The address the camera takes when its IP configuration restarts (FORCEIP with 0.0.0.0).
    NetworkSettings restartedNetwork(const NetworkSettings& startup) const;
    uint32_t ipConfiguration() const { return nicConfiguration_; }
    const DeviceIdentity& identity() const { return identity_; }

    ControlChannel& privilege() { return privilege_; }
    const ControlChannel& privilege() const { return privilege_; }
    std::chrono::milliseconds heartbeatTimeout() const {
        return std::chrono::milliseconds(heartbeatTimeoutMs_);
    }
    bool heartbeatDisabled() const { return (gvcpConfiguration_ & 0x1) != 0; }
    bool pendingAckEnabled() const { return (gvcpConfiguration_ & 0x2) != 0; }
    bool extendedIds() const { return (gvspConfiguration_ & 0x40000000) != 0; }

    FeatureBank& features() { return features_; }
    const FeatureBank& features() const { return features_; }
    unsigned streamChannelCount() const { return static_cast<unsigned>(channels_.size()); }
    StreamChannelRegisters& channel(unsigned n) { return channels_[n]; }
    const StreamChannelRegisters& channel(unsigned n) const { return channels_[n]; }

    // What the loss of the control channel resets: acquisition, locks and the stream channels.
    void closeControlChannel();

    // The link speed register: the speed the stream is paced to; an unpaced stream reports 10 Gbit/s.
    void setLinkSpeed(uint32_t mbit) { linkSpeedMbit_ = mbit != 0 ? mbit : 10000; }

    // Off the network: nothing is answered and no stream packet is sent (the clocks run on).
    void setOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }
    // Every command but DISCOVERY answered with PENDING_ACK of this many ms and never finished (or, with
    // `thenFinish`, finished once that time has passed); 0: off.
    void setAlwaysPending(uint32_t ms, bool thenFinish) {
        alwaysPendingMs_ = ms;
        finishAfterPending_ = thenFinish;
    }
    uint32_t alwaysPendingMs() const { return alwaysPendingMs_; }
    bool finishAfterPending() const { return finishAfterPending_; }

    // Nanoseconds since the camera started: the GVSP timestamp clock (1 GHz).
    uint64_t timestampNow() const;

private:
    gvcp::Status readWord(uint32_t address, uint32_t& value) const;
    ModelWrite writeWord(uint32_t address, uint32_t value);
    bool readStringWord(uint32_t address, uint32_t& value) const;
    std::optional<gvcp::Status> readStreamChannel(uint32_t address, uint32_t& value) const;
    std::optional<ModelWrite> writeStreamChannel(uint32_t address, uint32_t value);

    DeviceIdentity identity_;
    NetworkSettings network_;
    FeatureBank features_;
    std::vector<StreamChannelRegisters> channels_;
    ControlChannel privilege_;
    uint32_t nicConfiguration_{0x4 | 0x2}; // LLA (always) and DHCP, as delivered
    NetworkSettings persistent_;
    uint32_t heartbeatTimeoutMs_;
    uint32_t linkSpeedMbit_{10000};
    uint32_t gvcpConfiguration_{0};
    uint32_t gvspConfiguration_{0};
    bool offline_{false};
    uint32_t alwaysPendingMs_{0};
    bool finishAfterPending_{false};
    uint64_t latchedTimestamp_{0};
    std::chrono::steady_clock::time_point started_{std::chrono::steady_clock::now()};
    std::vector<uint8_t> description_;
    std::string firstUrl_;
};

} // namespace camsim
