// _GrabberPort: the port of the grabber node map, over the producer handle.
#pragma once

#include "device/producer.h"
#include "device/video_window_ports.h"

#include <client/register_port.h>

namespace varda {

class _GrabberPort final : public client::RegisterPort {
public:
    _GrabberPort(Producer& producer, GcHandle producerHandle)
        : RegisterPort(producer, producerHandle, kGrabberPortTexts) {}
};

} // namespace varda
