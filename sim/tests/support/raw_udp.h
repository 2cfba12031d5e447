// Test-side UDP socket and big-endian helpers, independent of the simulator's own wire code.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <vector>

namespace camsim::test {

using Bytes = std::vector<uint8_t>;

struct Peer {
    uint32_t address{0}; // host order
    uint16_t port{0};
};

uint32_t ipv4(const std::string& dotted);
std::string dotted(uint32_t address);

void putBe16(Bytes& b, uint16_t v);
void putBe32(Bytes& b, uint32_t v);
uint16_t be16(const Bytes& b, size_t at);
uint32_t be32(const Bytes& b, size_t at);
uint64_t be64(const Bytes& b, size_t at);

class RawUdp {
public:
    explicit RawUdp(const std::string& bindAddress = "127.0.0.1", uint16_t port = 0, bool broadcast = false);
    ~RawUdp();
    RawUdp(const RawUdp&) = delete;
    RawUdp& operator=(const RawUdp&) = delete;

    void send(const Peer& to, const Bytes& bytes) const;
    // One datagram, or nullopt after `timeout`.
    std::optional<std::pair<Bytes, Peer>> receive(std::chrono::milliseconds timeout) const;
    // When the kernel took in the datagram that receive() returned last (wall clock): timing checks use it
    // so that a test thread scheduled late does not shorten a measured gap.
    std::chrono::nanoseconds lastArrival() const;
    uint16_t port() const;
    void setReceiveBuffer(int bytes) const;
    void joinGroup(const std::string& group, const std::string& interfaceAddress) const;

private:
    int fd_{-1};
    std::unique_ptr<std::array<uint8_t, 65536>> scratch_{std::make_unique<std::array<uint8_t, 65536>>()};
};

} // namespace camsim::test
