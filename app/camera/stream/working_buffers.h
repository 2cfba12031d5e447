// WorkingBuffers: a camera window's conversion and unpack buffers for one image geometry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace varda {

// The display pipeline rotates into buffers of its own. Made by the stream setup on the GUI thread while no
// acquisition thread runs and used by the thread afterwards; never resized while a thread runs. Memory is
// left uninitialised: every frame overwrites what it uses.
class WorkingBuffers {
public:
    // Room for frames of up to width x height pixels of pixelFormat. Throws std::bad_alloc.
    void allocate(std::uint32_t width, std::uint32_t height, bool withConversion);
    void release();

    // Whether a frame of width x height fits into these buffers.
    bool fits(std::uint32_t width, std::uint32_t height) const {
        return static_cast<std::size_t>(width) * height <= pixels_;
    }

    std::uint8_t* conversion() const { return conversion_.get(); } // width x height x 6, or null
    // With the conversion buffer: a frame demosaiced to half size, pixels() / 4 x 3 bytes.
    std::uint8_t* halfSize() const { return halfSize_.get(); }
    std::uint8_t* unpack() const { return unpack_.get(); } // width x height x 6
    std::size_t pixels() const { return pixels_; }

private:
    std::unique_ptr<std::uint8_t[]> conversion_;
    std::unique_ptr<std::uint8_t[]> halfSize_;
    std::unique_ptr<std::uint8_t[]> unpack_;
    std::size_t pixels_ = 0;
};

} // namespace varda
