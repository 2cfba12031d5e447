// CameraWindowRegistry: the main window's set of open camera windows and the one opened last.
#pragma once

#include "camera/window/camera_window.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varda {

// Owns every camera window created and not yet closed, each at most once, and is the owner the windows
// report to: a window's request for another stream goes to the stream opener, its close takes it out of
// the set and then tells the closed handler (both set by the main window). The registry lock guards
// the set and the last opened window; it is taken first whenever the device-handle lock is also needed.
// Camera windows are created and destroyed on the GUI thread; the lock keeps the set consistent for
// the idle forwarding and the lookups that walk it.
class CameraWindowRegistry final : public CameraWindowOwner {
public:
    using StreamOpener = std::function<void(const CameraWindow& caller, std::uint32_t streamIndex)>;

    CameraWindowRegistry() = default;
    ~CameraWindowRegistry() override;
    CameraWindowRegistry(const CameraWindowRegistry&) = delete;
    CameraWindowRegistry& operator=(const CameraWindowRegistry&) = delete;

    // Takes a window into the set; returns it for the caller's further use.
    CameraWindow* registerWindow(std::unique_ptr<CameraWindow> window);
    // Removes a window from the set and hands it back (null when it was not registered).
    std::unique_ptr<CameraWindow> unregisterWindow(CameraWindow* window);
    // Ends each window's dialog with the cancel result and destroys it, under the lock; forgets the last
    // opened one. A window's destructor takes the device-handle lock inside this one.
    void closeAll();
    // The first window, in the order they were registered, for which test holds; null when none does.
    CameraWindow* find(const std::function<bool(const CameraWindow&)>& test) const;
    // The window of exactly this title, or null.
    CameraWindow* findByTitle(const QString& title) const;
    // Calls visit for every window under the lock.
    void forEach(const std::function<void(CameraWindow&)>& visit);

    std::size_t count() const;
    bool empty() const { return count() == 0; }

    CameraWindow* lastOpened() const;
    void setLastOpened(CameraWindow* window);
    void forgetLastOpened();

    void setStreamOpener(StreamOpener opener) { streamOpener_ = std::move(opener); }
    void setClosedHandler(std::function<void()> closed) { closedHandler_ = std::move(closed); }
    void setDeviceOpener(DeviceOpener opener) { deviceOpener_ = std::move(opener); }

    // ---- CameraWindowOwner --------------------------------------------------------------------
    void openStreamWindow(const CameraWindow& caller, std::uint32_t streamIndex) override;
    void cameraWindowClosed(CameraWindow& window) override;
    DeviceOpener deviceOpener() const override { return deviceOpener_; }

private:
    // Guards windows_ and lastOpened_. Recursive: a window being closed or destroyed under it may run a
    // nested event loop (a stop that keeps messages flowing), whose idle forwarding takes it again; the
    // set is always consistent (emptied before windows are destroyed) when that happens.
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<CameraWindow>> windows_;
    CameraWindow* lastOpened_ = nullptr;
    StreamOpener streamOpener_;
    std::function<void()> closedHandler_;
    DeviceOpener deviceOpener_;
};

} // namespace varda
