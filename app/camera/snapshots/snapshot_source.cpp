// What a snapshot takes from the last shown frame.
#include "camera/snapshots/snapshot_source.h"

#include "camera/stream/camera_stream.h"
#include "camera/stream/pixel_format_table.h"

#include <cstring>
#include <mutex>

namespace varda {
namespace {

bool samplesAreUnpacked(std::uint32_t pixelFormat) {
    const FrameConversion conversion = frameConversion(pixelFormat);
    return conversion == FrameConversion::MonoPacked || conversion == FrameConversion::BayerPacked;
}

std::uint32_t bytesPerSample(std::uint32_t pixelFormat) {
    // Formats shown as raw grey bytes give one byte per pixel whatever their code says.
    if (frameConversion(pixelFormat) == FrameConversion::None)
        return 1;
    return bitsPerPixel(pixelFormat) > 8 ? 2 : 1;
}

} // namespace

ShownFrame shownFrameOf(const CameraStream& stream) {
    return ShownFrame{stream.imageWidth(),     stream.imageHeight(),  stream.pixelFormat(),
                      stream.lastShownFrame(), stream.lastRawFrame(), stream.workingBuffers().unpack()};
}

SnapshotPicture displayedPicture(const ShownFrame& frame) {
    return SnapshotPicture{frame.width, frame.height, displayBytesPerPixel(frame.pixelFormat), frame.shown};
}

SnapshotPicture tiffSamplesOf(const ShownFrame& frame) {
    const std::uint8_t* samples = samplesAreUnpacked(frame.pixelFormat) ? frame.unpack : frame.raw;
    return SnapshotPicture{frame.width, frame.height, bytesPerSample(frame.pixelFormat), samples};
}

SnapshotPicture snapshotPictureOf(const ShownFrame& frame, SnapshotKind kind) {
    return kind == SnapshotKind::TiffSamples ? tiffSamplesOf(frame) : displayedPicture(frame);
}

std::size_t snapshotPictureBytes(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                 SnapshotKind kind) {
    const std::uint32_t bytes =
        kind == SnapshotKind::TiffSamples ? bytesPerSample(pixelFormat) : displayBytesPerPixel(pixelFormat);
    return static_cast<std::size_t>(width) * height * bytes;
}

SnapshotCopy::SnapshotCopy(std::size_t capacity)
    : memory_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity) {}

bool SnapshotCopy::assign(const SnapshotPicture& picture) {
    if (picture.pixels == nullptr || picture.bytes() > capacity_)
        return false;
    std::memcpy(memory_.get(), picture.pixels, picture.bytes());
    picture_ = picture;
    picture_.pixels = memory_.get();
    return true;
}

SnapshotCopy captureSnapshot(const CameraStream& stream, SnapshotKind kind) {
    // Allocated before the lock is taken, so that the acquisition thread never waits for it: no picture
    // holds more than three bytes for each pixel the working buffers have room for.
    SnapshotCopy copy(stream.workingBuffers().pixels() * 3);
    const wire::RecursiveMutexLock frame(stream.frameLock());
    const ShownFrame shown = shownFrameOf(stream);
    if (shown.valid() && !copy.assign(snapshotPictureOf(shown, kind)))
        copy.clear();
    return copy;
}

} // namespace varda
