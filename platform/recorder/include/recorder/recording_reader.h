// A recording read back frame by frame: sequential play, exact seek and step in both directions.
//
// Thread-bound: one thread at a time (the playback window's reader thread or a test).
#pragma once

#include "recorder/frame_format.h"
#include "recorder/recording_options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recorder {

struct RecordedFrame {
    uint64_t index{0};             // 0 for the first frame of the file
    uint64_t blockId{0};           // the block id the camera gave the frame
    uint64_t deviceTimestamp{0};   // in device ticks
    double seconds{0};             // presentation time since the first frame
    FrameFormat format;            // of data
    std::span<const uint8_t> data; // valid until the next read
};

class ReaderImpl;

class RecordingReader {
public:
    // Opens a recording; throws Error when the file cannot be read. A file cut short (a full disk) opens
    // with the frames it holds.
    explicit RecordingReader(const std::string& path);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    uint64_t frameCount() const;
    // The format of delivered frames: the stored camera format (packed ones unpacked); RGB8 for H.264.
    FrameFormat format() const;
    Codec codec() const;
    std::string containerName() const;
    // A tag of the file (case-insensitive key), empty when absent.
    std::string tag(std::string_view key) const;
    std::vector<std::pair<std::string, std::string>> tags() const;

    // Frame `index`'s block id, device timestamp and presentation time, from the scan at open (nothing is
    // read or decoded; data stays empty); nullopt past the end.
    std::optional<RecordedFrame> frameTags(uint64_t index) const;
    // Frame `index` exactly (sequential reads decode on; others seek); nullptr past the end or on a
    // damaged frame.
    const RecordedFrame* read(uint64_t index);

private:
    std::unique_ptr<ReaderImpl> impl_;
};

} // namespace recorder
