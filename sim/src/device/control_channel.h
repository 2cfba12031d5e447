// Control channel privilege: which application (address and port) holds exclusive or control access.
//
// Plain value type; the camera's state lock guards it.
#pragma once

#include "gvcp/gvcp_packet.h"
#include "net/endpoint.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace camsim {

class ControlChannel {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint32_t kExclusive = 0x1;
    static constexpr uint32_t kControl = 0x2;

    // Value of the privilege register as every reader sees it: the holder's access bits, 0 when free.
    uint32_t value() const { return holder_ ? bits_ : 0; }
    std::optional<net::Endpoint> holder() const { return holder_; }
    bool isHolder(const net::Endpoint& sender) const { return holder_ && *holder_ == sender; }

    // Reading is open to all unless another application holds exclusive access.
    bool mayRead(const net::Endpoint& sender) const {
        return !holder_ || isHolder(sender) || (bits_ & kExclusive) == 0;
    }
    // Writing needs the privilege.
    bool mayWrite(const net::Endpoint& sender) const { return isHolder(sender); }

    // A write of the privilege register by `sender`.
    gvcp::Status write(const net::Endpoint& sender, uint32_t value, Clock::time_point now);
    // Any command of the holder counts as its heartbeat.
    void heard(const net::Endpoint& sender, Clock::time_point now);
    // True when the holder's heartbeat is overdue; the privilege is then released.
    bool expire(Clock::time_point now, std::chrono::milliseconds timeout);
    void release() { holder_.reset(), bits_ = 0; }

private:
    std::optional<net::Endpoint> holder_;
    uint32_t bits_{0};
    Clock::time_point lastHeard_{};
};

} // namespace camsim
