// FrameSlot: the triple buffer that carries rotated frames from the acquisition thread to the paint.
#include "camera/stream/frame_slot.h"

#include <bit>
#include <cstring>
#include <pixmill.h>
#include <utility>

namespace varda {

namespace {

constexpr std::size_t kShownBytesPerColourPixel = 4; // RGB32

} // namespace

std::size_t FrameSlot::pictureBytes(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel) {
    return static_cast<std::size_t>(width) * height * (bytesPerPixel == 1 ? 1 : kShownBytesPerColourPixel);
}

void FrameSlot::Frame::prepare(std::uint32_t frameWidth, std::uint32_t frameHeight,
                               std::uint32_t frameBytesPerPixel) {
    const std::size_t bytes = pictureBytes(frameWidth, frameHeight, frameBytesPerPixel);
    const bool grown = bytes > pixels.size();
    if (grown)
        pixels.resize(bytes);
    if (!grown && frameWidth == width && frameHeight == height && frameBytesPerPixel == bytesPerPixel)
        return;
    width = frameWidth;
    height = frameHeight;
    bytesPerPixel = frameBytesPerPixel;
    // Rows without padding, as the rotation writes them (and the widening keeps them).
    image = bytesPerPixel == 1
                ? QImage(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                         static_cast<qsizetype>(width), QImage::Format_Grayscale8)
                : QImage(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                         static_cast<qsizetype>(width * kShownBytesPerColourPixel), QImage::Format_RGB32);
    greyMarks = 0;
}

void FrameSlot::Frame::rotateFrom(std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                                  const std::uint8_t* source, std::uint32_t pictureBytesPerPixel, int turn) {
    const bool quarterTurn = turn == 90 || turn == 270 || turn == -90 || turn == -270;
    prepare(quarterTurn ? pictureHeight : pictureWidth, quarterTurn ? pictureWidth : pictureHeight,
            pictureBytesPerPixel);
    angle = turn;
    RotateRecord record{};
    record.width = pictureWidth;
    record.height = pictureHeight;
    record.bytesPerPixel = pictureBytesPerPixel;
    record.angle = static_cast<std::int16_t>(turn);
    record.data = source;
    RotateImage(&record, data(), nullptr);
    widenBgr();
}

void FrameSlot::Frame::widenBgr() {
    static_assert(std::endian::native == std::endian::little, "RGB32 is 0xffRRGGBB: bytes B, G, R, 255");
    if (bytesPerPixel != 3)
        return;
    // From the last pixel back: pixel i is read from bytes 3i to 3i + 3 and written to 4i to 4i + 3,
    // and every pixel written before it (j > i) starts at 4j > 3i + 3, so nothing is read after it was
    // overwritten. The fourth byte read is the next pixel's (or, for the last, room the frame has).
    std::uint8_t* const bytes = pixels.data();
    for (std::size_t i = static_cast<std::size_t>(width) * height; i-- > 0;) {
        std::uint32_t bgr = 0;
        std::memcpy(&bgr, bytes + 3 * i, sizeof bgr);
        bgr |= 0xFF000000u;
        std::memcpy(bytes + 4 * i, &bgr, sizeof bgr);
    }
}

void FrameSlot::Frame::markGreyExtremes(bool top, bool bottom) {
    const auto marks = static_cast<std::uint8_t>((top ? 1 : 0) | (bottom ? 2 : 0));
    if (bytesPerPixel != 1 || marks == greyMarks || image.isNull())
        return;
    greyMarks = marks;
    if (marks == 0) {
        image = QImage(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                       static_cast<qsizetype>(width), QImage::Format_Grayscale8);
        return;
    }
    image = QImage(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                   static_cast<qsizetype>(width), QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int v = 0; v < 256; ++v)
        table[v] = qRgb(v, v, v);
    if (top)
        table[255] = qRgb(255, 0, 0);
    if (bottom)
        table[0] = qRgb(0, 0, 255);
    image.setColorTable(table);
}

void FrameSlot::reserve(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel) {
    const std::size_t bytes = pictureBytes(width, height, bytesPerPixel);
    for (Frame& frame : frames_) {
        if (frame.pixels.size() < bytes) {
            frame.pixels.resize(bytes);
            frame.image = QImage(); // wrapped anew over the new memory by the next prepare
            frame.width = frame.height = frame.bytesPerPixel = 0;
        }
    }
}

void FrameSlot::publish() {
    write_->published = std::chrono::steady_clock::now();
    const wire::MutexLock lock(mutex_);
    std::swap(write_, ready_);
    readyFresh_ = true;
}

const FrameSlot::Frame* FrameSlot::takeReady() {
    const wire::MutexLock lock(mutex_);
    if (!readyFresh_)
        return nullptr;
    std::swap(ready_, display_);
    readyFresh_ = false;
    hasDisplay_ = true;
    return display_;
}

void FrameSlot::clear() {
    const wire::MutexLock lock(mutex_);
    readyFresh_ = false;
    hasDisplay_ = false;
}

} // namespace varda
