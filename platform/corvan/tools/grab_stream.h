// GrabStream: one acquisition of grab on one device handle: the stream with its buffers and new-buffer event,
// and the device's loss event. Set up and started by the constructor, closed in reverse order.
#pragma once

#include "corvan.h"
#include "device_features.h"

#include <cstdint>
#include <net/event_fd.h>
#include <optional>
#include <vector>

namespace corvan::tool {

// What grab allocates for its buffers at most unless told otherwise: the payload size comes from the device,
// and 16 buffers of a forged 4 GiB payload would take 64 GiB.
inline constexpr uint64_t kDefaultBufferMemoryMiB = 1024;

struct StreamRequest {
    uint32_t stream{0};
    uint32_t buffers{16};
    uint64_t bufferMemoryMiB{kDefaultBufferMemoryMiB}; // bound on buffers x payload size
};

// Used on the tool's one thread. The constructor throws CallError or std::runtime_error (a payload size
// beyond the bound); nothing stays open then.
class GrabStream {
public:
    GrabStream(DEV_HANDLE device, const FeatureMap& features, const StreamRequest& request);
    ~GrabStream();
    GrabStream(const GrabStream&) = delete;
    GrabStream& operator=(const GrabStream&) = delete;

    DS_HANDLE handle() const { return ds_; }
    // Readable while filled buffers are pending.
    int framesFd() const { return newBuffers_.fd(); }
    // Readable once the producer lost the device.
    int lossFd() const { return lossEvent_.fd(); }
    // The oldest filled buffer, or 0 when none is pending.
    BUFFER_HANDLE nextFilled() const;
    // Why the device was lost, when the producer said so.
    std::optional<CORVAN_DEVICE_EVENT_DATA> loss() const;
    // Ends the acquisition (checked; the destructor ends it anyway).
    void stop() const;

private:
    void close() noexcept;

    DS_HANDLE ds_{0};
    EVENT_HANDLE frames_{0};
    EVENT_HANDLE lost_{0};
    net::EventFd newBuffers_;
    net::EventFd lossEvent_;
    std::vector<std::vector<uint8_t>> memory_;
    std::vector<BUFFER_HANDLE> buffers_;
};

} // namespace corvan::tool
