// The "&Zoom" and "&Rotate" menus with the camera window's texts and command numbers.
#include "camera/window/view_menus.h"

#include "camera/window/camera_commands.h"

#include <QMenu>

namespace varda {

void addZoomAndRotateMenus(QMenu* view, const AddMenuCommand& add) {
    QMenu* zoom = view->addMenu(QStringLiteral("&Zoom"));
    add(zoom, QStringLiteral("Zoom &in"), command::kZoomIn);
    add(zoom, QStringLiteral("Zoom &out"), command::kZoomOut);
    add(zoom, QStringLiteral("&Fit to window"), command::kFitToWindow);
    add(zoom, QStringLiteral("&Actual pixels"), command::kActualPixels);
    QMenu* rotate = view->addMenu(QStringLiteral("&Rotate"));
    add(rotate, QStringLiteral("&Left 90\u00B0"), command::kRotateLeft);
    add(rotate, QStringLiteral("&Right 90\u00B0"), command::kRotateRight);
}

} // namespace varda
