// FrameSlot: the triple buffer that carries rotated frames from the acquisition thread to the paint.
#pragma once

#include "wire/mutex.h"

#include <QImage>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varda {

// Three frames: the writer's, the ready one and the one on screen. The acquisition thread fills the
// write frame and publishes it by swapping it with the ready frame under the mutex; the GUI thread
// takes the ready frame for display by swapping it with the display frame. No frame is copied and,
// once the frames have room for the stream's geometry, nothing is allocated. A frame published while
// the previous one was not yet taken replaces it.
//
// Threads: write() and publish() belong to one writer thread at a time (the acquisition thread, or the
// GUI thread while no acquisition runs); takeReady(), displayed() and clear() to the GUI thread;
// reserve() only while no writer runs.
class FrameSlot {
public:
    struct Frame {
        // Makes the frame hold width x height pixels drawn from bytesPerPixel bytes each (1 grey, 3
        // BGR8), rows bottom-up as the rotation writes them. A grey picture is shown as it is; a BGR8
        // one is written as BGR8 from the start of the pixels, then widened in place to the RGB32 the
        // image shows (widenBgr), the format Qt scales without converting every pixel it draws.
        // Allocates only when the frame has too little room, and wraps the image anew only when the
        // geometry changes.
        void prepare(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel);
        std::uint8_t* data() { return pixels.data(); }
        // Prepares the frame for a picture of width x height (before rotation) and rotates source into
        // it by angle (0, +-90, +-180, +-270), rows bottom-up, then widens a BGR8 picture to RGB32. The
        // picture is tightly packed, top-down.
        void rotateFrom(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                        std::uint32_t bytesPerPixel, int angle);
        // The BGR8 pixels written from the start of a 3-byte frame become its RGB32 pixels (rotateFrom
        // ends with this).
        void widenBgr();
        // A grey frame whose values are the camera's own (Mono8) shows 255 red and, with bottom, 0 blue:
        // the image then reads the pixels through a colour table. Changes the image only when the marks
        // change.
        void markGreyExtremes(bool top, bool bottom);

        std::vector<std::uint8_t> pixels;
        QImage image; // over pixels: the rotated frame, first stored row at the bottom of the picture
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t bytesPerPixel = 0;
        int angle = 0;              // the rotation the frame was drawn with
        bool halfSize = false;      // drawn from the frame demosaiced to half its width and height
        std::uint8_t greyMarks = 0; // 1: 255 shown red, 2: 0 shown blue (grey frames only)
        std::chrono::steady_clock::time_point published;
    };

    // Bytes a frame needs for width x height pixels drawn from bytesPerPixel bytes each.
    static std::size_t pictureBytes(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel);
    // Gives every frame room for width x height pixels drawn from bytesPerPixel bytes each.
    void reserve(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel);
    Frame& write() { return *write_; }
    void publish();
    // The newest published frame becomes the display frame; null when nothing new was published.
    const Frame* takeReady();
    // The frame on screen, or null.
    const Frame* displayed() const { return hasDisplay_ ? display_ : nullptr; }
    // Forgets the frames published so far; the display shows nothing until the next one.
    void clear();

private:
    std::array<Frame, 3> frames_;
    Frame* write_ = &frames_[0]; // the writer's
    mutable wire::Mutex mutex_;  // guards ready_, readyFresh_ and the swaps that touch ready_
    Frame* ready_ KIT_GUARDED_BY(mutex_) = &frames_[1];
    Frame* display_ = &frames_[2];                   // the GUI thread's
    bool readyFresh_ KIT_GUARDED_BY(mutex_) = false; // ready_ holds a frame not yet taken
    bool hasDisplay_ = false;                        // GUI thread: display_ holds a frame
};

} // namespace varda
