// DeviceParametersCompanion: the toggle of the device-parameters window and what the window asks of its
// camera window.
#include "camera/parameters/device_parameters_companion.h"

#include "camera/stream/camera_stream.h"
#include "device/node_maps.h"
#include "ui/window_messages.h"

#include <explorer/genicam_explorer.h>

namespace varda {

DeviceParametersCompanion::DeviceParametersCompanion(QWidget& cameraWindow, NodeMaps& nodeMaps,
                                                     const CameraStream& stream,
                                                     std::function<void()> runToggleCommand)
    : cameraWindow_(cameraWindow), nodeMaps_(nodeMaps), stream_(stream),
      runToggleCommand_(std::move(runToggleCommand)) {}

DeviceParametersCompanion::~DeviceParametersCompanion() {
    if (open())
        toggle();
    // A dialog closed moments ago may still wait for its deferred deletion; its explorer reads through
    // the camera window's port, so it goes now, before the port.
    closing_.deleteNow();
}

void DeviceParametersCompanion::toggle() {
    if (dialog_) {
        // Forgotten first, so that the cancel of a closing dialog finds nothing to close. Its own handler
        // may be running (the close box): deleted once control is back in the event loop.
        CCameraConfigDlg* const closing = dialog_;
        dialog_ = nullptr;
        closing->done(QDialog::Rejected);
        closing_.closeLater(closing);
        return;
    }
    dialog_ = CCameraConfigDlg::open(*this, &cameraWindow_);
}

void DeviceParametersCompanion::deviceChanged() {
    if (dialog_)
        dialog_->explorer().reloadFromDevice();
}

void DeviceParametersCompanion::postLocked(bool locked) {
    // This object is the context: the call is dropped if it is gone before the GUI thread gets to it.
    QMetaObject::invokeMethod(
        this,
        [this, locked] {
            if (dialog_)
                dialog_->setParametersLocked(locked);
        },
        Qt::QueuedConnection);
}

const std::string& DeviceParametersCompanion::descriptionText() const {
    return nodeMaps_.description();
}

GenApi::CNodeMapRef& DeviceParametersCompanion::deviceNodeMap() {
    return nodeMaps_.deviceMap();
}

client::_IPort& DeviceParametersCompanion::cameraPort() {
    return nodeMaps_.cameraPort();
}

bool DeviceParametersCompanion::monitorOnly() const {
    return stream_.monitorOnly();
}

bool DeviceParametersCompanion::acquisitionRunning() const {
    return stream_.playing();
}

long DeviceParametersCompanion::sendParameterChanged(const char* featureName) {
    return sendMessage(&cameraWindow_, WM_PARAMETER_CHANGED, featureName);
}

void DeviceParametersCompanion::runDeviceParametersCommand() {
    runToggleCommand_();
}

} // namespace varda
