// Fetching the GenICam description text of a device or of the producer, failures worded for the user.
#pragma once

#include "device/producer.h"

#include <string>

namespace varda {

// The description text of a device (deviceHandle true) or of the producer, as the client room reads it.
// Raises FailureText with the user's message on any failure. Runs on the caller's thread; uses only the
// given handle.
std::string ReadDescription(Producer& producer, GcHandle handle, bool deviceHandle);

} // namespace varda
