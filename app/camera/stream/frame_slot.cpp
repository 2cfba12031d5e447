// FrameSlot: the triple buffer that carries rotated frames from the acquisition thread to the paint.
#include "camera/stream/frame_slot.h"

#include <pixmill.h>
#include <utility>

namespace varda {

void FrameSlot::Frame::prepare(std::uint32_t frameWidth, std::uint32_t frameHeight,
                               std::uint32_t frameBytesPerPixel) {
    const std::size_t bytes = static_cast<std::size_t>(frameWidth) * frameHeight * frameBytesPerPixel;
    const bool grown = bytes > pixels.size();
    if (grown)
        pixels.resize(bytes);
    if (!grown && frameWidth == width && frameHeight == height && frameBytesPerPixel == bytesPerPixel)
        return;
    width = frameWidth;
    height = frameHeight;
    bytesPerPixel = frameBytesPerPixel;
    // The rotation writes rows without padding; the image reads them with that stride.
    image = QImage(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                   static_cast<qsizetype>(width) * bytesPerPixel,
                   bytesPerPixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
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

void FrameSlot::reserve(std::size_t bytes) {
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
