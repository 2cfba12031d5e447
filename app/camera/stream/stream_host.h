// StreamHost: what a camera window's stream and acquisition thread ask of the window that owns them.
#pragma once

#include "camera/analysis/frame_samples.h"

#include <cstdint>
#include <string>

namespace varda {

struct StatisticsRecord;

// Implemented by the camera window. Each call says on which thread it is made; calls made on the
// acquisition thread never wait for the GUI thread (they queue work for it or touch only data that the
// display pipeline guards itself), so a GUI thread blocked in a stop cannot dead-lock them.
// streamPrepared joined the first set of calls with CameraStream: the window side of a setup's end.
class StreamHost {
public:
    virtual ~StreamHost() = default;

    // Acquisition thread: draw one frame at the current view (rotation, zoom, scroll). The source holds
    // width x height pixels of bytesPerPixel bytes (1 for grey, 3 for BGR8), rows top-down; halfSize,
    // when not null, the same frame demosaiced to floor(width / 2) x floor(height / 2) BGR8 pixels,
    // given when halfSizeShown() said so and the format allows. Both stay valid only for the call.
    virtual void drawFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                           std::uint32_t bytesPerPixel, const std::uint8_t* halfSize) = 0;
    // Acquisition thread, before drawFrame: the picture is shown at half its size or smaller, so that a
    // half-size picture draws it as well as the whole frame would.
    virtual bool halfSizeShown() const { return false; }

    // Any thread: the window lays itself out for a new image geometry and shows size and pixel format in
    // its status line. From the acquisition thread the window does this later on its own thread.
    virtual void imageFormatChanged(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                    std::uint32_t bytesPerPixel) = 0;

    // GUI thread, at the end of a stream setup: the window clears its frame count (status-line part 1),
    // forgets the last drawn frame (the buffers behind it are gone) and repaints itself whole at once.
    virtual void streamPrepared() = 0;

    // Acquisition thread: posts the stream error message (2024) with a text the window shows in its
    // "Error" box, and the Stop command (32798).
    virtual void postStreamError(std::string text) = 0;
    virtual void postStopCommand() = 0;
    // Acquisition thread: the producer lost the device (`text` says why); the acquisition has ended.
    // A window that does not say so otherwise shows it as a stream error.
    virtual void postDeviceLost(std::string text) { postStreamError(std::move(text)); }

    // Acquisition thread, under the frame lock: a frame has been converted for display and recorded as
    // the last shown frame; the multi-snapshot step runs here.
    virtual void frameShown() {}

    // Acquisition thread, under the frame lock, before drawFrame: the delivered values of the frame about
    // to be drawn, for its histogram, profile and saturation marks.
    virtual void analyseFrame(const FrameSamples&) {}

    // Acquisition thread: the statistics update (9216) of one record, for the statistics window if one is
    // open; the record outlives the window.
    virtual void postStatisticsUpdate(const StatisticsRecord& record) = 0;
    virtual bool statisticsWindowOpen() const = 0;

    // Acquisition thread: the locked property of the device-parameters window, if one is open, delivered
    // on the GUI thread.
    virtual void postExplorerLocked(bool locked) = 0;

protected:
    StreamHost() = default;
    StreamHost(const StreamHost&) = default;
    StreamHost& operator=(const StreamHost&) = default;
};

} // namespace varda
