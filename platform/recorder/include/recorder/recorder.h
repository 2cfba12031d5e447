// A recording in progress: the acquisition thread hands frames in, a writer thread puts them on disk.
//
// Threads: start() and stop() run on the owner's thread. offer() runs on the acquisition thread; it copies
// the frame into a free slot of a ring preallocated at start and returns, never allocating and never
// waiting for the disk. The writer thread (owned by the Recorder, stopped and joined by stop() or the
// destructor) takes filled slots in order, unpacks or encodes them and writes them out. progress() may be
// called from any thread.
//
// When the ring has no free slot, the frame is dropped and counted. When the sink fails (a full disk),
// the recording ends: the frames still in the ring and every later offer count as dropped.
#pragma once

#include "recorder/recording_options.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace recorder {

enum class StopReason {
    Running,
    Stopped, // stop() was called
    FrameLimit,
    TimeLimit,
    ByteLimit,
    WriteFailed, // the sink failed; error tells why
};

struct RecordingProgress {
    StopReason state{StopReason::Running};
    uint64_t framesWritten{0};
    uint64_t framesDropped{0};
    uint64_t bytesWritten{0}; // bytes of frames handed to the file
    double seconds{0};        // since the first frame was accepted
    bool finished{false};     // the writer has finished the file (or given up on it)
    std::string error;        // WriteFailed: what the sink said
};

class RecorderImpl;

class Recorder {
public:
    // Opens the file, writes its header and starts the writer; throws Error with a user's text.
    explicit Recorder(RecordingOptions options);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Acquisition thread. Copies one frame (cameraFrameBytes of the format; a shorter one is dropped) with
    // its block id and device timestamp. True when the frame is in the ring; false when it was dropped
    // (counted) or the recording no longer takes frames (a limit, stop, a failed sink).
    bool offer(std::span<const uint8_t> payload, uint64_t blockId, uint64_t deviceTimestamp);
    // Whether offer() still takes frames.
    bool accepting() const;

    // Stops taking frames; the writer goes on writing what the ring holds and finishes the file. Never
    // waits (a window calls it, then watches progress().finished).
    void requestStop();
    // requestStop(), then waits for the writer to finish the file and joins it.
    RecordingProgress stop();
    RecordingProgress progress() const;
    // The container and codec the file was written with.
    Container container() const;
    const RecordingOptions& options() const;

private:
    std::unique_ptr<RecorderImpl> impl_;
};

} // namespace recorder
