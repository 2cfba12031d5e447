// CameraWindowRegistry: the main window's set of open camera windows and the one opened last.
#include "shell/camera_window_registry.h"

#include <algorithm>

namespace varda {

CameraWindowRegistry::~CameraWindowRegistry() {
    closeAll();
}

QDialog* CameraWindowRegistry::registerWindow(std::unique_ptr<QDialog> window) {
    const std::lock_guard lock(mutex_);
    QDialog* const raw = window.get();
    const bool known =
        std::any_of(windows_.begin(), windows_.end(), [raw](const auto& w) { return w.get() == raw; });
    if (known)
        (void)window.release(); // already owned here; never destroy a window the set still holds
    else
        windows_.push_back(std::move(window));
    return raw;
}

std::unique_ptr<QDialog> CameraWindowRegistry::unregisterWindow(QDialog* window) {
    const std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [window](const auto& w) { return w.get() == window; });
    if (found == windows_.end())
        return nullptr;
    std::unique_ptr<QDialog> released = std::move(*found);
    windows_.erase(found);
    return released;
}

void CameraWindowRegistry::closeAll() {
    const std::lock_guard lock(mutex_);
    for (const auto& window : windows_)
        window->done(QDialog::Rejected);
    // Moved out first, so that the set is empty while the windows go.
    std::vector<std::unique_ptr<QDialog>> closing;
    closing.swap(windows_);
    lastOpened_ = nullptr;
    closing.clear();
}

QDialog* CameraWindowRegistry::find(const std::function<bool(const QDialog&)>& test) const {
    const std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [&test](const auto& w) { return test(*w); });
    return found == windows_.end() ? nullptr : found->get();
}

void CameraWindowRegistry::forEach(const std::function<void(QDialog&)>& visit) {
    const std::lock_guard lock(mutex_);
    // By index: a nested loop inside a visit may change the set; a window leaves it before it is destroyed.
    for (std::size_t i = 0; i < windows_.size(); ++i)
        visit(*windows_[i]);
}

std::size_t CameraWindowRegistry::count() const {
    const std::lock_guard lock(mutex_);
    return windows_.size();
}

QDialog* CameraWindowRegistry::lastOpened() const {
    const std::lock_guard lock(mutex_);
    return lastOpened_;
}

void CameraWindowRegistry::setLastOpened(QDialog* window) {
    const std::lock_guard lock(mutex_);
    lastOpened_ = window;
}

void CameraWindowRegistry::forgetLastOpened() {
    const std::lock_guard lock(mutex_);
    lastOpened_ = nullptr;
}

} // namespace varda
