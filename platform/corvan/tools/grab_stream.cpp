// GrabStream: one acquisition of grab on one device handle, set up from the device's payload size.
#include "grab_stream.h"

#include "tool_session.h"

#include <stdexcept>
#include <string>

namespace corvan::tool {

// Runs one acquisition from buffer allocation to teardown. The constructor bounds the memory,
// registers the loss event, opens the stream, announces and queues the buffers, registers the
// new-buffer event and only then starts. If a step throws, it calls close() itself, since a
// destructor does not run for an object whose constructor failed; handles still 0 tell close()
// what was never made. Afterwards nextFilled() and loss() fetch the data behind the two event
// descriptors.
GrabStream::GrabStream(DEV_HANDLE device, const FeatureMap& features, const StreamRequest& request) {
    const int64_t payload = features.integer("PayloadSize");
    // DSAnnounceBuffer takes a 32-bit size; this range keeps the later cast from cutting it short.
    if (payload <= 0 || payload > UINT32_MAX) {
        throw std::runtime_error("the device reports a payload size of " + std::to_string(payload) +
                                 " bytes");
    }
    // Both factors fit in 32 bits, so the 64-bit product cannot overflow.
    const auto total = static_cast<uint64_t>(payload) * request.buffers;
    // MiB become bytes by a shift of 20; a request too large for that shift counts as the largest
    // 64-bit value instead of wrapping to a small limit.
    const uint64_t limit =
        request.bufferMemoryMiB > (UINT64_MAX >> 20) ? UINT64_MAX : request.bufferMemoryMiB << 20;
    if (total > limit) {
        // The need is rounded up to whole MiB: one byte over 1024 MiB is reported as 1025, not as
        // the limit itself.
        throw std::runtime_error("refused: the device reports a payload size of " + std::to_string(payload) +
                                 " bytes, and " + std::to_string(request.buffers) + " buffers would take " +
                                 std::to_string((total + (1 << 20) - 1) >> 20) + " MiB, more than the " +
                                 std::to_string(request.bufferMemoryMiB) +
                                 " MiB allowed (--buffer-memory MIB)");
    }
    try {
        check(GCRegisterEvent(device, CORVAN_EVENT_MODULE, lossEvent_.fd(), &lost_), "GCRegisterEvent");
        check(DevCreateDataStream(device, request.stream, &ds_), "DevCreateDataStream");
        // All buffers get their final size before the first is announced, because the producer is
        // given their addresses.
        memory_.assign(request.buffers, std::vector<uint8_t>(static_cast<size_t>(payload)));
        for (auto& m : memory_) {
            BUFFER_HANDLE b = 0;
            check(DSAnnounceBuffer(ds_, m.data(), static_cast<uint32_t>(m.size()), nullptr, &b),
                  "DSAnnounceBuffer");
            buffers_.push_back(b);
            check(DSQueueBuffer(ds_, b), "DSQueueBuffer");
        }
        check(GCRegisterEvent(ds_, CORVAN_EVENT_NEW_BUFFER, newBuffers_.fd(), &frames_), "GCRegisterEvent");
        check(DSStartAcquisition(ds_, 0, CORVAN_ACQUIRE_UNLIMITED), "DSStartAcquisition");
    } catch (...) {
        close();
        throw;
    }
}

GrabStream::~GrabStream() {
    close();
}

void GrabStream::close() noexcept {
    if (ds_ != 0) {
        (void)DSStopAcquisition(ds_, 0);
        if (frames_ != 0)
            (void)GCUnregisterEvent(frames_, CORVAN_EVENT_NEW_BUFFER);
        for (const BUFFER_HANDLE b : buffers_)
            (void)DSRevokeBuffer(ds_, b, nullptr, nullptr);
        (void)DSClose(ds_);
        // With ds_ at 0 a second close() skips this whole block, so frames_ and buffers_ need no
        // reset.
        ds_ = 0;
    }
    if (lost_ != 0) {
        (void)GCUnregisterEvent(lost_, CORVAN_EVENT_MODULE);
        lost_ = 0;
    }
}

BUFFER_HANDLE GrabStream::nextFilled() const {
    BUFFER_HANDLE b = 0;
    uint32_t size = sizeof b;
    return GCGetEventData(frames_, &b, &size) == GC_ERR_SUCCESS ? b : 0;
}

std::optional<CORVAN_DEVICE_EVENT_DATA> GrabStream::loss() const {
    CORVAN_DEVICE_EVENT_DATA data{};
    uint32_t size = sizeof data;
    if (GCGetEventData(lost_, &data, &size) != GC_ERR_SUCCESS || data.iEventId != CORVAN_DEVICE_EVENT_LOST)
        return std::nullopt;
    // Ends the text inside the array even if it was filled to the last byte.
    data.sText[sizeof data.sText - 1] = '\0';
    return data;
}

void GrabStream::stop() const {
    // The stream stays open here; close() still revokes the buffers and closes it.
    check(DSStopAcquisition(ds_, 0), "DSStopAcquisition");
}

} // namespace corvan::tool
