// The acquisition-thread side of the analysis companions and the hand-over of its results.
#include "camera/analysis/frame_analysis.h"

#include "camera/analysis/saturation_marks.h"

#include <utility>

namespace varda {

// Computes saturation marks, histogram and line profile for each frame and passes the newest
// result to another thread. analyse() works on its own copy of the settings and publishes by
// swapping buffers, so a result nobody collected is replaced by the next one. takeResult() re-arms
// the notification that analyse() sends. rotatedMarks() uses what the last analyse() left in
// marks_ and marked_, so it has to come after that call and never alongside it.
FrameAnalysis::FrameAnalysis(std::function<void()> ready)
    : ready_(std::move(ready)), work_(PIXMILL_HISTOGRAM_WORK_BYTES / sizeof(std::uint32_t)) {
    prepare(filling_);
    prepare(readyResult_);
    prepare(shown_);
}

void FrameAnalysis::prepare(AnalysisResult& r) {
    r.bins.resize(kMostBins);
    r.profile.resize(kMostProfilePoints);
}

void FrameAnalysis::setRegion(std::optional<PixmillRegion> region) {
    const std::lock_guard lock(settingsMutex_);
    region_ = region;
}

std::optional<PixmillRegion> FrameAnalysis::region() const {
    const std::lock_guard lock(settingsMutex_);
    return region_;
}

void FrameAnalysis::setLine(std::optional<ProfileLine> line) {
    const std::lock_guard lock(settingsMutex_);
    line_ = line;
}

std::optional<ProfileLine> FrameAnalysis::line() const {
    const std::lock_guard lock(settingsMutex_);
    return line_;
}

void FrameAnalysis::setMarks(bool on, bool bottomToo) {
    marksBottom_.store(bottomToo, std::memory_order_relaxed);
    marksOn_.store(on, std::memory_order_relaxed);
}

void FrameAnalysis::analyse(const FrameSamples& samples) {
    // Cleared first, so that a frame without marks cannot show those of the frame before.
    marked_.data = nullptr;
    if (marksOn()) {
        const std::size_t pixels = static_cast<std::size_t>(samples.width) * samples.height;
        if (marks_.size() < pixels)
            marks_.resize(pixels); // grows with the geometry, not per frame
        // Only the geometry of marked_ is used later; its data pointer is merely compared with
        // null, as the samples do not outlive this call.
        if (markExtremes(samples, marksBottom(), marks_.data()))
            marked_ = samples;
    }
    if (!histogramOn())
        return;
    std::optional<PixmillRegion> region;
    std::optional<ProfileLine> line;
    {
        const std::lock_guard lock(settingsMutex_);
        region = region_;
        line = line_;
    }
    AnalysisResult& r = filling_;
    // Frames that arrive while the histogram is off are not counted.
    r.frame = ++frames_;
    r.pixelFormat = samples.pixelFormat;
    r.bits = HistogramBits(samples.pixelFormat);
    r.width = samples.width;
    r.height = samples.height;
    r.region = region;
    r.line = line;
    // The buffers go round, so an older frame's profile figures must be reset in case nothing is
    // sampled below.
    r.profileChannels = 0;
    r.profilePoints = 0;
    if (r.bits != 0) {
        const ImageDescriptor desc{samples.pixelFormat, samples.width, samples.height, 0, samples.data};
        HistogramImage(&desc, region ? &*region : nullptr, r.bins.data(), work_.data());
        if (line)
            r.profilePoints = sampleProfile(samples, *line, r.profile, &r.profileChannels);
    }
    {
        const std::lock_guard lock(resultMutex_);
        // Swapping moves the vectors' pointers, not their contents, which keeps the lock short.
        std::swap(filling_, readyResult_);
        readyFresh_ = true;
    }
    // Comes after the result is published: if the flag is already set, the pending call will find
    // this newer result.
    if (!notified_.exchange(true) && ready_)
        ready_();
}

const std::uint8_t* FrameAnalysis::rotatedMarks(int angle) {
    if (!marksOn() || marked_.data == nullptr)
        return nullptr;
    const std::size_t pixels = static_cast<std::size_t>(marked_.width) * marked_.height;
    if (rotated_.size() < pixels)
        rotated_.resize(pixels);
    RotateRecord record{};
    record.width = marked_.width;
    record.height = marked_.height;
    record.bytesPerPixel = 1;
    record.angle = static_cast<std::int16_t>(angle);
    record.data = marks_.data();
    RotateImage(&record, rotated_.data(), nullptr);
    return rotated_.data();
}

const AnalysisResult* FrameAnalysis::takeResult() {
    // Cleared before the swap: a result published in between then causes one extra call that may
    // find nothing. Cleared afterwards, that result's notice could be lost and it would wait for
    // another frame.
    notified_.store(false);
    const std::lock_guard lock(resultMutex_);
    if (!readyFresh_)
        return nullptr;
    std::swap(shown_, readyResult_);
    readyFresh_ = false;
    return &shown_;
}

} // namespace varda
