// CameraWindow: what every camera window does the same way for the shell.
#include "camera/window/camera_window.h"

namespace varda {

void CameraWindow::bringBack() {
    showNormal();
    raise();
    // Queued: a double-click in the device tree would otherwise take the focus back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            activateWindow();
            setFocus();
        },
        Qt::QueuedConnection);
}

} // namespace varda
