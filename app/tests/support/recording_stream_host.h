// RecordingStreamHost: a camera window stand-in that records what a CameraStream asks of it.
#pragma once

#include "camera/stream/stream_host.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace varda::testing {

struct FormatChange {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pixelFormat;
    std::uint32_t bytesPerPixel;
};

// Thread-safe: the acquisition thread records, the test reads and waits. Every record is numbered
// from one sequence shared with `mark`, so that a test can order events of different threads.
class RecordingStreamHost final : public StreamHost {
public:
    struct Draw {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t bytesPerPixel;
        std::vector<std::uint8_t> pixels;         // a copy of the source, when copyFrames is set
        std::vector<std::uint8_t> halfSizePixels; // and of the half-size picture, when one came
        bool halfSize = false;                    // a half-size picture came
    };

    void drawFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                   std::uint32_t bytesPerPixel, const std::uint8_t* halfSize) override;
    bool halfSizeShown() const override { return showHalfSize.load(); }
    void imageFormatChanged(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                            std::uint32_t bytesPerPixel) override;
    void streamPrepared() override;
    void postStreamError(std::string text) override;
    void postStopCommand() override;
    void postStatisticsUpdate(const StatisticsRecord& record) override;
    bool statisticsWindowOpen() const override;
    void postExplorerLocked(bool locked) override;

    // Waits until the predicate holds (checked under the lock after every record); false on time-out.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Settings, set before the stream plays.
    std::atomic<bool> copyFrames{false};
    std::atomic<bool> showHalfSize{false}; // what halfSizeShown answers
    std::atomic<bool> statisticsOpen{false};
    // Called at the start of drawFrame on the acquisition thread, without the lock (to stall it).
    std::function<void()> onDraw;

    // Records, read under lock() or after the thread has ended.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    std::vector<Draw> draws;
    std::vector<FormatChange> formats;
    std::vector<std::string> errors;
    std::vector<const StatisticsRecord*> statisticsUpdates;
    std::vector<bool> explorerLocks;
    int stopCommands = 0;
    int prepared = 0;
    std::uint64_t lastDrawEnd = 0; // sequence number at which the last drawFrame returned

    // The next number of the shared sequence.
    std::uint64_t mark();

private:
    void recorded();

    mutable std::mutex mutex_; // guards the records and sequence_
    std::condition_variable changed_;
    std::uint64_t sequence_ = 0;
};

} // namespace varda::testing
