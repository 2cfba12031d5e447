// SnapshotSeries: a camera window's multi-snapshot run and the thread that writes its files.
#pragma once

#include "camera/snapshots/snapshot_disk_space.h"
#include "camera/snapshots/snapshot_source.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace varda {

// The multi-snapshot state a camera window shares with its dialog.
struct MultiSnapState {
    bool active = false;
    std::string targetPath;
    std::int32_t frameCount = 300;
    std::int32_t index = 0; // number of the last frame taken into the run
};

enum class SeriesEnd {
    Completed, // every file of the run has been written
    NoSpace,   // the disk would keep less than two more files
    Failed,    // a file could not be written; the failure text says which
};

// Told what the run does. Called on the writer thread (or on the acquisition thread for a run with a
// frame count of 0 or less); the window forwards the calls to its own thread. Must not call back into
// the series.
class SnapshotSeriesListener {
public:
    virtual ~SnapshotSeriesListener() = default;
    // File number index has been written.
    virtual void seriesSaved(std::int32_t index) = 0;
    // The run ended by itself; failure is the text to show for SeriesEnd::Failed, empty otherwise.
    virtual void seriesEnded(SeriesEnd end, const std::string& failure) = 0;

protected:
    SnapshotSeriesListener() = default;
    SnapshotSeriesListener(const SnapshotSeriesListener&) = default;
    SnapshotSeriesListener& operator=(const SnapshotSeriesListener&) = default;
};

// The acquisition thread hands each frame it converts for display to step(), which copies the picture
// into one of kSlots preallocated slots and returns; the writer thread (owned here, started by the
// constructor, stopped by the destructor after it has written what it holds) writes the slots in order.
// When every slot is still waiting for the disk the frame is dropped and counted, so a slow disk never
// holds up the video; the numbers of the files stay consecutive. step() allocates nothing.
//
// Threads: apply() and state() on the GUI thread, step() and deactivate() on the acquisition thread,
// droppedFrames() and savedIndex() anywhere.
class SnapshotSeries {
public:
    static constexpr std::size_t kSlots = 4;

    SnapshotSeries(const FreeSpace& space, SnapshotSeriesListener& listener);
    // Writes the frames already taken, then stops the writer.
    ~SnapshotSeries();
    // For a window that closes: returns at once; series tells its listener nothing more, writes the frames
    // already taken on a thread of ProgramThreads, logs a failure and goes. Its FreeSpace must live until
    // ProgramThreads are joined.
    static void finishLater(std::unique_ptr<SnapshotSeries> series);
    SnapshotSeries(const SnapshotSeries&) = delete;
    SnapshotSeries& operator=(const SnapshotSeries&) = delete;

    MultiSnapState state() const;
    // The dialog's "start" (active) or "stop" (not active): the run's state becomes the given one with
    // index 0. Starting sets aside room for frames of up to width x height in pixelFormat; frames taken
    // before are still written.
    void apply(const MultiSnapState& state, std::uint32_t width, std::uint32_t height,
               std::uint32_t pixelFormat);
    // Stopping the acquisition ends the run; the index stays.
    void deactivate();
    // Under the window's frame lock, once for every frame converted for display.
    void step(const ShownFrame& frame);

    // Frames of the run that found no free slot, since the last start.
    std::uint64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }
    // Number of the last file written, since the last start.
    std::int32_t savedIndex() const { return saved_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        SnapshotCopy copy;
        std::string path; // the numbered file name; reserved at start so that step() does not allocate
        std::uint64_t run = 0;
        std::int32_t number = 0;
        bool last = false; // the run's final frame
    };

    // Thread body: owner is this series (writer_); it ends when stop is requested and nothing is queued.
    void writeLoop(const std::stop_token& stop);
    void write(Slot& slot);
    // Gives the slot the room the current run needs; the caller owns the slot.
    void fitSlot(Slot& slot);
    // Ends the run slot belongs to (if it is still the current one) and drops its queued frames.
    void endRun(const Slot& slot, SeriesEnd end, const std::string& failure);
    // Tell the listener; once the series has been handed off, a failure is logged instead.
    void saved(std::int32_t index);
    void ended(SeriesEnd end, const std::string& failure);

    const FreeSpace& space_;

    std::mutex listenerMutex_;         // guards listener_ and the calls to it
    SnapshotSeriesListener* listener_; // null once handed off by finishLater()

    mutable std::mutex stateMutex_; // guards state_, run_ and kind_
    MultiSnapState state_;
    std::uint64_t run_ = 0; // counts starts, so that the writer knows frames of a run that ended
    SnapshotKind kind_ = SnapshotKind::Image;

    std::mutex
        queueMutex_; // guards slots_ (the slots not owned by the writer), free_, ready_ and their counts
    std::condition_variable_any queued_;
    std::array<Slot, kSlots> slots_;
    std::array<std::size_t, kSlots> free_{}; // stack of free slot indices
    std::size_t freeCount_ = 0;
    std::array<std::size_t, kSlots> ready_{}; // ring of filled slot indices, oldest first
    std::size_t readyHead_ = 0;
    std::size_t readyCount_ = 0;
    std::size_t slotBytes_ = 0; // picture bytes the current run needs
    std::size_t pathBytes_ = 0; // length of the current run's target path

    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::int32_t> saved_{0};

    std::jthread writer_; // declared last: stopped and joined before anything it uses goes away
};

} // namespace varda
