// SnapshotSeries: the multi-snapshot step and its writer thread.
//
// A slot belongs to exactly one party at a time: while its index is on the free stack, to whoever pops
// it (the acquisition thread in step(), the GUI thread in apply()); while it is on the ready ring, to
// the writer, which pops it, writes it and pushes it back onto the free stack. The queue lock guards
// only the stack and the ring, so nobody copies or writes pixels while holding it.
#include "camera/snapshots/snapshot_series.h"

#include "camera/snapshots/snapshot_bmp_writer.h"
#include "camera/snapshots/snapshot_path.h"
#include "camera/snapshots/snapshot_writer.h"
#include "ui/program_threads.h"

#include <QtGlobal>
#include <vector>

namespace varda {

SnapshotSeries::SnapshotSeries(const FreeSpace& space, SnapshotSeriesListener& listener)
    : space_(space), listener_(&listener) {
    for (std::size_t i = 0; i < kSlots; ++i)
        free_[i] = i;
    freeCount_ = kSlots;
    writer_ = std::jthread([this](const std::stop_token& stop) { writeLoop(stop); });
}

SnapshotSeries::~SnapshotSeries() {
    writer_.request_stop();
}

void SnapshotSeries::finishLater(std::unique_ptr<SnapshotSeries> series) {
    if (!series)
        return;
    {
        const std::lock_guard lock(series->listenerMutex_);
        series->listener_ = nullptr;
    }
    // The destructor, on that thread, writes what is queued and joins the writer.
    ProgramThreads::instance().run("series-finish", [owned = std::shared_ptr<SnapshotSeries>(
                                                         std::move(series))]() mutable { owned.reset(); });
}

void SnapshotSeries::saved(std::int32_t index) {
    const std::lock_guard lock(listenerMutex_);
    if (listener_ != nullptr)
        listener_->seriesSaved(index);
}

void SnapshotSeries::ended(SeriesEnd end, const std::string& failure) {
    const std::lock_guard lock(listenerMutex_);
    if (listener_ != nullptr) {
        listener_->seriesEnded(end, failure);
        return;
    }
    // The window has gone: nobody to show it to.
    if (end == SeriesEnd::Failed)
        qWarning("multi snapshot: %s", failure.c_str());
    else if (end == SeriesEnd::NoSpace)
        qWarning("multi snapshot: the disk is nearly full; the series' last frames were not written");
}

MultiSnapState SnapshotSeries::state() const {
    const std::lock_guard lock(stateMutex_);
    return state_;
}

void SnapshotSeries::apply(const MultiSnapState& state, std::uint32_t width, std::uint32_t height,
                           std::uint32_t pixelFormat) {
    const SnapshotKind kind = snapshotKindOf(state.targetPath);
    if (state.active) {
        // Room first, then the run: step() takes no frame before the state says active.
        std::vector<std::size_t> owned;
        {
            const std::lock_guard lock(queueMutex_);
            slotBytes_ = snapshotPictureBytes(width, height, pixelFormat, kind);
            pathBytes_ = state.targetPath.size();
            owned.assign(free_.begin(), free_.begin() + static_cast<std::ptrdiff_t>(freeCount_));
            freeCount_ = 0;
        }
        for (const std::size_t index : owned)
            fitSlot(slots_[index]);
        const std::lock_guard lock(queueMutex_);
        for (const std::size_t index : owned)
            free_[freeCount_++] = index;
    }
    dropped_.store(0, std::memory_order_relaxed);
    saved_.store(0, std::memory_order_relaxed);
    const std::lock_guard lock(stateMutex_);
    state_ = state;
    state_.index = 0;
    kind_ = kind;
    if (state.active)
        ++run_;
}

void SnapshotSeries::deactivate() {
    const std::lock_guard lock(stateMutex_);
    state_.active = false;
}

void SnapshotSeries::fitSlot(Slot& slot) {
    std::size_t bytes = 0;
    std::size_t pathBytes = 0;
    {
        const std::lock_guard lock(queueMutex_);
        bytes = slotBytes_;
        pathBytes = pathBytes_;
    }
    if (slot.copy.capacity() < bytes)
        slot.copy = SnapshotCopy(bytes);
    slot.path.reserve(pathBytes);
}

void SnapshotSeries::step(const ShownFrame& frame) {
    SnapshotKind kind = SnapshotKind::Image;
    bool endsNow = false;
    {
        const std::lock_guard lock(stateMutex_);
        if (!state_.active)
            return;
        // Only a frame count of 0 or less gets here with nothing left to take: a run otherwise ends
        // with its last frame.
        endsNow = state_.index >= state_.frameCount;
        if (endsNow)
            state_.active = false;
        kind = kind_;
    }
    if (endsNow) {
        ended(SeriesEnd::Completed, {});
        return;
    }
    const SnapshotPicture picture = snapshotPictureOf(frame, kind);

    std::size_t index = kSlots;
    {
        const std::lock_guard lock(queueMutex_);
        if (freeCount_ > 0)
            index = free_[--freeCount_];
    }
    const auto giveBack = [this, index] {
        const std::lock_guard lock(queueMutex_);
        free_[freeCount_++] = index;
    };
    if (index == kSlots) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Slot& slot = slots_[index];
    if (!frame.valid() || !slot.copy.assign(picture)) {
        giveBack();
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    {
        const std::lock_guard lock(stateMutex_);
        if (!state_.active || kind_ != kind) {
            giveBack();
            return;
        }
        slot.number = ++state_.index;
        slot.last = slot.number >= state_.frameCount;
        if (slot.last)
            state_.active = false;
        slot.path.assign(state_.targetPath); // within the capacity reserved at the start
        slot.run = run_;
    }
    {
        const std::lock_guard lock(queueMutex_);
        ready_[(readyHead_ + readyCount_++) % kSlots] = index;
    }
    queued_.notify_one();
}

void SnapshotSeries::writeLoop(const std::stop_token& stop) {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(queueMutex_);
            // Returns at a stop request too; what is queued then is still written.
            if (!queued_.wait(lock, stop, [this] { return readyCount_ > 0; }))
                return;
            index = ready_[readyHead_];
            readyHead_ = (readyHead_ + 1) % kSlots;
            --readyCount_;
        }
        Slot& slot = slots_[index];
        write(slot);
        slot.copy.clear();
        fitSlot(slot);
        const std::lock_guard lock(queueMutex_);
        free_[freeCount_++] = index;
    }
}

void SnapshotSeries::write(Slot& slot) {
    const std::string path = numberedSnapshotPath(slot.path, slot.number);
    const SnapshotPicture& picture = slot.copy.picture();
    const std::uint64_t fileBytes = snapshotKindOf(path) == SnapshotKind::TiffSamples
                                        ? picture.bytes() + 4096 // tags and directory
                                        : bmpFileBytes(picture); // no encoder of ours writes more
    if (!roomForSnapshot(space_, path, fileBytes)) {
        endRun(slot, SeriesEnd::NoSpace, {});
        return;
    }
    if (const auto failure = SaveSnapshot(path, picture)) {
        endRun(slot, SeriesEnd::Failed, *failure);
        return;
    }
    {
        const std::lock_guard lock(stateMutex_);
        if (slot.run != run_)
            return; // a later start began a new count
    }
    saved_.store(slot.number, std::memory_order_relaxed);
    saved(slot.number);
    if (slot.last)
        ended(SeriesEnd::Completed, {});
}

void SnapshotSeries::endRun(const Slot& slot, SeriesEnd end, const std::string& failure) {
    {
        const std::lock_guard lock(stateMutex_);
        if (slot.run == run_ && state_.index >= slot.number) {
            state_.active = false;
            state_.index = slot.number - 1;
        }
    }
    {
        // The frames after it would leave a gap in the numbers.
        const std::lock_guard lock(queueMutex_);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < readyCount_; ++i) {
            const std::size_t index = ready_[(readyHead_ + i) % kSlots];
            if (slots_[index].run == slot.run)
                free_[freeCount_++] = index;
            else
                ready_[(readyHead_ + kept++) % kSlots] = index;
        }
        readyCount_ = kept;
    }
    ended(end, failure);
}

} // namespace varda
