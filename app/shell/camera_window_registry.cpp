// CameraWindowRegistry: the main window's set of open camera windows and the one opened last.
#include "shell/camera_window_registry.h"

#include <algorithm>

namespace varda {

CameraWindowRegistry::~CameraWindowRegistry() {
    closeAll();
}

CameraWindow* CameraWindowRegistry::registerWindow(std::unique_ptr<CameraWindow> window) {
    const std::lock_guard lock(mutex_);
    CameraWindow* const raw = window.get();
    const bool known =
        std::any_of(windows_.begin(), windows_.end(), [raw](const auto& w) { return w.get() == raw; });
    if (known)
        (void)window.release(); // already owned here; never destroy a window the set still holds
    else
        windows_.push_back(std::move(window));
    return raw;
}

std::unique_ptr<CameraWindow> CameraWindowRegistry::unregisterWindow(CameraWindow* window) {
    const std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [window](const auto& w) { return w.get() == window; });
    if (found == windows_.end())
        return nullptr;
    std::unique_ptr<CameraWindow> released = std::move(*found);
    windows_.erase(found);
    return released;
}

void CameraWindowRegistry::closeAll() {
    const std::lock_guard lock(mutex_);
    for (const auto& window : windows_)
        window->done(QDialog::Rejected);
    // Moved out first, so that the set is empty while the windows go.
    std::vector<std::unique_ptr<CameraWindow>> closing;
    closing.swap(windows_);
    lastOpened_ = nullptr;
    closing.clear();
}

CameraWindow* CameraWindowRegistry::find(const std::function<bool(const CameraWindow&)>& test) const {
    const std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [&test](const auto& w) { return test(*w); });
    return found == windows_.end() ? nullptr : found->get();
}

CameraWindow* CameraWindowRegistry::findByTitle(const QString& title) const {
    return find([&title](const CameraWindow& window) { return window.windowTitle() == title; });
}

void CameraWindowRegistry::forEach(const std::function<void(CameraWindow&)>& visit) {
    const std::lock_guard lock(mutex_);
    // By index: a nested loop inside a visit may change the set; a window leaves it before it is destroyed.
    for (std::size_t i = 0; i < windows_.size(); ++i)
        visit(*windows_[i]);
}

std::size_t CameraWindowRegistry::count() const {
    const std::lock_guard lock(mutex_);
    return windows_.size();
}

CameraWindow* CameraWindowRegistry::lastOpened() const {
    const std::lock_guard lock(mutex_);
    return lastOpened_;
}

void CameraWindowRegistry::setLastOpened(CameraWindow* window) {
    const std::lock_guard lock(mutex_);
    lastOpened_ = window;
}

void CameraWindowRegistry::forgetLastOpened() {
    const std::lock_guard lock(mutex_);
    lastOpened_ = nullptr;
}

void CameraWindowRegistry::openStreamWindow(const CameraWindow& caller, std::uint32_t streamIndex) {
    if (streamOpener_)
        streamOpener_(caller, streamIndex);
}

void CameraWindowRegistry::cameraWindowClosed(CameraWindow& window) {
    std::unique_ptr<CameraWindow> closed = unregisterWindow(&window);
    forgetLastOpened();
    // Destroyed once its close has been handled: this runs inside the window's own close event.
    if (closed)
        closed.release()->deleteLater();
    if (closedHandler_)
        closedHandler_();
}

} // namespace varda
