// PlaybackClientArea: the playback window's client area, on which its frames are painted.
#pragma once

#include "camera/window/playback_window.h"

#include <QWidget>

namespace varda {

// The toolbar and scroll bars are its children; the frame is painted on it behind them, as on a camera
// window's client area.
class PlaybackClientArea final : public QWidget {
public:
    explicit PlaybackClientArea(PlaybackWindow& window) : QWidget(&window), window_(window) {
        setObjectName(QStringLiteral("client"));
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override { window_.paintClient(); }
    void resizeEvent(QResizeEvent*) override { window_.placeClientParts(); }

private:
    PlaybackWindow& window_;
};

} // namespace varda
