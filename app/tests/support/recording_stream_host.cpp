// RecordingStreamHost: a camera window stand-in that records what a CameraStream asks of it.
#include "support/recording_stream_host.h"

namespace varda::testing {

void RecordingStreamHost::drawFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                                    std::uint32_t bytesPerPixel, const std::uint8_t* halfSize) {
    if (onDraw)
        onDraw();
    Draw draw{width, height, bytesPerPixel, {}, {}, halfSize != nullptr};
    if (copyFrames)
        draw.pixels.assign(source, source + std::size_t{width} * height * bytesPerPixel);
    if (copyFrames && halfSize != nullptr)
        draw.halfSizePixels.assign(halfSize, halfSize + std::size_t{width / 2} * (height / 2) * 3);
    const std::lock_guard guard(mutex_);
    draws.push_back(std::move(draw));
    lastDrawEnd = ++sequence_;
    recorded();
}

void RecordingStreamHost::imageFormatChanged(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t pixelFormat, std::uint32_t bytesPerPixel) {
    const std::lock_guard guard(mutex_);
    formats.push_back({width, height, pixelFormat, bytesPerPixel});
    recorded();
}

void RecordingStreamHost::streamPrepared() {
    const std::lock_guard guard(mutex_);
    ++prepared;
    recorded();
}

void RecordingStreamHost::postStreamError(std::string text) {
    const std::lock_guard guard(mutex_);
    errors.push_back(std::move(text));
    recorded();
}

void RecordingStreamHost::postStopCommand() {
    const std::lock_guard guard(mutex_);
    ++stopCommands;
    recorded();
}

void RecordingStreamHost::postStatisticsUpdate(const StatisticsRecord& record) {
    const std::lock_guard guard(mutex_);
    statisticsUpdates.push_back(&record);
    recorded();
}

bool RecordingStreamHost::statisticsWindowOpen() const {
    return statisticsOpen;
}

void RecordingStreamHost::postExplorerLocked(bool locked) {
    const std::lock_guard guard(mutex_);
    explorerLocks.push_back(locked);
    recorded();
}

bool RecordingStreamHost::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, timeout, done);
}

std::uint64_t RecordingStreamHost::mark() {
    const std::lock_guard guard(mutex_);
    return ++sequence_;
}

void RecordingStreamHost::recorded() {
    ++sequence_;
    changed_.notify_all();
}

} // namespace varda::testing
