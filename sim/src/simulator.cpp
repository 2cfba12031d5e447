// The public Simulator: a set of cameras started and stopped together.
#include "device/camera.h"
#include "device/camera_setup.h"
#include "features/description.h"

#include <camsim/simulator.h>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace camsim {

struct Simulator::Impl {
    std::vector<std::unique_ptr<Camera>> cameras;
    mutable std::mutex mutex; // serialises start() and stop()
    bool running{false};

    Camera& at(size_t index) const {
        if (index >= cameras.size()) {
            throw std::out_of_range("no camera " + std::to_string(index));
        }
        return *cameras[index];
    }
};

namespace {
void check(gvcp::Status status, uint32_t address) {
    if (status != gvcp::Status::Success) {
        char text[96];
        std::snprintf(text, sizeof text, "register 0x%08X: %s", address,
                      std::string(gvcp::statusName(status)).c_str());
        throw std::out_of_range(text);
    }
}
} // namespace

Simulator::Simulator(std::vector<CameraOptions> cameras) : impl_(std::make_unique<Impl>()) {
    if (cameras.empty()) {
        throw std::invalid_argument("no camera to simulate");
    }
    for (size_t i = 0; i < cameras.size(); ++i) {
        impl_->cameras.push_back(std::make_unique<Camera>(makeCameraSetup(cameras[i], i)));
    }
}

Simulator::~Simulator() {
    stop();
}

void Simulator::start() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->running) {
        return;
    }
    size_t started = 0;
    try {
        for (; started < impl_->cameras.size(); ++started) {
            impl_->cameras[started]->start();
        }
    } catch (...) {
        for (size_t i = 0; i < started; ++i) {
            impl_->cameras[i]->stop();
        }
        throw;
    }
    impl_->running = true;
}

void Simulator::stop() {
    std::lock_guard lock(impl_->mutex);
    for (auto& camera : impl_->cameras) {
        camera->stop();
    }
    impl_->running = false;
}

bool Simulator::running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

size_t Simulator::cameraCount() const {
    return impl_->cameras.size();
}

CameraInfo Simulator::camera(size_t index) const {
    return impl_->at(index).info();
}

uint32_t Simulator::readRegister(size_t camera, uint32_t address) const {
    uint32_t value = 0;
    check(impl_->at(camera).readRegister(address, value), address);
    return value;
}

void Simulator::writeRegister(size_t camera, uint32_t address, uint32_t value) {
    check(impl_->at(camera).writeRegister(address, value), address);
}

std::vector<uint8_t> Simulator::readMemory(size_t camera, uint32_t address, size_t length) const {
    std::vector<uint8_t> out((length + 3) & ~size_t{3});
    check(impl_->at(camera).readMemory(address, out), address);
    out.resize(length);
    return out;
}

std::string Simulator::description(size_t camera) const {
    (void)impl_->at(camera);
    return std::string(builtInDescription());
}

std::string Simulator::descriptionUrl(size_t camera) const {
    return impl_->at(camera).firstUrl();
}

StreamCounters Simulator::streamCounters(size_t camera, unsigned stream) const {
    return impl_->at(camera).counters(stream);
}

void Simulator::setOffline(size_t camera, bool offline) {
    impl_->at(camera).setOffline(offline);
}

void Simulator::setAlwaysPending(size_t camera, uint32_t announcedMs, bool thenFinish) {
    impl_->at(camera).setAlwaysPending(announcedMs, thenFinish);
}

} // namespace camsim
