// Snapshot file names: the extension that picks the writer, and the numbered names of a series.
#pragma once

#include <cstdint>
#include <string>

namespace varda {

// The text after the last "." of the path's file name; empty when the file name has none.
std::string snapshotExtension(const std::string& path);
// Whether the extension asks for the TIFF writer ("tif" or "tiff" in any case).
bool isTiffPath(const std::string& path);
// The name of file number index of a series: the path before its extension, "-", index as five digits,
// then the extension; a file name without "." gets ".bmp", the default type. Example: /img/run.bmp with
// index 12 gives /img/run-00012.bmp, /img/run gives /img/run-00012.bmp.
std::string numberedSnapshotPath(const std::string& path, std::int32_t index);

} // namespace varda
