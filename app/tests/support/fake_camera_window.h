// FakeCameraWindow: a camera window with no device behind it, for tests of the set that holds windows.
#pragma once

#include "camera/window/camera_window.h"

namespace varda {

class FakeCameraWindow final : public CameraWindow {
public:
    explicit FakeCameraWindow(QString title = {}) { setWindowTitle(title); }

    bool ready() const override { return true; }
    void initialise() override {}
    QString streamTitle(std::uint32_t streamIndex) const override {
        return windowTitle() + QStringLiteral(" [Video stream %1]").arg(streamIndex);
    }
    std::unique_ptr<CameraWindow> makeStreamWindow(std::uint32_t streamIndex) const override {
        return std::make_unique<FakeCameraWindow>(streamTitle(streamIndex));
    }
};

} // namespace varda
