// FrameAnalysis: histogram, line profile and saturation marks of a camera window's drawn frames.
#pragma once

#include "camera/analysis/frame_samples.h"
#include "camera/analysis/line_profile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <pixmill.h>
#include <vector>

namespace varda {

// What one analysed frame gave the histogram window.
struct AnalysisResult {
    std::uint64_t frame = 0; // counts the analysed frames, from 1
    std::uint32_t pixelFormat = 0;
    std::uint32_t bits = 0;  // 0: the code has no histogram
    std::uint32_t width = 0; // of the frame
    std::uint32_t height = 0;
    std::optional<PixmillRegion> region; // the region counted; none: the whole frame
    std::vector<std::uint32_t> bins;     // HistogramSites x 2^bits (capacity kMostBins)
    std::optional<ProfileLine> line;
    int profileChannels = 0;
    std::vector<ProfilePoint> profile; // kMostProfilePoints, of which the first profilePoints were sampled
    std::size_t profilePoints = 0;
};

// Threads: the settings are written on the GUI thread and read by the acquisition thread for each frame
// (atomics, and the region and line under settingsMutex_, held only to copy them). analyse() runs on
// the acquisition thread under the stream's frame lock, and so does rotatedMarks() while a stream plays
// (the GUI thread calls it only while none does). Results travel in a triple buffer: the acquisition
// thread fills its own, swaps it with the ready one under resultMutex_, and calls `ready` (coalesced:
// not again until the GUI thread has taken the result); takeResult() swaps the ready one with the GUI
// thread's. All result buffers are made at construction, so nothing is allocated per frame; the marks
// grow with the frame geometry only.
class FrameAnalysis {
public:
    static constexpr std::size_t kMostBins = std::size_t{4} << 16;
    static constexpr std::size_t kMostProfilePoints = 8192;

    explicit FrameAnalysis(std::function<void()> ready);
    FrameAnalysis(const FrameAnalysis&) = delete;
    FrameAnalysis& operator=(const FrameAnalysis&) = delete;

    // ---- Settings (GUI thread) ----------------------------------------------------------------
    // The histogram and profile are computed only while a histogram window shows them.
    void setHistogramOn(bool on) { histogramOn_.store(on, std::memory_order_relaxed); }
    bool histogramOn() const { return histogramOn_.load(std::memory_order_relaxed); }
    void setRegion(std::optional<PixmillRegion> region);
    std::optional<PixmillRegion> region() const;
    void setLine(std::optional<ProfileLine> line);
    std::optional<ProfileLine> line() const;
    void setMarks(bool on, bool bottomToo);
    bool marksOn() const { return marksOn_.load(std::memory_order_relaxed); }
    bool marksBottom() const { return marksBottom_.load(std::memory_order_relaxed); }

    // ---- Acquisition thread -------------------------------------------------------------------
    // One drawn frame's delivered values.
    void analyse(const FrameSamples& samples);
    // The marks of the last analysed frame rotated by angle like the drawn picture (rows bottom-up, see
    // RotateImage), or null when marks are off or the frame's code has none.
    const std::uint8_t* rotatedMarks(int angle);

    // ---- GUI thread ---------------------------------------------------------------------------
    // The newest result, or null when none came since the last call. Stays valid until the next call.
    const AnalysisResult* takeResult();

private:
    static void prepare(AnalysisResult& r);

    std::function<void()> ready_;
    std::atomic<bool> histogramOn_{false};
    std::atomic<bool> marksOn_{false};
    std::atomic<bool> marksBottom_{false};
    mutable std::mutex settingsMutex_; // guards region_ and line_
    std::optional<PixmillRegion> region_;
    std::optional<ProfileLine> line_;

    // Acquisition thread only.
    std::uint64_t frames_ = 0;
    std::vector<std::uint32_t> work_;
    AnalysisResult filling_;
    std::vector<std::uint8_t> marks_;
    std::vector<std::uint8_t> rotated_;
    FrameSamples marked_{}; // geometry of marks_; data null when they are not valid

    std::mutex resultMutex_; // guards readyResult_ and readyFresh_
    AnalysisResult readyResult_;
    bool readyFresh_ = false;
    std::atomic<bool> notified_{false}; // ready_ was called and the result not yet taken
    AnalysisResult shown_;              // GUI thread
};

} // namespace varda
