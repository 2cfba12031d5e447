// Puts frames into a Matroska or NUT file through libavformat, raw or through an encoder.
//
// Made on the owner's thread (it writes the header, so that a bad path or codec fails at once); after
// that used by the recorder's writer thread only.
#pragma once

#include "av/av_ptr.h"
#include "recorder/recording_options.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace recorder::detail {

// The per-frame tags a recording carries beside each frame's pixels.
struct FrameTags {
    uint64_t blockId{0};
    uint64_t deviceTimestamp{0};
};

// The key names of file and frame tags, shared by the writer and the reader.
inline constexpr const char* kTagPixelFormat = "pixel_format";
inline constexpr const char* kTagCameraPixelFormat = "camera_pixel_format";
inline constexpr const char* kTagSignificantBits = "significant_bits";
inline constexpr const char* kTagTimestampFrequency = "timestamp_frequency";
// Each frame carries its tags as block-additional side data of this id: block id and device timestamp,
// 64 bits each, big-endian.
inline constexpr uint64_t kFrameTagsId = 1;

class ContainerWriter {
public:
    // Throws Error with a user's text.
    ContainerWriter(const RecordingOptions& options, std::unique_ptr<Sink> sink, Container container);
    ~ContainerWriter();
    ContainerWriter(const ContainerWriter&) = delete;
    ContainerWriter& operator=(const ContainerWriter&) = delete;

    // One camera frame (cameraFrameBytes of the format). False once the file can take no more.
    bool write(std::span<const uint8_t> payload, const FrameTags& tags);
    // Drains the encoder, writes the index and trailer; false when that failed.
    bool finish();
    // Bytes handed to the sink so far.
    uint64_t bytesWritten() const { return bytes_; }
    const std::string& error() const { return error_; }

private:
    static int writePacket(void* opaque, uint8_t* data, int size);
    static int64_t seekPacket(void* opaque, int64_t offset, int whence);
    void openEncoder(const RecordingOptions& options);
    int64_t nextPts(uint64_t deviceTimestamp);
    bool writePacketWithTags(AVPacket* packet, const FrameTags& tags);
    bool drainEncoder();
    bool fail(const std::string& what, int code);

    FrameFormat format_;
    uint32_t storedFormat_;
    uint64_t ticksPerSecond_;
    Container container_;
    std::unique_ptr<Sink> sink_;
    AVIOContext* io_{nullptr};
    AVFormatContext* format_context_{nullptr};
    AVStream* stream_{nullptr};
    av::CodecContext encoder_;
    av::Frame input_;
    av::Scaler scaler_;
    bool reinterpret_{false}; // the encoder reads the stored bytes as they are (Bayer as grey)
    av::Packet packet_;
    std::vector<uint8_t> unpacked_; // stored pixels of a packed camera format
    AVPixelFormat rawFormat_{AV_PIX_FMT_NONE};
    // Tags of frames inside the encoder, by presentation time (encoders here keep frames in order).
    struct Pending {
        int64_t pts;
        FrameTags tags;
    };
    std::array<Pending, 64> pending_{};
    size_t pendingHead_{0};
    size_t pendingCount_{0};
    bool first_{true};
    uint64_t origin_{0};
    int64_t lastPts_{-1};
    uint64_t bytes_{0};
    bool failed_{false};
    std::string error_;
};

} // namespace recorder::detail
