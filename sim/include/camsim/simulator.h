// In-process GigE Vision cameras: what the camsim program runs, and what tests of other components start.
//
// Each camera answers GVCP on <address>:3956 (and broadcasts to port 3956 on its interface) and streams GVSP
// as a compliant device does. A Simulator owns its cameras: start() opens their sockets and threads, stop()
// and the destructor close them. Several simulators (in one process or in many) may run on one host as long
// as their addresses differ.
//
// Threads: every camera has one control thread (GVCP) and one stream thread that sends on all of its stream
// channels, owned by the Simulator. The public calls are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace camsim {

struct CameraOptions {
    static constexpr uint32_t kMaxLinkSpeedMbit = 100000;

    std::string address{"127.0.0.1"}; // any IPv4 address that is local to the host (or its namespace)
    std::string gateway;              // default gateway the camera reports; empty: 0.0.0.0
    std::string serial;               // empty: derived from the address
    std::string mac;      // 12 hex digits, ':' or '-' separators allowed; empty: derived from the address
    std::string vendor;   // empty: "Camsim"
    std::string model;    // empty: "Simulated GigE Camera"
    std::string userName; // initial user-defined name (at most 16 bytes)
    // Sensor size: Width and Height start at it. Even numbers; an RGB8 frame of it must fit in 64 MiB.
    uint32_t width{1280};
    uint32_t height{1024};
    std::string pixelFormat{"BayerRG8"};
    double fps{30};                 // initial AcquisitionFrameRate
    unsigned streams{1};            // stream channels, 1 to 4
    unsigned packetLossPermille{0}; // faults injected into first transmissions (never into resends)
    unsigned reorderPermille{0};
    unsigned duplicatePermille{0};
    uint64_t seed{1};                  // the fault injection is a pure function of seed, block and packet id
    std::string xml{"local"};          // "local", "zip" (zipped, served from device memory) or "file:DIR"
    uint32_t heartbeatTimeoutMs{3000}; // initial heartbeat timeout, 100 to 600000 ms
    // The stream is paced like an Ethernet link of this speed, each stream channel's packet delay on top,
    // one datagram per GVSP packet; 0 sends each frame as fast as the host can (up to 100000).
    uint32_t linkSpeedMbit{1000};
    // UDP segmentation offload for benchmarks of a receiver on the same host: used only on loopback and
    // while no packet socket is open in the namespace, since such a socket would see 64 KB super-packets
    // instead of GVSP packets.
    bool offload{false};
    // Stream datagrams larger than this many IP bytes are lost on the way (a switch or adapter without
    // jumbo frames between camera and host); 0: none are. Test packets obey it too.
    uint32_t pathMtu{0};
    bool verbose{false}; // one line per command on standard error
    // FORCEIP to an address the host lacks may put that address on the camera's interface (rtnetlink, needs
    // CAP_NET_ADMIN). Off by default: any peer that reaches the camera could otherwise change the addresses
    // of the host it runs on. Meant for a network namespace of the camera's own, as tests make.
    bool assignAddresses{false};
    // Drops off the network pauseAfterMs after start() (0: never) for pauseForMs, then comes back, as a
    // camera behind a pulled cable or a rebooting switch: commands go unanswered and no stream packet leaves
    // meanwhile, while its clocks run on (so its heartbeat expires as usual).
    uint32_t pauseAfterMs{0};
    uint32_t pauseForMs{5000};
    // A rogue device: every command but DISCOVERY is answered with PENDING_ACK announcing this many ms, and
    // never finished (0: off).
    uint32_t alwaysPendingMs{0};
    // A slow device: every command but DISCOVERY is answered with PENDING_ACK announcing this many ms and
    // carried out once that time has passed (0: off; alwaysPendingMs wins).
    uint32_t slowMs{0};
};

struct CameraInfo {
    std::string address; // current address (changes after FORCEIP)
    std::string mac;     // 12 upper-case hex digits
    std::string serial;
};

// Stream counters of one stream channel since start().
struct StreamCounters {
    uint64_t blocks{0};         // frames whose trailer was sent
    uint64_t packets{0};        // GVSP packets sent, resends included
    uint64_t resentPackets{0};  // packets sent again on a PACKETRESEND request
    uint64_t unavailable{0};    // resend requests answered with PACKET_UNAVAILABLE
    uint64_t droppedPackets{0}; // packets withheld by the fault injection
};

// What Simulator::start() throws when a camera's address:3956 is taken (by another camsim, for example).
class AddressInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Simulator {
public:
    // Checks the options (std::invalid_argument with a clear text on a bad one); opens nothing yet.
    explicit Simulator(std::vector<CameraOptions> cameras);
    ~Simulator(); // stops and joins every thread
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the sockets and starts the threads. Throws std::runtime_error with a clear text (AddressInUse for
    // "camera 0: cannot bind 127.1.0.1:3956: Address already in use") and leaves nothing running on failure.
    void start();
    void stop();
    bool running() const;

    size_t cameraCount() const;
    CameraInfo camera(size_t index) const;

    // Direct device access for tests, bypassing GVCP, privilege and access modes: what the device's own
    // firmware would see. Addresses are device addresses (bootstrap, feature and description registers);
    // std::out_of_range for an index or address the device does not have.
    uint32_t readRegister(size_t camera, uint32_t address) const;
    void writeRegister(size_t camera, uint32_t address, uint32_t value);
    std::vector<uint8_t> readMemory(size_t camera, uint32_t address, size_t length) const;

    // The description text the camera serves (unzipped), and its URL in the first URL register.
    std::string description(size_t camera) const;
    std::string descriptionUrl(size_t camera) const;

    StreamCounters streamCounters(size_t camera, unsigned stream = 0) const;

    // Takes the camera off the network or brings it back (see CameraOptions::pauseAfterMs).
    void setOffline(size_t camera, bool offline);
    // Switches the rogue PENDING_ACK mode (see CameraOptions::alwaysPendingMs); 0 turns it off. With
    // `thenFinish` every command is carried out after all, once the announced time has passed: a slow device.
    void setAlwaysPending(size_t camera, uint32_t announcedMs, bool thenFinish = false);

    // Register addresses of the camera's own features, for tests that drive them without a GenICam engine.
    struct FeatureAddresses {
        static constexpr uint32_t kAcquisitionStart = 0x10000000; // write 1
        static constexpr uint32_t kAcquisitionStop = 0x10000004;  // write 1
        static constexpr uint32_t kAcquisitionMode = 0x10000008;  // 0 Continuous, 1 SingleFrame, 2 MultiFrame
        static constexpr uint32_t kAcquisitionFrameCount = 0x1000000C;
        static constexpr uint32_t kTLParamsLocked = 0x10000010;
        static constexpr uint32_t kWidth = 0x10000100;
        static constexpr uint32_t kHeight = 0x10000104;
        static constexpr uint32_t kOffsetX = 0x10000108;
        static constexpr uint32_t kOffsetY = 0x1000010C;
        static constexpr uint32_t kPixelFormat = 0x10000110;      // GigE Vision pixel-format code
        static constexpr uint32_t kTestPattern = 0x10000114;      // camsim::TestPattern
        static constexpr uint32_t kPayloadSize = 0x10000118;      // read-only
        static constexpr uint32_t kFrameRateMilliHz = 0x10000200; // AcquisitionFrameRate x 1000
        static constexpr uint32_t kExposureTime = 0x10000204;     // IEEE float, microseconds
        static constexpr uint32_t kGainRaw = 0x10000208;          // hundredths of a dB
    };

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace camsim
