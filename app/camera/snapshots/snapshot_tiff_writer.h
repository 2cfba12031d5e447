// The TIFF snapshot writer: one grey image of a frame's samples, through libtiff.
#pragma once

#include "camera/snapshots/snapshot_picture.h"

#include <string>

namespace varda {

// Writes the picture as one uncompressed, single-strip grey TIFF (min-is-black, 72 dpi, top-left),
// 8 bits per sample when bytesPerPixel is 1 and 16 when it is 2; 16-bit samples are written as they
// are (0-1023 for 10-bit data, 0-4095 for 12-bit), not scaled. False when libtiff cannot create or
// write the file; no partial file is left. Any thread: libtiff keeps no shared state for a file.
bool WriteMonoTiff(const std::string& path, const SnapshotPicture& picture);

} // namespace varda
