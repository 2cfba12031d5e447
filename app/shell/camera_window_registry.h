// CameraWindowRegistry: the main window's set of open camera windows and the one opened last.
#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varda {

// Owns every camera window created and not yet closed, each at most once. The registry lock guards
// the set and the last opened window; it is taken first whenever the device-handle lock is also needed.
// Camera windows are created and destroyed on the GUI thread; the lock keeps the set consistent for
// the idle forwarding and the lookups that walk it.
class CameraWindowRegistry {
public:
    CameraWindowRegistry() = default;
    ~CameraWindowRegistry();
    CameraWindowRegistry(const CameraWindowRegistry&) = delete;
    CameraWindowRegistry& operator=(const CameraWindowRegistry&) = delete;

    // Takes a window into the set; returns it for the caller's further use.
    QDialog* registerWindow(std::unique_ptr<QDialog> window);
    // Removes a window from the set and hands it back (null when it was not registered).
    std::unique_ptr<QDialog> unregisterWindow(QDialog* window);
    // Ends each window's dialog with the cancel result and destroys it, under the lock; forgets the last
    // opened one. A window's destructor takes the device-handle lock inside this one.
    void closeAll();
    // The first window, in the order they were registered, for which test holds; null when none does.
    QDialog* find(const std::function<bool(const QDialog&)>& test) const;
    // Calls visit for every window under the lock.
    void forEach(const std::function<void(QDialog&)>& visit);

    std::size_t count() const;
    bool empty() const { return count() == 0; }

    QDialog* lastOpened() const;
    void setLastOpened(QDialog* window);
    void forgetLastOpened();

private:
    // Guards windows_ and lastOpened_. Recursive: a window being closed or destroyed under it may run a
    // nested event loop (a stop that keeps messages flowing), whose idle forwarding takes it again; the
    // set is always consistent (emptied before windows are destroyed) when that happens.
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<QDialog>> windows_;
    QDialog* lastOpened_ = nullptr;
};

} // namespace varda
