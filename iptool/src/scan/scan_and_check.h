// ScanAndCheck: adapter listing, the two discovery passes and the verdicts.
#pragma once

#include "network/gvcp_network.h"
#include "scan/camera_record.h"

#include <functional>
#include <stop_token>

namespace wendal {

inline constexpr std::size_t kMaxCameraRecords = 128;

struct ScanOutcome {
    AdapterListing adapters;
    std::vector<CameraRecord> records;      // first pass, judged, at most 128 (later replies are dropped)
    std::vector<std::string> confirmedMacs; // second pass, each MAC once
    std::vector<std::string> warnings;      // why replies may have been missed (a shared port), each once
};

// What a caller on another thread may ask of a running scan. Both run on the scanning thread.
struct ScanHooks {
    // Once stop is requested the discovery under way ends early, no further one starts, and the outcome is
    // incomplete.
    std::stop_token stop;
    // Runs before each discovery, with the adapter and the destination of its command.
    std::function<void(const AdapterEntry& adapter, Ipv4 destination)> beforeDiscovery;
};

// Runs on the caller's thread and blocks about two seconds per adapter. `afterListing` runs once the adapters
// are listed and before the first discovery (the window reports conflicts and disables its button there).
[[nodiscard]] ScanOutcome ScanAndCheck(GvcpNetwork& network, RequestIdCounter& ids,
                                       const std::function<void(const AdapterListing&)>& afterListing = {});

// Both discovery passes over adapters already listed (what ScanAndCheck does after its listing); blocks the
// calling thread, so a window runs it on a worker.
[[nodiscard]] ScanOutcome RunDiscoveryPasses(GvcpNetwork& network, AdapterListing adapters,
                                             RequestIdCounter& ids, const ScanHooks& hooks = {});

// The first pass alone over the given adapters: judged records of the replies to 255.255.255.255.
// `warnings`, when given, gathers each discovery's warning once.
[[nodiscard]] std::vector<CameraRecord> discoverCameras(GvcpNetwork& network, const AdapterListing& adapters,
                                                        RequestIdCounter& ids, const ScanHooks& hooks = {},
                                                        std::vector<std::string>* warnings = nullptr);

} // namespace wendal
