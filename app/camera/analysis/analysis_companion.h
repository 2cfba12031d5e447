// AnalysisCompanion: a camera window's histogram window, saturation marks and the shapes drawn for them.
#pragma once

#include "camera/analysis/frame_analysis.h"
#include "camera/analysis/histogram_window.h"
#include "camera/analysis/picture_mapping.h"
#include "ui/companion_window.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QPainter;

namespace varda {

// Owned by the camera window and declared before its stream, so it outlives the acquisition thread.
// What runs where:
//   GUI thread: the commands, the drag on the picture, paintShapes() and the window's accessors;
//   acquisition thread: analysis().analyse() and markPicture(), under the stream's frame lock (the GUI
//   thread calls markPicture only while no acquisition runs).
// Results come back through a queued call to this object, so the histogram window is only touched on
// the GUI thread.
class AnalysisCompanion final : public QObject {
    Q_OBJECT
public:
    explicit AnalysisCompanion(QWidget& window);
    ~AnalysisCompanion() override;

    FrameAnalysis& analysis() { return analysis_; }

    // "&Histogram": opens or closes the histogram window.
    void toggleHistogram();
    CHistogramWindow* histogramWindow() const { return histogram_.window(); }
    // "Saturation &marks": marks saturated pixels (and black ones, when the histogram window says so).
    void toggleMarks();
    bool marksOn() const { return analysis_.marksOn(); }

    // A picture drawn from BGR8 (bytesPerPixel 3, shown as RGB32, rotated by angle): its marked pixels
    // take their colours. Other pictures are left as they are.
    void markPicture(std::uint8_t* picture, std::uint32_t width, std::uint32_t height,
                     std::uint32_t bytesPerPixel, int angle);

    // A drag on the picture with Shift draws the histogram's region, with Ctrl the profile line; the
    // points are client positions. True when the press started such a drag.
    bool pressed(QPointF client, Qt::KeyboardModifiers modifiers, const PictureGeometry& picture);
    void moved(QPointF client, const PictureGeometry& picture);
    void released(QPointF client, const PictureGeometry& picture);
    // Draws the region and the line on the client area.
    void paintShapes(QPainter& painter, const PictureGeometry& picture) const;

private:
    enum class Drag { None, Region, Line };
    void deliver();
    void applyDrag(QPointF client, const PictureGeometry& picture);

    QWidget& window_;
    FrameAnalysis analysis_;
    CompanionWindow<CHistogramWindow> histogram_;
    Drag drag_ = Drag::None;
    QPointF dragStart_; // frame pixel where the drag began
};

} // namespace varda
