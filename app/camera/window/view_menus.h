// The "&Zoom" and "&Rotate" menus of the windows that show frames: the camera window and the playback window.
#pragma once

#include <QString>
#include <functional>

class QMenu;

namespace varda {

// How a window adds one command of its own to a menu: the item's text and its command number.
using AddMenuCommand = std::function<void(QMenu* menu, const QString& text, int command)>;

// Appends the "&Zoom" submenu (in, out, fit to window, actual pixels) and the "&Rotate" submenu (left and
// right 90 degrees) to view, each item added through add. GUI thread.
void addZoomAndRotateMenus(QMenu* view, const AddMenuCommand& add);

} // namespace varda
