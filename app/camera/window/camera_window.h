// CameraWindow: a camera window as the shell knows it, and CameraWindowOwner, what the window tells the
// set that holds it. The shell sees no more of the camera window than this; the window sees nothing of
// the shell.
#pragma once

#include "device/producer.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace varda {

class CameraWindow;
class MessageBoxes;

// Implemented by the set of open camera windows (the shell's registry). GUI thread only.
class CameraWindowOwner {
public:
    virtual ~CameraWindowOwner() = default;

    // Opens the window of another stream of caller's device, or brings back the one that is open.
    virtual void openStreamWindow(const CameraWindow& caller, std::uint32_t streamIndex) = 0;
    // The user closed window: it leaves the set of open camera windows, is no longer the last opened
    // one, and is destroyed once its close has been handled.
    virtual void cameraWindowClosed(CameraWindow& window) = 0;

    // Opens a device by the interface and device names a lookup found it under, as the device tree's
    // opening does (control access asked for where no other application holds it); raises FailureText
    // as that does. Callable from any thread.
    using DeviceOpener =
        std::function<GcHandle(Producer& producer, GcHandle producerHandle, const std::string& interfaceName,
                               const std::string& deviceName)>;
    // How a window opens its lost device again; empty when this owner cannot open devices.
    virtual DeviceOpener deviceOpener() const { return {}; }

protected:
    CameraWindowOwner() = default;
    CameraWindowOwner(const CameraWindowOwner&) = default;
    CameraWindowOwner& operator=(const CameraWindowOwner&) = default;
};

// The window of one stream of one device. Construction loads the node maps (ready() says whether that
// worked); initialise() then does what the platform does when it creates the window, and the window is
// shown. Its title names device and stream; closing all windows ends each with the cancel result and
// destroys it. GUI thread only.
class CameraWindow : public QDialog {
public:
    // Node maps loaded and connected; a window that is not ready is discarded unshown.
    virtual bool ready() const = 0;
    virtual void initialise() = 0;
    // The title of this device's window of stream streamIndex: "<vendor>::<model>::MAC<mac> [Video
    // stream <n>]", or "Unnamed Device".
    virtual QString streamTitle(std::uint32_t streamIndex) const = 0;
    // A new window of stream streamIndex of this window's device, not yet initialised.
    virtual std::unique_ptr<CameraWindow> makeStreamWindow(std::uint32_t streamIndex) const = 0;

    // Shows the window again in front, restored from minimised, and gives it the focus once the event
    // that asked for it has been handled.
    void bringBack();

protected:
    CameraWindow() : QDialog(nullptr) {}
};

// The camera window of stream streamIndex of device, which the owner holds once it is shown.
std::unique_ptr<CameraWindow> makeCameraWindow(Producer& producer, MessageBoxes& boxes,
                                               CameraWindowOwner& owner, GcHandle producerHandle,
                                               GcHandle device, std::uint32_t streamIndex);

} // namespace varda
