// The producer seam under the application's names: the calls live in the client room.
#pragma once

#include <client/producer.h>

namespace varda {

using client::BufferInfo;
using client::DeviceInfo;
using client::GcError;
using client::GcHandle;
using client::kGcSuccess;
using client::Producer;

} // namespace varda
