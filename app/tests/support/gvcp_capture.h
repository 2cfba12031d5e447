// GvcpCapture: the GVCP commands that reach one camera on loopback, read off the wire by a packet socket.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varda::testing {

// One command datagram to the camera's control port, as the wire carried it.
struct CapturedCommand {
    std::uint16_t sourcePort = 0;
    std::uint16_t command = 0;
    std::uint32_t address = 0; // the first word after the GVCP header: a register or memory address
};

// Captures on lo from construction to destruction with an AF_PACKET socket (needs CAP_NET_RAW), so that
// what a client sends is judged by its bytes, not by what the client or the camera says of it. Each
// command appears once per copy the packet socket sees. The capture thread is owned by this object and
// stops when it is destroyed.
class GvcpCapture {
public:
    explicit GvcpCapture(const std::string& cameraAddress);
    ~GvcpCapture();
    GvcpCapture(const GvcpCapture&) = delete;
    GvcpCapture& operator=(const GvcpCapture&) = delete;

    // Empty when capturing, else why not (no CAP_NET_RAW, no loopback).
    const std::string& unavailable() const { return unavailable_; }
    std::vector<CapturedCommand> commands() const;

private:
    void run(std::stop_token stop);

    std::uint32_t camera_ = 0; // network order
    int fd_ = -1;
    std::string unavailable_;
    mutable std::mutex mutex_; // guards commands_: the capture thread appends, the test reads
    std::vector<CapturedCommand> commands_;
    std::jthread thread_; // last: joined before the members it reads go
};

} // namespace varda::testing
