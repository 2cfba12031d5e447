// DeviceParametersCompanion: a camera window's device-parameters window, opened and closed as a toggle.
#pragma once

#include "camera/parameters/camera_config_dlg.h"
#include "ui/closing_windows.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace varda {

class CameraStream;
class NodeMaps;

// Owned by the camera window; lends the window's node maps, port and stream state to the dialog, which
// it owns while open. GUI thread, except postLocked. The camera window outlives it.
class DeviceParametersCompanion final : public QObject, private CameraConfigHost {
    Q_OBJECT

public:
    // runToggleCommand runs the camera window's "&Device parameters" command, which a cancelled dialog
    // asks for; the window's changed-feature message 3024 goes to cameraWindow.
    DeviceParametersCompanion(QWidget& cameraWindow, NodeMaps& nodeMaps, const CameraStream& stream,
                              std::function<void()> runToggleCommand);
    // Closes the dialog if open.
    ~DeviceParametersCompanion() override;

    // "&Device parameters" (32780): closes and destroys the dialog when open, otherwise opens it.
    void toggle();
    bool open() const { return dialog_ != nullptr; }
    CCameraConfigDlg* dialog() const { return dialog_; }

    // GUI thread: the device's features were written behind the dialog's back (a configuration was
    // imported); an open dialog reads every value it shows again.
    void deviceChanged();

    // Acquisition thread: the dialog's locked property, set on the GUI thread if the dialog is open by
    // then.
    void postLocked(bool locked);

private:
    const std::string& descriptionText() const override;
    GenApi::CNodeMapRef& deviceNodeMap() override;
    client::_IPort& cameraPort() override;
    bool monitorOnly() const override;
    bool acquisitionRunning() const override;
    long sendParameterChanged(const char* featureName) override;
    void runDeviceParametersCommand() override;

    QWidget& cameraWindow_;
    NodeMaps& nodeMaps_;
    const CameraStream& stream_;
    const std::function<void()> runToggleCommand_;
    QPointer<CCameraConfigDlg> dialog_;
    ClosingWindows closing_; // closed dialogs whose deletion is still queued
};

} // namespace varda
