// Discovery rounds over every stale adapter at once.
#include "discovery/discovery_cache.h"

#include "discovery/discovery_client.h"

#include <pthread.h>
#include <thread>

namespace corvan {

DiscoveryCache::DiscoveryCache(std::vector<NetworkInterface> adapters)
    : adapters_(std::move(adapters)), entries_(adapters_.size()) {}

Status DiscoveryCache::devices(size_t index, std::chrono::milliseconds maxAge,
                               std::vector<DiscoveredDevice>& out, uint64_t* drops) {
    if (index >= adapters_.size()) {
        return Status::InvalidId;
    }
    const auto requested = Clock::now();
    std::lock_guard round(roundMutex_);
    std::vector<size_t> stale;
    {
        std::lock_guard lock(mutex_);
        // A round that began after this call was made is as good as one of our own.
        const Entry& e = entries_[index];
        if (fresh(e, Clock::now(), maxAge) || (e.valid && e.at >= requested)) {
            out = e.devices;
            if (drops) {
                *drops = e.drops;
            }
            return Status::Success;
        }
        const auto now = Clock::now();
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!fresh(entries_[i], now, kFreshFor) || i == index) {
                stale.push_back(i);
            }
        }
    }
    const std::vector<uint32_t> unicast = discoveryAddressesFromEnvironment();
    std::vector<DiscoveryResult> results(stale.size());
    std::vector<Status> statuses(stale.size(), Status::Success);
    {
        std::vector<std::jthread> workers;
        for (size_t k = 0; k < stale.size(); ++k) {
            workers.emplace_back([&, k] {
                ::pthread_setname_np(::pthread_self(), "corvan-discover");
                statuses[k] = discoverDevices(adapters_[stale[k]], unicast, kDiscoveryWindow, results[k]);
            });
        }
    } // joined here
    std::lock_guard lock(mutex_);
    const auto finished = Clock::now();
    Status mine = Status::Success;
    for (size_t k = 0; k < stale.size(); ++k) {
        if (stale[k] == index) {
            mine = statuses[k];
        }
        if (ok(statuses[k])) {
            entries_[stale[k]] = {std::move(results[k].devices), results[k].kernelDrops, finished, true};
        }
    }
    if (!ok(mine)) {
        return mine;
    }
    out = entries_[index].devices;
    if (drops) {
        *drops = entries_[index].drops;
    }
    return Status::Success;
}

} // namespace corvan
