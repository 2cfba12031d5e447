// CameraPort: the device's register access handed to the feature explorer, reporting by result code.
#pragma once

#include "device/producer.h"

#include <atomic>
#include <client/iport.h>
#include <cstdint>

namespace varda {

using client::_IPort;
using client::E_FAIL;
using client::HRESULT;
using client::S_OK;

// Over the device handle; S_OK on success, E_FAIL on any failure. No state besides the handle, which
// may be replaced (the device opened again) while other threads use the port.
class CameraPort final : public _IPort {
public:
    CameraPort(Producer& producer, GcHandle device) : producer_(producer), device_(device) {}

    HRESULT Read(int64_t address, void* buffer, int64_t length) override;
    HRESULT Write(int64_t address, const void* buffer, int64_t length) override;

    // Any thread: the calls from now on go to device.
    void setDevice(GcHandle device) { device_.store(device, std::memory_order_release); }

private:
    Producer& producer_;
    std::atomic<GcHandle> device_;
};

} // namespace varda
