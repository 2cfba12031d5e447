// The two discovery passes of a scan.
#include "scan/scan_and_check.h"

#include "scan/camera_check.h"

#include <algorithm>
#include <utility>

namespace wendal {

namespace {

template <typename OnReply>
void forEachValidReply(const ReplyStore& store, OnReply&& onReply) {
    for (std::size_t i = 0; i < store.filled; ++i) {
        const ReplyStore::Slot& slot = store.slots[i];
        if (gvcp::isDiscoveryReply(slot)) {
            onReply(gvcp::parseDiscoveryReply(slot));
        }
    }
}

// One discovery, unless the scan has been asked to stop (then an empty store); its warning joins
// `warnings` unless it is there already.
ReplyStore discover(GvcpNetwork& network, const AdapterEntry& adapter, Ipv4 destination,
                    RequestIdCounter& ids, const ScanHooks& hooks, std::vector<std::string>* warnings) {
    if (hooks.stop.stop_requested()) {
        return {};
    }
    if (hooks.beforeDiscovery) {
        hooks.beforeDiscovery(adapter, destination);
    }
    ReplyStore store = network.DiscoverOnAdapter(adapter, destination, ids, hooks.stop);
    if (warnings != nullptr && !store.portWarning.empty() &&
        std::find(warnings->begin(), warnings->end(), store.portWarning) == warnings->end()) {
        warnings->push_back(store.portWarning);
    }
    return store;
}

} // namespace

std::vector<CameraRecord> discoverCameras(GvcpNetwork& network, const AdapterListing& adapters,
                                          RequestIdCounter& ids, const ScanHooks& hooks,
                                          std::vector<std::string>* warnings) {
    std::vector<CameraRecord> records;
    for (const AdapterEntry& adapter : adapters.slots) {
        if (adapter.ip == 0) {
            continue;
        }
        const std::size_t firstOnAdapter = records.size();
        forEachValidReply(discover(network, adapter, kLimitedBroadcast, ids, hooks, warnings),
                          [&](const gvcp::DiscoveryReply& reply) {
                              if (records.size() >= kMaxCameraRecords) {
                                  return;
                              }
                              records.push_back(recordFromReply(reply, adapter.ip, adapter.mask));
                              CheckNewRecord(records.back(),
                                             std::span(records).subspan(firstOnAdapter,
                                                                        records.size() - 1 - firstOnAdapter));
                          });
    }
    return records;
}

ScanOutcome ScanAndCheck(GvcpNetwork& network, RequestIdCounter& ids,
                         const std::function<void(const AdapterListing&)>& afterListing) {
    AdapterListing adapters = ListAdapters(network.QueryInterfaces());
    if (afterListing) {
        afterListing(adapters);
    }
    return RunDiscoveryPasses(network, std::move(adapters), ids);
}

ScanOutcome RunDiscoveryPasses(GvcpNetwork& network, AdapterListing adapters, RequestIdCounter& ids,
                               const ScanHooks& hooks) {
    ScanOutcome outcome;
    outcome.adapters = std::move(adapters);
    outcome.records = discoverCameras(network, outcome.adapters, ids, hooks, &outcome.warnings);
    for (const AdapterEntry& adapter : outcome.adapters.slots) {
        if (adapter.ip == 0) {
            continue;
        }
        forEachValidReply(discover(network, adapter, adapter.broadcast, ids, hooks, &outcome.warnings),
                          [&](const gvcp::DiscoveryReply& reply) {
                              std::string mac = formatMac(reply.mac);
                              auto& macs = outcome.confirmedMacs;
                              if (std::find(macs.begin(), macs.end(), mac) == macs.end()) {
                                  macs.push_back(std::move(mac));
                              }
                          });
    }
    return outcome;
}

} // namespace wendal
