// PlaybackReader: the playback window's reader thread: opens a recording and delivers frames ready to draw.
#pragma once

#include <QImage>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace varda {

// What the reader found in the file.
struct RecordingSummary {
    std::uint64_t frames{0};
    std::uint32_t width{0};
    std::uint32_t height{0};
    QString pixelFormat;
    QString codec;
    QString container;
    double nominalFps{0}; // the camera's AcquisitionFrameRate when recorded; 0: unknown
};

// One frame ready to draw, with what the status line shows.
struct PlaybackFrame {
    std::uint64_t index{0};
    std::uint64_t blockId{0};
    std::uint64_t deviceTimestamp{0};
    double seconds{0};
    QImage image; // Grayscale8 or BGR888
};

// Owns its thread (a std::jthread whose stop request wakes it; joined by the destructor). The callbacks
// run on the reader thread; the window posts them to its own. request() is called on the GUI thread: the
// reader always works on the latest request, older ones are dropped.
class PlaybackReader {
public:
    PlaybackReader(std::string path, std::function<void(RecordingSummary)> opened,
                   std::function<void(QString)> failed, std::function<void(PlaybackFrame)> delivered);
    ~PlaybackReader();
    PlaybackReader(const PlaybackReader&) = delete;
    PlaybackReader& operator=(const PlaybackReader&) = delete;

    void request(std::uint64_t index);

private:
    void run(std::stop_token stop);

    std::string path_;
    std::function<void(RecordingSummary)> opened_;
    std::function<void(QString)> failed_;
    std::function<void(PlaybackFrame)> delivered_;
    std::mutex mutex_; // guards wanted_
    std::condition_variable_any changed_;
    std::optional<std::uint64_t> wanted_;
    std::jthread thread_; // last: stopped and joined first
};

} // namespace varda
