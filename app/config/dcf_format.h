// The device configuration file: its element and attribute names, and which features it holds.
#pragma once

#include <GenApi/GenApi.h>
#include <cstddef>
#include <optional>

namespace varda {

inline constexpr const char* kDcfRootElement = "CameraDeviceConfiguration";
inline constexpr const char* kDcfNameAttribute = "Name";

// The largest file an import reads: 4 MiB. A configuration of a few thousand features takes some 60
// bytes each; a bound far above that refuses a stray huge file before it is parsed, and keeps the parsed
// tree of even a hostile file of tiny elements below a hundred megabytes.
inline constexpr std::size_t kDcfMaxFileBytes = std::size_t{4} << 20;

// The element name a feature is saved under: "Integer", "Boolean" or "Float" for a read-write feature
// of that kind, nothing for every other node. A feature read-only only because a running acquisition
// locks it counts as read-write; the parameter lock itself (TLParamsLocked) describes the connection and
// is never saved. Register-backed nodes are asked for IRegister first and never saved, whatever else
// they offer. May read the device (access modes); raises GenICam exceptions.
std::optional<const char*> dcfElementName(GenApi::INode& node);

} // namespace varda
