// The BMP snapshot writer: a Windows bitmap of a grey or BGR8 frame, written by us.
#pragma once

#include "camera/snapshots/snapshot_picture.h"

#include <cstdint>
#include <string>

namespace varda {

// Size of the file writeBmp makes for the picture: headers, palette and rows padded to 4 bytes.
std::uint64_t bmpFileBytes(const SnapshotPicture& picture);

// Writes the picture (bytesPerPixel 1 or 3) as an uncompressed bitmap: a 40-byte info header, a 256-entry
// grey palette for 8-bit pictures, rows bottom-up and padded to 4 bytes, so every width gives a bitmap
// that any reader accepts. False when the file cannot be created or written in full. Any thread.
bool writeBmp(const std::string& path, const SnapshotPicture& picture);

} // namespace varda
