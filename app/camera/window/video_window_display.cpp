// CVideoWindow's display path: its client area, the StreamHost calls of the acquisition thread, the
// render into the frame slot and the paint. Menus, commands and view commands are in video_window.cpp.
#include "camera/analysis/analysis_companion.h"
#include "camera/stream/camera_stream.h"
#include "camera/stream/pixel_format_table.h"
#include "camera/window/camera_commands.h"
#include "camera/window/status_line.h"
#include "camera/window/video_client_area.h"
#include "camera/window/video_window.h"
#include "ui/message_boxes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <pixmill.h>

namespace varda {

QWidget& CVideoWindow::clientArea() const {
    return *client_;
}

// ---- StreamHost -------------------------------------------------------------------------------------

void CVideoWindow::imageFormatChanged(std::uint32_t width, std::uint32_t height, std::uint32_t,
                                      std::uint32_t bytesPerPixel) {
    if (QThread::currentThread() != thread()) {
        // From the acquisition thread: the window follows on its own thread; the frames grow themselves.
        QMetaObject::invokeMethod(
            this, [this, width, height] { showImageFormat(width, height); }, Qt::QueuedConnection);
        return;
    }
    // A setup: room for the new frames is made now, so that the acquisition thread allocates nothing.
    frames_.reserve(width, height, bytesPerPixel);
    showImageFormat(width, height);
}

void CVideoWindow::streamPrepared() {
    if (statusLine_ != nullptr)
        statusLine_->setPartText(kPartFrames, QString());
    // What was drawn belongs to the old stream, whose buffers are gone.
    frames_.clear();
    lastDrawn_ = {};
    client_->repaint();
}

void CVideoWindow::drawFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                             std::uint32_t bytesPerPixel, const std::uint8_t* halfSize) {
    renderFrame(width, height, source, bytesPerPixel, drawAngle_.load(std::memory_order_relaxed), halfSize);
    if (!repaintPending_.exchange(true))
        QMetaObject::invokeMethod(this, &CVideoWindow::onFrameReady, Qt::QueuedConnection);
}

void CVideoWindow::postStreamError(std::string text) {
    QMetaObject::invokeMethod(
        this, [this, message = std::move(text)] { showError(boxes_, this, QString::fromStdString(message)); },
        Qt::QueuedConnection);
}

void CVideoWindow::postDeviceLost(std::string /*text*/) {
    // No box: the status line tells, and the window stays as usable as a camera that is gone allows.
    QMetaObject::invokeMethod(
        this,
        [this] {
            noticeLoss(true);
            refresh();
        },
        Qt::QueuedConnection);
}

void CVideoWindow::postStopCommand() {
    const std::uint64_t run = playRun_.load(std::memory_order_acquire);
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == playRun_.load(std::memory_order_relaxed))
                runCommand(command::kStop);
        },
        Qt::QueuedConnection);
}

void CVideoWindow::postStatisticsUpdate(const StatisticsRecord& record) {
    companions_->postStatisticsUpdate(record);
}

bool CVideoWindow::statisticsWindowOpen() const {
    return companions_->statisticsWindowOpen();
}

void CVideoWindow::frameShown() {
    companions_->frameShown();
}

void CVideoWindow::analyseFrame(const FrameSamples& samples) {
    analysis_->analysis().analyse(samples);
}

void CVideoWindow::postExplorerLocked(bool locked) {
    deviceParameters_->postLocked(locked);
}

// ---- Display pipeline -------------------------------------------------------------------------------

void CVideoWindow::renderFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                               std::uint32_t bytesPerPixel, int angle, const std::uint8_t* halfSize) {
    // The marks are pixels of the whole frame: a picture that shows them is drawn from all of it.
    const bool half = halfSize != nullptr && bytesPerPixel == 3 && !analysis_->marksOn();
    FrameSlot::Frame& frame = frames_.write();
    if (half) {
        frame.rotateFrom(width / 2, height / 2, halfSize, bytesPerPixel, angle);
    } else {
        frame.rotateFrom(width, height, source, bytesPerPixel, angle);
        analysis_->markPicture(frame.data(), frame.width, frame.height, bytesPerPixel, angle);
    }
    frame.halfSize = half;
    // Mono8 is drawn as delivered: its grey values are the camera's, so a colour table marks them.
    const bool greyMarks = bytesPerPixel == 1 && stream_->pixelFormat() == kMono8 && analysis_->marksOn();
    frame.markGreyExtremes(greyMarks, greyMarks && analysis_->analysis().marksBottom());
    lastDrawn_ = {width, height, bytesPerPixel, source};
    frames_.publish();
}

void CVideoWindow::onFrameReady() {
    repaintPending_ = false;
    // Only the picture changed: the toolbar, scroll bars and status line around it are not painted
    // again (a scroll bar's paint cost as much as the picture's).
    if (frames_.takeReady() != nullptr)
        client_->update(imageArea());
}

bool CVideoWindow::drawnAtHalfSize() const {
    const FrameSlot::Frame* frame = frames_.displayed();
    return frame != nullptr && frame->halfSize;
}

bool CVideoWindow::viewShowsHalfSize() const {
    // The displayed size is that of the picture as turned.
    const int shownWidth = view_.quarterTurn() ? view_.imageHeight() : view_.imageWidth();
    const int shownHeight = view_.quarterTurn() ? view_.imageWidth() : view_.imageHeight();
    return view_.displayedWidth() > 0 && 2 * view_.displayedWidth() <= shownWidth &&
           2 * view_.displayedHeight() <= shownHeight;
}

void CVideoWindow::paintClient(QPaintEvent*) {
    // Every change of the view repaints: the frames drawn from here on follow its size.
    const bool halfSizeShown = viewShowsHalfSize();
    halfSizeShown_.store(halfSizeShown, std::memory_order_relaxed);
    if (!stream_->playing()) {
        // Stopped: draw the last frame again if the view turned since it was drawn, or if it was drawn
        // at half size and the view now shows more of it. It is still the stream's last shown frame
        // exactly when the stream has not been set up anew.
        const wire::RecursiveMutexLock frameLock(stream_->frameLock());
        // The frame drawn last before the stop, if its repaint is still on the way.
        (void)frames_.takeReady();
        const FrameSlot::Frame* shown = frames_.displayed();
        if (shown != nullptr && (shown->angle != view_.angle() || (shown->halfSize && !halfSizeShown)) &&
            lastDrawn_.source != nullptr && lastDrawn_.source == stream_->lastShownFrame()) {
            renderFrame(lastDrawn_.width, lastDrawn_.height, lastDrawn_.source, lastDrawn_.bytesPerPixel,
                        view_.angle());
            frames_.takeReady();
        }
    }
    const FrameSlot::Frame* frame = frames_.displayed();
    if (frame == nullptr || frame->image.isNull() || view_.displayedWidth() <= 0 ||
        view_.displayedHeight() <= 0)
        return;
    QPainter painter(client_);
    // The picture stays inside the image area, whatever its size and scroll position.
    painter.setClipRect(imageArea());
    // The rows are stored bottom-up: the flip puts the first stored row at the bottom of the target.
    painter.setTransform(
        view_.frameTransform(static_cast<int>(frame->width), static_cast<int>(frame->height)));
    painter.drawImage(0, 0, frame->image);
    if (frame->published != shownPublication_) {
        shownPublication_ = frame->published;
        ++paintedFrames_;
        lastDeliveryToPaint_ = std::chrono::steady_clock::now() - frame->published;
        totalDeliveryToPaint_ += lastDeliveryToPaint_;
        longestDeliveryToPaint_ = std::max(longestDeliveryToPaint_, lastDeliveryToPaint_);
    }
    painter.resetTransform();
    analysis_->paintShapes(painter, pictureGeometry());
}

PictureGeometry CVideoWindow::pictureGeometry() const {
    return {view_.imageWidth(), view_.imageHeight(), view_.displayedWidth(), view_.displayedHeight(),
            view_.angle(),      view_.offsetX(),     view_.offsetY(),        ViewState::kImageTop};
}

void CVideoWindow::clientPressed(QPoint point) {
    const std::optional<QPoint> pixel = view_.readout(point);
    if (pixel && statusLine_ != nullptr)
        statusLine_->setPartText(
            kPartReadout, QStringLiteral("MousePoint  X = %1  Y = %2").arg(pixel->x()).arg(pixel->y()));
}

} // namespace varda
