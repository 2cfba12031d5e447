// What the camera window's two GenApi ports say when the producer refuses an access.
#pragma once

#include <client/register_port.h>

namespace varda {

// The exceptions name the window that owns the ports as their source.
inline constexpr client::RegisterPort::Texts kDevicePortTexts{"Failure reading device data",
                                                              "Failure writing device data", "VideoWindow"};
inline constexpr client::RegisterPort::Texts kGrabberPortTexts{"Failure reading grabber data",
                                                               "Failure writing grabber data", "VideoWindow"};

} // namespace varda
