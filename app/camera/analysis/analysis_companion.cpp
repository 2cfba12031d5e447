// The analysis companions' commands, the hand-over of results and the shapes drawn on the picture.
#include "camera/analysis/analysis_companion.h"

#include "camera/analysis/saturation_marks.h"

#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace varda {

// Links a camera window's frame analysis to its histogram window and to the shapes drawn on the
// picture. Commands and drags change settings held by the analysis, and deliver() passes each new
// result to the histogram window if that is open. A drag goes through pressed(), moved() and
// released(), which all lead to applyDrag(). paintShapes() reads the region and the line back from
// the analysis, so this object remembers only the drag's kind and its starting pixel.
AnalysisCompanion::AnalysisCompanion(QWidget& window)
    : window_(window), analysis_([this] {
          QMetaObject::invokeMethod(this, &AnalysisCompanion::deliver, Qt::QueuedConnection);
      }),
      histogram_([this](CHistogramWindow&) { analysis_.setHistogramOn(false); }) {}

AnalysisCompanion::~AnalysisCompanion() {
    // The histogram window's destructor still writes to analysis_, so the window has to go while
    // that member is alive.
    histogram_.deleteNow();
}

void AnalysisCompanion::toggleHistogram() {
    histogram_.toggle([this] { return new CHistogramWindow(analysis_, &window_); });
}

void AnalysisCompanion::toggleMarks() {
    analysis_.setMarks(!analysis_.marksOn(), analysis_.marksBottom());
}

void AnalysisCompanion::deliver() {
    // Taken even when no window is open, because taking a result is also what lets the analysis
    // announce the next one.
    const AnalysisResult* result = analysis_.takeResult();
    if (result != nullptr && histogram_.open())
        histogram_.window()->showResult(*result);
}

void AnalysisCompanion::markPicture(std::uint8_t* picture, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t bytesPerPixel, int angle) {
    if (bytesPerPixel != 3)
        return;
    if (const std::uint8_t* marks = analysis_.rotatedMarks(angle))
        paintMarks(marks, static_cast<std::size_t>(width) * height, picture);
}

bool AnalysisCompanion::pressed(QPointF client, Qt::KeyboardModifiers modifiers,
                                const PictureGeometry& picture) {
    // Shift wins when both modifiers are held.
    const Drag kind = (modifiers & Qt::ShiftModifier) != 0     ? Drag::Region
                      : (modifiers & Qt::ControlModifier) != 0 ? Drag::Line
                                                               : Drag::None;
    // A drag must begin on the picture, though applyDrag() lets it continue and end outside.
    const std::optional<QPointF> at = framePixelAt(picture, client);
    if (kind == Drag::None || !at)
        return false;
    drag_ = kind;
    dragStart_ = *at;
    // Applied at once, so a press without movement already sets a region of 1 x 1 or a line whose
    // ends coincide.
    applyDrag(client, picture);
    return true;
}

void AnalysisCompanion::moved(QPointF client, const PictureGeometry& picture) {
    if (drag_ != Drag::None)
        applyDrag(client, picture);
}

void AnalysisCompanion::released(QPointF client, const PictureGeometry& picture) {
    if (drag_ == Drag::None)
        return;
    // applyDrag() looks at drag_, so the last position goes in before the drag is cleared.
    applyDrag(client, picture);
    drag_ = Drag::None;
}

void AnalysisCompanion::applyDrag(QPointF client, const PictureGeometry& picture) {
    // A point beyond the picture counts as its nearest edge pixel.
    const QPointF end = [&] {
        const std::optional<QPointF> at = framePixelAt(picture, client);
        if (at)
            return *at;
        const QPointF topLeft = clientPointOf(picture, {0, 0});
        const QPointF bottomRight =
            clientPointOf(picture, {picture.frameWidth - 1.0, picture.frameHeight - 1.0});
        // Whichever way the mapping turns the picture, min and max hand std::clamp its bounds in
        // order; it is undefined when the lower one exceeds the upper.
        const QPointF clamped(std::clamp(client.x(), std::min(topLeft.x(), bottomRight.x()),
                                         std::max(topLeft.x(), bottomRight.x())),
                              std::clamp(client.y(), std::min(topLeft.y(), bottomRight.y()),
                                         std::max(topLeft.y(), bottomRight.y())));
        return framePixelAt(picture, clamped).value_or(dragStart_);
    }();
    if (drag_ == Drag::Region) {
        const auto left = static_cast<std::uint32_t>(std::min(dragStart_.x(), end.x()));
        const auto top = static_cast<std::uint32_t>(std::min(dragStart_.y(), end.y()));
        const auto right = static_cast<std::uint32_t>(std::max(dragStart_.x(), end.x()));
        const auto bottom = static_cast<std::uint32_t>(std::max(dragStart_.y(), end.y()));
        // Both end pixels belong to the region: a drag between x 10 and x 14, in either direction,
        // gives x 10 and width 14 - 10 + 1 = 5.
        analysis_.setRegion(PixmillRegion{left, top, right - left + 1, bottom - top + 1});
    } else if (drag_ == Drag::Line) {
        analysis_.setLine(
            ProfileLine{static_cast<std::int32_t>(dragStart_.x()), static_cast<std::int32_t>(dragStart_.y()),
                        static_cast<std::int32_t>(end.x()), static_cast<std::int32_t>(end.y())});
    }
}

void AnalysisCompanion::paintShapes(QPainter& painter, const PictureGeometry& picture) const {
    // Closing the window leaves the region and the line set in the analysis, so this test is what
    // hides them.
    if (!histogram_.open())
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (const std::optional<PixmillRegion> region = analysis_.region()) {
        // Corner pixels' outer edges: half a pixel beyond their centres.
        const QPointF a = clientPointOf(picture, {region->x - 0.5, region->y - 0.5});
        // For x 10 and width 5 the edges lie at 9.5 and 14.5, around the pixel centres 10 to 14.
        const QPointF b =
            clientPointOf(picture, {region->x + region->width - 0.5, region->y + region->height - 0.5});
        painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
        painter.drawRect(QRectF(a, b).normalized());
    }
    if (const std::optional<ProfileLine> line = analysis_.line()) {
        painter.setPen(QPen(Qt::cyan, 1));
        painter.drawLine(clientPointOf(picture, QPointF(line->x0, line->y0)),
                         clientPointOf(picture, QPointF(line->x1, line->y1)));
    }
    painter.restore();
}

} // namespace varda
