// ReconnectWorker: a camera window's thread that keeps its camera's configuration in memory and, once the
// camera is lost, looks for it by MAC address, opens it again and writes that configuration back.
#pragma once

#include "device/node_maps.h"
#include "device/producer.h"
#include "wire/mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varda {

// Owned by one camera window, whose GUI thread makes every call but the thread's own. The thread does
// what would keep the GUI thread waiting on the network:
//   - a copy of the configuration (every feature a configuration file holds, by its rules) at the
//     window's request, taken while no search runs; a copy with a feature that failed to read (the
//     camera going) is dropped, and the one before it stays;
//   - while a search runs, about once a second: a window of the same device that found it already
//     lends its handle; else a fresh discovery by MAC address, then the opening the window was given,
//     then the node maps pointed at the new handle and (with control access) the configuration
//     written back. The reopened device waits in takeReopened() for the GUI thread; resultReady tells
//     (it runs on this thread and must only queue).
// The node maps lock themselves; their ports take the new handle atomically.
class ReconnectWorker {
public:
    // Opens the device a lookup found by its interface and device names, as the device tree opens one;
    // raises FailureText. Called on this worker's thread.
    using Opener = std::function<GcHandle(const std::string& interfaceName, const std::string& deviceName)>;

    struct Reopened {
        GcHandle device = 0;
        bool adopted = false;              // another window of the device had opened it again already
        bool monitorOnly = false;          // another application controls it now: nothing was written
        bool restored = false;             // the kept configuration was written back and its import completed
        std::vector<std::string> problems; // what the write-back would have shown in its boxes
    };

    static constexpr std::chrono::milliseconds kLookInterval{1000};

    ReconnectWorker(Producer& producer, GcHandle producerHandle, NodeMaps& nodeMaps,
                    std::function<void()> resultReady);
    // Stops the thread and joins it (a lookup under way ends first); closes a reopened device that was
    // never taken, unless it was another window's.
    ~ReconnectWorker();
    ReconnectWorker(const ReconnectWorker&) = delete;
    ReconnectWorker& operator=(const ReconnectWorker&) = delete;

    // Asks for a fresh copy of the configuration; requests made before it is taken count once.
    void saveConfiguration();
    // Starts looking for the camera of mac (12 hex digits) in place of the lost handle; the first look
    // comes at once.
    void lookFor(std::string mac, GcHandle lost, Opener opener);
    // Ends the search; a lookup under way still finishes, and what it opens is handed over as usual.
    void stopLooking();
    bool looking() const;
    // The device opened again, once resultReady has said so; empty otherwise.
    std::optional<Reopened> takeReopened();

    // Whether a copy of the configuration is kept, and whether it was taken after the latest request.
    bool hasConfiguration() const;
    bool configurationCurrent() const;
    std::uint64_t lookups() const { return lookups_.load(std::memory_order_relaxed); }

private:
    struct Search {
        std::string mac;
        GcHandle lost = 0;
        Opener opener;
    };

    // Thread entry, owned by this object (thread_); ends when the destructor requests a stop.
    void run(const std::stop_token& stop);
    std::optional<Reopened> lookOnce(const Search& search, const std::string& configuration);
    void exportConfiguration(std::uint64_t requests);

    Producer& producer_;
    const GcHandle producerHandle_;
    NodeMaps& nodeMaps_;
    const std::function<void()> resultReady_;

    mutable wire::Mutex mutex_; // guards the seven fields below
    std::condition_variable_any wake_;
    bool saveWanted_ KIT_GUARDED_BY(mutex_) = false;
    std::uint64_t saveRequests_ KIT_GUARDED_BY(mutex_) = 0;
    std::uint64_t savedRequests_ KIT_GUARDED_BY(mutex_) = 0; // the requests the kept copy answers
    std::optional<Search> search_ KIT_GUARDED_BY(mutex_);
    std::chrono::steady_clock::time_point nextLook_ KIT_GUARDED_BY(mutex_){};
    std::string configuration_ KIT_GUARDED_BY(mutex_);
    std::optional<Reopened> reopened_ KIT_GUARDED_BY(mutex_);
    std::atomic<std::uint64_t> lookups_{0};
    // Declared last: stopped and joined before anything it uses goes away.
    std::jthread thread_;
};

} // namespace varda
