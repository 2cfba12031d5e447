// The transport layer's parameter lock: which features a running acquisition locks.
#pragma once

#include <GenApi/GenApi.h>

namespace client {

// The feature a host sets while an acquisition runs, so that the device locks what the stream depends on.
// It says how the device is used now, not how it is set up.
inline constexpr const char* kParameterLockFeature = "TLParamsLocked";

// The node's access depends on the parameter lock (its lock condition reads it), so it is locked while
// the host says the acquisition runs.
bool followsParameterLock(GenApi::INode& node);

// Read-only only because the parameter lock holds: once the acquisition stops, it can be written again.
bool lockedByAcquisition(GenApi::INode& node);

} // namespace client
