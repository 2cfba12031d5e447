// PlaybackReader: the playback window's reader thread: reads the frame asked for, turns it for the screen
// and keeps it for snapshots.
#pragma once

#include "camera/snapshots/snapshot_series.h"
#include "camera/snapshots/snapshot_source.h"
#include "camera/stream/frame_slot.h"
#include "camera/stream/working_buffers.h"
#include "wire/mutex.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <recorder/frame_format.h>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace varda {

// What the reader found in the file.
struct RecordingSummary {
    std::uint64_t frames{0};
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::uint32_t pixelFormatCode{0}; // of the frames read back (packed formats unpacked)
    QString pixelFormat;
    QString codec;
    QString container;
    double nominalFps{0}; // the camera's AcquisitionFrameRate when recorded; 0: unknown
    // From the frames' presentation times (the device timestamps): first to last frame, and the shortest
    // and longest time between two neighbours. 0 with fewer than two frames.
    double duration{0};
    double shortestInterval{0};
    double longestInterval{0};
    // Frames the camera numbered between the first and the last recorded one that the file lacks.
    std::uint64_t missingBlocks{0};

    // Frames per second over the whole recording, from its timestamps; 0 when unknown.
    double rate() const {
        return frames > 1 && duration > 0 ? static_cast<double>(frames - 1) / duration : 0;
    }
};

// What the status line and the statistics say of one frame drawn.
struct PlaybackFrame {
    std::uint64_t index{0};
    std::uint64_t blockId{0};
    std::uint64_t deviceTimestamp{0};
    double seconds{0};   // since the first frame
    double interval{0};  // since the frame before it in the file; 0 for the first
    bool redrawn{false}; // the frame delivered before, drawn again at another angle
};

// Owns its thread (a std::jthread whose stop request wakes it; joined by the destructor).
//
// Threads: the constructor, request(), redraw(), setSeries() and captureSnapshot() run on the GUI thread;
// the callbacks run on the reader thread (the window posts them to its own). The reader thread writes and
// publishes frames(); the GUI thread takes and paints them (FrameSlot's rules). Reading, converting and
// turning allocate nothing per frame: the buffers are made once the file is open.
class PlaybackReader {
public:
    PlaybackReader(std::string path, std::function<void(RecordingSummary)> opened,
                   std::function<void(QString)> failed, std::function<void(PlaybackFrame)> delivered);
    ~PlaybackReader();
    PlaybackReader(const PlaybackReader&) = delete;
    PlaybackReader& operator=(const PlaybackReader&) = delete;

    // Reads frame index and delivers it; the reader works on the latest request, older ones are dropped.
    void request(std::uint64_t index);
    // The angle frames are turned by from now on (0, +-90, +-180, +-270); the frame read last is drawn
    // again at it and delivered as redrawn.
    void redraw(int angle);
    // The turned frames, rows bottom-up.
    FrameSlot& frames() { return frames_; }
    // A copy of the frame read last, as a snapshot of the kind takes it (the recorded pixels, converted
    // for display as a camera window converts them, or its samples for TIFF); empty before the first frame.
    // Waits at most for one frame's conversion, never for the disk.
    SnapshotCopy captureSnapshot(SnapshotKind kind) const;
    // Every frame read from now on is handed to series (null: none), which outlives this reader.
    void setSeries(SnapshotSeries* series);

private:
    void run(std::stop_token stop);
    // Reader thread: keeps the frame's pixels, converts them and hands them to the series.
    void keep(const std::uint8_t* pixels, std::size_t bytes);
    // Reader thread: turns the kept frame into the write frame and publishes it.
    void draw(int angle);

    std::string path_;
    std::function<void(RecordingSummary)> opened_;
    std::function<void(QString)> failed_;
    std::function<void(PlaybackFrame)> delivered_;

    std::mutex requestMutex_; // guards wanted_ and redrawWanted_
    std::condition_variable_any changed_;
    std::optional<std::uint64_t> wanted_;
    bool redrawWanted_{false};
    std::atomic<int> angle_{0}; // written by the GUI thread, read by the reader thread

    // The frame read last. The reader thread writes the pixels behind shown_ only while it holds the lock
    // (and reads them without it); the GUI thread reads them under it. Taken before the series' locks.
    mutable wire::Mutex frameMutex_;
    ShownFrame shown_ KIT_GUARDED_BY(frameMutex_);
    SnapshotSeries* series_ KIT_GUARDED_BY(frameMutex_) = nullptr;
    // Reader thread (made before the first frame): the kept pixels, the conversion and unpack buffers.
    std::vector<std::uint8_t> kept_;
    WorkingBuffers working_;
    recorder::FrameFormat format_{};
    bool converted_{false};

    FrameSlot frames_;
    std::jthread thread_; // last: stopped and joined first
};

} // namespace varda
