// One simulated camera: its register space, its GVCP sockets and control thread, and its stream engine.
//
// Threads: the control thread (owned here; stopped through the stop token and an eventfd that wakes its
// poll) receives commands and runs the GVCP server; the stream engine's thread sends GVSP. mutex_ guards the
// device model, the server and the engine's request queues. Sockets are touched by the control thread
// only once it runs.
#pragma once

#include "device/device_model.h"
#include "device/gvcp_server.h"
#include "net/adapters.h"
#include "net/event_fd.h"
#include "net/udp_socket.h"
#include "stream/stream_engine.h"

#include <camsim/simulator.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace camsim {

struct CameraSetup {
    std::string label;       // "camera N" in messages
    NetworkSettings network; // address and gateway it starts with (the mask filled in by start())
    DeviceIdentity identity;
    uint32_t sensorWidth{0};
    uint32_t sensorHeight{0};
    uint32_t pixelFormat{0};
    double fps{30};
    unsigned streams{1};
    uint32_t heartbeatTimeoutMs{3000};
    FaultInjector faults{1, 0, 0, 0};
    StreamLink link;
    std::vector<uint8_t> description; // bytes served from device memory (zipped or not)
    std::string firstUrl;
    bool verbose{false};
    bool assignAddresses{false}; // FORCEIP may add a missing address to the interface
    uint32_t pauseAfterMs{0};    // off the network this long after start (0: never) ...
    uint32_t pauseForMs{0};      // ... for this long
    uint32_t alwaysPendingMs{0};
    uint32_t slowMs{0};
};

class Camera {
public:
    explicit Camera(CameraSetup setup);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void start(); // throws AddressInUse or std::runtime_error with the label and the reason
    void stop();

    CameraInfo info() const;
    gvcp::Status readRegister(uint32_t address, uint32_t& value) const;
    gvcp::Status writeRegister(uint32_t address, uint32_t value);
    gvcp::Status readMemory(uint32_t address, std::span<uint8_t> out) const;
    std::string firstUrl() const;
    StreamCounters counters(unsigned channel) const;
    void setOffline(bool offline);
    void setAlwaysPending(uint32_t announcedMs, bool thenFinish);

private:
    void controlLoop(const std::stop_token& stop);
    void openSockets(const NetworkSettings& network);
    void receiveAll(const net::UdpSocket& socket, bool broadcastSocket, const std::stop_token& stop);
    bool acceptsBroadcast(uint32_t destination) const;
    void send(const GvcpReply& reply) const;
    // False when the camera cannot take the address (in use, or not assignable here).
    bool moveTo(const NetworkSettings& next);
    void log(const std::string& line) const;
    // Control thread: takes the camera off the network and back as CameraSetup's pause asks.
    void followPausePlan(std::chrono::steady_clock::time_point now);

    CameraSetup setup_;
    std::optional<net::Adapter> interface_;
    uint32_t addedAddress_{0}; // an address this camera put on its interface itself (FORCEIP)
    uint32_t addedMask_{0};

    mutable std::mutex mutex_; // guards model_, server_ and engine_'s queues
    std::condition_variable_any changed_;
    DeviceModel model_;
    GvcpServer server_;
    std::unique_ptr<StreamEngine> engine_;

    std::optional<net::UdpSocket> unicast_;  // own address:3956: commands in, every reply out
    std::vector<net::UdpSocket> broadcasts_; // broadcast addresses:3956, shared with other cameras
    net::EventFd wake_;
    bool running_{false};
    std::chrono::steady_clock::time_point startedAt_; // written by start() before the control thread runs
    int pauseStage_{0};                               // control thread: 0 before, 1 during, 2 after the pause
    std::jthread control_;                            // last: stops first
};

} // namespace camsim
