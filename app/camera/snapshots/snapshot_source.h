// What a snapshot takes from the camera window's last shown frame, and the copy it takes it into.
#pragma once

#include "camera/snapshots/snapshot_picture.h"
#include "camera/snapshots/snapshot_writer.h"
#include "camera/stream/camera_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace varda {

// The last shown frame of a camera window: valid only while the window's frame lock is held.
struct ShownFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
    const std::uint8_t* shown = nullptr;  // as displayed, before rotation: BGR8 or grey
    const std::uint8_t* raw = nullptr;    // the delivered frame
    const std::uint8_t* unpack = nullptr; // the unpack buffer: 16-bit values of the packed formats

    bool valid() const { return shown != nullptr && raw != nullptr && width != 0 && height != 0; }
};

// The stream's last shown frame; the caller holds stream.frameLock(). Invalid before the first frame
// shown after a setup.
ShownFrame shownFrameOf(const CameraStream& stream) KIT_REQUIRES(stream.frameLock());

// The frame as displayed: 3 bytes per pixel (BGR8) for converted formats, 1 (grey) otherwise.
SnapshotPicture displayedPicture(const ShownFrame& frame);
// The grey samples a TIFF snapshot holds, never more than the frame delivered: 8-bit for Mono8, 8-bit
// Bayer and the formats shown as raw grey bytes; 16-bit values as delivered for Mono10, Mono12 and
// 10- and 12-bit Bayer; 16-bit values from the unpack buffer for the packed mono and Bayer formats.
SnapshotPicture tiffSamplesOf(const ShownFrame& frame);
SnapshotPicture snapshotPictureOf(const ShownFrame& frame, SnapshotKind kind);

// Bytes of the largest picture of the kind for frames of width x height in pixelFormat.
std::size_t snapshotPictureBytes(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                 SnapshotKind kind);

// An owned copy of one picture, in memory set aside beforehand so that copying allocates nothing.
// One thread at a time.
class SnapshotCopy {
public:
    SnapshotCopy() = default;
    explicit SnapshotCopy(std::size_t capacity);

    // Copies the picture; false (and nothing copied) when it does not fit.
    bool assign(const SnapshotPicture& picture);
    void clear() { picture_ = {}; }
    bool empty() const { return picture_.pixels == nullptr; }
    std::size_t capacity() const { return capacity_; }
    const SnapshotPicture& picture() const { return picture_; }

private:
    std::unique_ptr<std::uint8_t[]> memory_;
    std::size_t capacity_ = 0;
    SnapshotPicture picture_;
};

// The single snapshot's copy: the picture of the kind from the stream's last shown frame, taken under the
// frame lock so that it never mixes two frames. Empty when no frame has been shown. GUI thread.
SnapshotCopy captureSnapshot(const CameraStream& stream, SnapshotKind kind);

} // namespace varda
