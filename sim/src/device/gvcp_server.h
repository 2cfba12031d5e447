// The device side of GVCP: turns one command datagram into its effects on the register space and the
// datagrams to send back. Knows no sockets; the camera's control thread calls it under the state lock.
#pragma once

#include "device/device_model.h"
#include "gvcp/gvcp_packet.h"
#include "net/endpoint.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace camsim {

struct GvcpReply {
    net::Endpoint to;
    std::vector<uint8_t> bytes;
};

struct GvcpResponse {
    std::optional<GvcpReply> pending;      // PENDING_ACK, sent before the work is done
    std::chrono::milliseconds work{0};     // how long the command keeps the device busy
    std::optional<GvcpReply> reply;        // the acknowledge, sent after the work
    std::optional<NetworkSettings> moveTo; // FORCEIP: the camera takes these settings before replying
    std::optional<gvcp::PacketResendCommand> resend;
    std::optional<unsigned> fireTestPacket;
    bool changedState{false}; // the stream side must look at the registers again
    std::string log;          // one line for verbose output
};

class GvcpServer {
public:
    using Clock = std::chrono::steady_clock;
    GvcpServer(DeviceModel& model, NetworkSettings startup) : model_(model), startup_(startup) {}

    GvcpResponse handle(std::span<const uint8_t> datagram, const net::Endpoint& source,
                        Clock::time_point now);
    // Releases the privilege of a holder whose heartbeat is overdue; true when that happened.
    bool expireHeartbeat(Clock::time_point now);

    void setStartupNetwork(const NetworkSettings& startup) { startup_ = startup; }

private:
    GvcpResponse discovery(const gvcp::CommandHeader& h, const net::Endpoint& source);
    GvcpResponse forceIp(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                         const net::Endpoint& source);
    GvcpResponse readRegisters(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                               const net::Endpoint& source);
    GvcpResponse writeRegisters(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                const net::Endpoint& source, Clock::time_point now);
    GvcpResponse readMemory(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                            const net::Endpoint& source);
    GvcpResponse writeMemory(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                             const net::Endpoint& source, Clock::time_point now);
    GvcpResponse packetResend(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                              const net::Endpoint& source);
    // The acknowledge of a register or memory write: status and how far it got.
    void finishWrite(GvcpResponse& r, const gvcp::CommandHeader& h, const net::Endpoint& source,
                     gvcp::Status status, uint16_t ackCode, uint16_t count) const;
    void announceLongWork(GvcpResponse& r, const gvcp::CommandHeader& h, const net::Endpoint& source) const;
    ModelWrite writeAs(const net::Endpoint& source, uint32_t address, uint32_t value, Clock::time_point now);
    // Where an acknowledge to `source` goes: back to it, or by broadcast when it is outside our subnet and
    // the command allows that.
    net::Endpoint replyTarget(const net::Endpoint& source, bool allowBroadcast,
                              const NetworkSettings& own) const;

    DeviceModel& model_;
    NetworkSettings startup_;
    // The last acknowledge, so that a retried command (same sender and request id) is answered again
    // without being carried out twice.
    struct LastAck {
        net::Endpoint source;
        uint16_t command{0};
        uint16_t requestId{0};
        GvcpReply reply;
    };
    std::optional<LastAck> lastAck_;
};

} // namespace camsim
