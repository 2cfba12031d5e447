// VideoClientArea: the camera window's client area, on which its frames are painted.
#pragma once

#include "camera/analysis/analysis_companion.h"
#include "camera/window/video_window.h"

#include <QMouseEvent>
#include <QWidget>

namespace varda {

// The window's client area: the toolbar, status line and scroll bars are its children; the frame is
// painted on it behind them.
class VideoClientArea final : public QWidget {
public:
    explicit VideoClientArea(CVideoWindow& window) : QWidget(&window), window_(window) {
        setObjectName(QStringLiteral("client"));
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override { window_.paintClient(event); }
    void resizeEvent(QResizeEvent*) override { window_.placeClientParts(); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            if (window_.analysis_->pressed(event->position(), event->modifiers(), window_.pictureGeometry()))
                update();
            window_.clientPressed(event->position().toPoint());
        }
        QWidget::mousePressEvent(event);
    }
    // A region or profile line drawn with Shift or Ctrl held follows the mouse.
    void mouseMoveEvent(QMouseEvent* event) override {
        window_.analysis_->moved(event->position(), window_.pictureGeometry());
        update();
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            window_.analysis_->released(event->position(), window_.pictureGeometry());
            update();
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    CVideoWindow& window_;
};

} // namespace varda
