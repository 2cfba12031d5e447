// CameraPort: the device's register access handed to the feature explorer, reporting by result code.
#include "device/camera_port.h"

#include <client/producer_calls.h>

namespace varda {

HRESULT CameraPort::Read(int64_t address, void* buffer, int64_t length) {
    return client::readData(producer_, device_.load(std::memory_order_acquire), address, buffer, length) ==
                   kGcSuccess
               ? S_OK
               : E_FAIL;
}

HRESULT CameraPort::Write(int64_t address, const void* buffer, int64_t length) {
    return client::writeData(producer_, device_.load(std::memory_order_acquire), address, buffer, length) ==
                   kGcSuccess
               ? S_OK
               : E_FAIL;
}

} // namespace varda
