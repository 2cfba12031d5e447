// Where a window may stand: inside its screen's available area, its title bar never above it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace varda {

// The frame rectangle (title bar and borders included) moved, and shrunk where it must be, so that it
// lies inside the available area: its top-left corner is never above or left of the area.
QRect placedInside(QRect frame, QRect available);

// The title bar and borders the window manager puts around a window; before the window is shown, those
// of another shown window stand in for them (none on a platform without frames). GUI thread.
QMargins windowFrameMargins(const QWidget& window);

// Resizes the window towards this size, but no larger than its screen's available area less the frame,
// and moves it where it must go to lie whole on that screen. GUI thread.
void fitOnScreen(QWidget& window, QSize wanted);

// A companion window: centred over its parent (when it has one), then sized and moved as fitOnScreen
// does, so that its title bar is never above the screen's available area. GUI thread.
void placeOverParent(QWidget& window, QSize wanted);

} // namespace varda
