// _CCameraPort: the port of the device node map, over the device handle.
#pragma once

#include "device/producer.h"
#include "device/video_window_ports.h"

#include <client/register_port.h>

namespace varda {

class _CCameraPort final : public client::RegisterPort {
public:
    _CCameraPort(Producer& producer, GcHandle device) : RegisterPort(producer, device, kDevicePortTexts) {}
};

} // namespace varda
