// Test helpers: checkable frames, a scratch folder, sinks that are slow or fill up, and an independent
// look at a file through libavformat alone.
#pragma once

#include <atomic>
#include <camsim/test_pattern.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <recorder/recorder.h>
#include <string>
#include <vector>

namespace recorder::test {

// The simulator's frame `blockId` of a format and size.
std::vector<uint8_t> patternFrame(uint32_t pixelFormat, uint32_t width, uint32_t height, uint64_t blockId);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file sink that waits `delay` on every write (a disk that cannot keep up).
std::unique_ptr<Sink> slowSink(const std::string& path, std::chrono::milliseconds delay);
// A file sink that takes `capacity` bytes and then fails as a full disk does.
std::unique_ptr<Sink> fullDiskSink(const std::string& path, uint64_t capacity);

// What libavformat alone says about a file's video stream.
struct Probe {
    std::string container;   // the demuxer's name
    std::string pixelFormat; // FFmpeg's name
    int width{0};
    int height{0};
    uint64_t packets{0};
    bool increasingPts{true};
    std::vector<uint8_t> firstPacket;
    std::vector<uint8_t> lastPacket;
    std::vector<std::pair<std::string, std::string>> tags;
};
Probe probe(const std::string& path);

} // namespace recorder::test
