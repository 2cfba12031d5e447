// Test helper over the C interface: one data stream with announced buffers and an eventfd, started and
// stopped on the producer and on the simulated camera, frames taken one by one.
#pragma once

#include "corvan.h"
#include "support/producer_session.h"

#include <camsim/simulator.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace corvan::test {

struct Frame {
    BUFFER_HANDLE buffer{0};
    const uint8_t* data{nullptr};
    uint64_t width{0};
    uint64_t height{0};
    uint64_t pixelFormat{0};
    uint64_t blockId{0};
    uint64_t incomplete{0};
    uint64_t filled{0};
};

inline uint64_t bufferInfo(DS_HANDLE ds, BUFFER_HANDLE b, int32_t id) {
    uint64_t value = 0;
    uint32_t size = sizeof value;
    EXPECT_EQ(DSGetBufferInfo(ds, b, id, nullptr, &value, &size), GC_ERR_SUCCESS) << id;
    return value;
}

inline uint64_t streamInfo(DS_HANDLE ds, int32_t id) {
    uint64_t value = 0;
    uint32_t size = sizeof value;
    EXPECT_EQ(DSGetStreamInfo(ds, id, nullptr, &value, &size), GC_ERR_SUCCESS) << id;
    return value;
}

class Grabber {
public:
    // Creates the stream and announces `count` buffers of `bytes` each (not queued yet).
    Grabber(DEV_HANDLE device, uint32_t streamIndex, size_t count, size_t bytes) : device_(device) {
        created = DevCreateDataStream(device, streamIndex, &ds);
        if (created != GC_ERR_SUCCESS) {
            return;
        }
        memory_.assign(count, std::vector<uint8_t>(bytes));
        for (size_t i = 0; i < count; ++i) {
            BUFFER_HANDLE b = 0;
            EXPECT_EQ(DSAnnounceBuffer(ds, memory_[i].data(), static_cast<uint32_t>(bytes), &memory_[i], &b),
                      GC_ERR_SUCCESS);
            buffers.push_back(b);
        }
        efd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        EXPECT_EQ(GCRegisterEvent(ds, CORVAN_EVENT_NEW_BUFFER, efd_, &event), GC_ERR_SUCCESS);
    }
    ~Grabber() {
        if (ds == 0) {
            return;
        }
        stop();
        EXPECT_EQ(GCUnregisterEvent(event, CORVAN_EVENT_NEW_BUFFER), GC_ERR_SUCCESS);
        for (size_t i = 0; i < buffers.size(); ++i) {
            void* memory = nullptr;
            void* priv = nullptr;
            EXPECT_EQ(DSRevokeBuffer(ds, buffers[i], &memory, &priv), GC_ERR_SUCCESS);
            EXPECT_EQ(memory, memory_[i].data());
            EXPECT_EQ(priv, &memory_[i]);
        }
        EXPECT_EQ(DSClose(ds), GC_ERR_SUCCESS);
        ::close(efd_);
    }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    void queueAll() {
        for (const BUFFER_HANDLE b : buffers) {
            EXPECT_EQ(DSQueueBuffer(ds, b), GC_ERR_SUCCESS);
        }
    }
    // Starts the producer's acquisition and, with `control`, the camera.
    void start(uint64_t count = CORVAN_ACQUIRE_UNLIMITED, bool control = true) {
        ASSERT_EQ(DSStartAcquisition(ds, 0, count), GC_ERR_SUCCESS);
        if (control) {
            ASSERT_EQ(writeRegister(device_, camsim::Simulator::FeatureAddresses::kAcquisitionStart, 1),
                      GC_ERR_SUCCESS);
        }
        controlling_ = control;
        running_ = true;
    }
    void stop() {
        if (!running_) {
            return;
        }
        if (controlling_) {
            (void)writeRegister(device_, camsim::Simulator::FeatureAddresses::kAcquisitionStop, 1);
        }
        EXPECT_EQ(DSStopAcquisition(ds, 0), GC_ERR_SUCCESS);
        running_ = false;
    }
    bool readable(int timeoutMs = 0) const {
        pollfd p{efd_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1;
    }
    // The next filled buffer within `timeoutMs`, its information read; the caller re-queues it.
    std::optional<Frame> next(int timeoutMs = 3000) {
        if (!readable(timeoutMs)) {
            return std::nullopt;
        }
        Frame f;
        uint32_t size = sizeof f.buffer;
        if (GCGetEventData(event, &f.buffer, &size) != GC_ERR_SUCCESS) {
            return std::nullopt;
        }
        void* base = nullptr;
        uint32_t baseSize = sizeof base;
        EXPECT_EQ(DSGetBufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_BASE, nullptr, &base, &baseSize),
                  GC_ERR_SUCCESS);
        f.data = static_cast<const uint8_t*>(base);
        f.width = bufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_WIDTH);
        f.height = bufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_HEIGHT);
        f.pixelFormat = bufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_PIXEL_FORMAT);
        f.blockId = bufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_FRAME_ID);
        f.incomplete = bufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_IS_INCOMPLETE);
        f.filled = bufferInfo(ds, f.buffer, CORVAN_BUFFER_INFO_SIZE_FILLED);
        return f;
    }
    void requeue(const Frame& f) { EXPECT_EQ(DSQueueBuffer(ds, f.buffer), GC_ERR_SUCCESS); }

    GC_ERROR created{GC_ERR_ERROR};
    DS_HANDLE ds{0};
    EVENT_HANDLE event{0};
    std::vector<BUFFER_HANDLE> buffers;

private:
    DEV_HANDLE device_;
    std::vector<std::vector<uint8_t>> memory_;
    int efd_{-1};
    bool running_{false};
    bool controlling_{false};
};

} // namespace corvan::test
