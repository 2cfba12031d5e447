// CameraWindowOwner: what a camera window asks of the main window that keeps the open camera windows.
#pragma once

#include <cstdint>

namespace varda {

class CVideoWindow;

// Implemented by the main window. GUI thread only.
class CameraWindowOwner {
public:
    virtual ~CameraWindowOwner() = default;

    // Opens the window of another stream of caller's device, or brings back the one that is open.
    virtual void OpenStreamWindow(const CVideoWindow& caller, std::uint32_t streamIndex) = 0;
    // The user closed window: it leaves the set of open camera windows, is no longer the last opened
    // one, and is destroyed once its close has been handled.
    virtual void cameraWindowClosed(CVideoWindow& window) = 0;

protected:
    CameraWindowOwner() = default;
    CameraWindowOwner(const CameraWindowOwner&) = default;
    CameraWindowOwner& operator=(const CameraWindowOwner&) = default;
};

} // namespace varda
