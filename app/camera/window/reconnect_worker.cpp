// ReconnectWorker: the thread that keeps a camera window's configuration and finds its camera again.
#include "camera/window/reconnect_worker.h"

#include "camera/window/device_handle_registry.h"
#include "config/device_configuration.h"
#include "device/gc_error.h"

#include <client/device_finder.h>
#include <client/producer_calls.h>
#include <cstdio>
#include <exception>

namespace varda {

ReconnectWorker::ReconnectWorker(Producer& producer, GcHandle producerHandle, NodeMaps& nodeMaps,
                                 std::function<void()> resultReady)
    : producer_(producer), producerHandle_(producerHandle), nodeMaps_(nodeMaps),
      resultReady_(std::move(resultReady)), thread_([this](const std::stop_token& stop) { run(stop); }) {}

ReconnectWorker::~ReconnectWorker() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
    const wire::MutexLock lock(mutex_);
    if (reopened_ && !reopened_->adopted)
        (void)producer_.DevClose(reopened_->device);
}

void ReconnectWorker::saveConfiguration() {
    {
        const wire::MutexLock lock(mutex_);
        saveWanted_ = true;
        ++saveRequests_;
    }
    wake_.notify_all();
}

void ReconnectWorker::lookFor(std::string mac, GcHandle lost, Opener opener) {
    {
        const wire::MutexLock lock(mutex_);
        search_ = Search{std::move(mac), lost, std::move(opener)};
        nextLook_ = std::chrono::steady_clock::now();
    }
    wake_.notify_all();
}

void ReconnectWorker::stopLooking() {
    const wire::MutexLock lock(mutex_);
    search_.reset();
}

bool ReconnectWorker::looking() const {
    const wire::MutexLock lock(mutex_);
    return search_.has_value();
}

std::optional<ReconnectWorker::Reopened> ReconnectWorker::takeReopened() {
    const wire::MutexLock lock(mutex_);
    std::optional<Reopened> taken = std::move(reopened_);
    reopened_.reset();
    return taken;
}

bool ReconnectWorker::hasConfiguration() const {
    const wire::MutexLock lock(mutex_);
    return !configuration_.empty();
}

bool ReconnectWorker::configurationCurrent() const {
    const wire::MutexLock lock(mutex_);
    return !configuration_.empty() && savedRequests_ == saveRequests_;
}

void ReconnectWorker::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::optional<Search> search;
        std::string configuration;
        std::optional<std::uint64_t> exportFor; // the requests an export now answers
        std::chrono::steady_clock::time_point lookedAt{};
        {
            const wire::MutexLock lock(mutex_);
            const auto due = [this] {
                mutex_.assertHeld();
                return (search_ && std::chrono::steady_clock::now() >= nextLook_) ||
                       (saveWanted_ && !search_);
            };
            if (search_)
                (void)wake_.wait_until(mutex_, stop, nextLook_, due);
            else
                (void)wake_.wait(mutex_, stop, due);
            if (stop.stop_requested())
                return;
            if (search_ && std::chrono::steady_clock::now() >= nextLook_) {
                search = search_;
                configuration = configuration_;
                // Held until this look ends; the interval then counts from its end (below).
                nextLook_ = lookedAt = std::chrono::steady_clock::time_point::max();
            } else if (saveWanted_ && !search_) {
                saveWanted_ = false;
                exportFor = saveRequests_;
            }
        }
        if (search) {
            std::optional<Reopened> reopened = lookOnce(*search, configuration);
            lookups_.fetch_add(1, std::memory_order_relaxed);
            if (!reopened) {
                // The next look waits a whole interval after this one ended: the producer keeps a discovery
                // for a second, and a look timed from this one's start would often get the old answer
                // again. A new search asked for meanwhile keeps its own time.
                const wire::MutexLock lock(mutex_);
                if (nextLook_ == lookedAt)
                    nextLook_ = std::chrono::steady_clock::now() + kLookInterval;
                continue;
            }
            {
                const wire::MutexLock lock(mutex_);
                search_.reset();
                reopened_ = std::move(reopened);
            }
            resultReady_();
        } else if (exportFor) {
            exportConfiguration(*exportFor);
        }
    }
}

void ReconnectWorker::exportConfiguration(std::uint64_t requests) {
    ConfigurationText exported = ExportDeviceConfigurationText(nodeMaps_.deviceMap());
    if (!exported.failures.empty())
        return; // the camera did not answer every read: the copy before stays
    const wire::MutexLock lock(mutex_);
    // A copy that ran into a loss that was noticed meanwhile may already hold the defaults of a camera
    // that restarted: it is not kept.
    if (search_)
        return;
    configuration_ = std::move(exported.text);
    savedRequests_ = requests;
}

std::optional<ReconnectWorker::Reopened> ReconnectWorker::lookOnce(const Search& search,
                                                                   const std::string& configuration) {
    Reopened reopened;
    if (const std::optional<GcHandle> replacement =
            DeviceHandleRegistry::instance().replacement(search.lost)) {
        // Another window of this device has it back: written back and set up by that window.
        nodeMaps_.setDevice(*replacement);
        reopened.device = *replacement;
        reopened.adopted = true;
        return reopened;
    }
    try {
        const std::optional<client::FoundDevice> found =
            client::findDeviceByMac(producer_, producerHandle_, search.mac);
        if (!found)
            return std::nullopt;
        reopened.device = search.opener(found->interfaceName, found->deviceName);
    } catch (const std::exception& failure) {
        // Not there yet, or not answering yet: the next look tries again.
        std::fprintf(stderr, "VardaSoftware: looking for MAC %s: %s\n", search.mac.c_str(), failure.what());
        return std::nullopt;
    }
    nodeMaps_.setDevice(reopened.device);
    const auto access = client::infoText(producer_, reopened.device, client::DeviceInfo::AccessStatus);
    // Opened as the tree opens it: a camera that another application took meanwhile is only watched, and
    // a watcher writes nothing to it.
    reopened.monitorOnly = access.ok() && access.value != "control";
    if (!reopened.monitorOnly && !configuration.empty())
        reopened.restored =
            ImportDeviceConfigurationText(configuration, nodeMaps_.deviceMap(), reopened.problems);
    return reopened;
}

} // namespace varda
