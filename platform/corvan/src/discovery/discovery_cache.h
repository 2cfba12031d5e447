// The latest discovery result of every adapter of one producer. A stale adapter is asked again, and all
// stale adapters are asked at once, in parallel, so that listing N interfaces costs one discovery window
// and the application's per-device probes (each opening the interface again) cost none.
//
// Thread-safe: roundMutex_ lets one discovery round run at a time (callers wanting the same adapters wait
// for it and then reuse it); mutex_ guards the entries.
#pragma once

#include "discovery/discovered_device.h"
#include "discovery/network_interface.h"
#include "handles/status.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace corvan {

class DiscoveryCache {
public:
    using Clock = std::chrono::steady_clock;

    explicit DiscoveryCache(std::vector<NetworkInterface> adapters);

    // The devices of adapter `index` from a discovery younger than `maxAge`; zero asks anew. `drops`, when
    // given, receives the replies the kernel dropped during that discovery (devices may be missing).
    Status devices(size_t index, std::chrono::milliseconds maxAge, std::vector<DiscoveredDevice>& out,
                   uint64_t* drops = nullptr);

    const std::vector<NetworkInterface>& adapters() const { return adapters_; }

    // How long a result serves: an open followed by a count, and the probes that follow, reuse it.
    static constexpr std::chrono::milliseconds kFreshFor{1000};

private:
    struct Entry {
        std::vector<DiscoveredDevice> devices;
        uint64_t drops{0};
        Clock::time_point at{};
        bool valid{false};
    };
    bool fresh(const Entry& e, Clock::time_point now, std::chrono::milliseconds maxAge) const {
        return e.valid && now - e.at < maxAge;
    }

    const std::vector<NetworkInterface> adapters_;
    std::mutex roundMutex_; // one discovery round at a time
    std::mutex mutex_;      // guards entries_
    std::vector<Entry> entries_;
};

} // namespace corvan
