// SaveSnapshot: one frame into one file, in the format its extension asks for.
#pragma once

#include "camera/snapshots/snapshot_picture.h"

#include <optional>
#include <string>

namespace varda {

// What a snapshot of a frame in pixelFormat writes: the displayed picture (grey or BGR8) for the image
// formats, or the frame's grey samples for TIFF (see tiffSamplesOf in snapshot_source.h).
enum class SnapshotKind { Image, TiffSamples };
SnapshotKind snapshotKindOf(const std::string& path);

// Writes the picture to path. TIF and TIFF write WriteMonoTiff; BMP, and every extension that Qt has no
// image encoder for, write our bitmap; any other extension (jpg, jpeg, jpe, jfif, png, ...) goes through
// Qt's encoder with its default settings, and the bitmap takes its place should that encoder fail. An
// existing file is replaced. Returns the failure text when no file could be written. Any thread.
std::optional<std::string> SaveSnapshot(const std::string& path, const SnapshotPicture& picture);

// The text of a snapshot that could not be written.
std::string snapshotFailureText(const std::string& path);

} // namespace varda
