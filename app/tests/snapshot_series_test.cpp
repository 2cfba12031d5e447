// The multi-snapshot series: numbered files from consecutive frames, the end of a run (count reached,
// disk nearly full, failed save, stop), and frames dropped rather than waited for when the disk is slow.
#include "camera/snapshots/snapshot_bmp_writer.h"
#include "camera/snapshots/snapshot_series.h"
#include "support/fake_free_space.h"
#include "support/shown_frame_maker.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <pixmill.h>
#include <vector>

namespace varda {
namespace {

using namespace std::chrono_literals;
using testing::FakeFreeSpace;
using testing::ShownFrameMaker;

class RecordingListener final : public SnapshotSeriesListener {
public:
    void seriesSaved(std::int32_t index) override {
        const std::lock_guard lock(mutex_);
        saved.push_back(index);
        changed_.notify_all();
    }
    void seriesEnded(SeriesEnd end, const std::string& failure) override {
        const std::lock_guard lock(mutex_);
        ends.push_back(end);
        failures.push_back(failure);
        changed_.notify_all();
    }
    bool waitEnded() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return !ends.empty(); });
    }
    bool waitSaved(std::size_t files) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return saved.size() >= files; });
    }
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    std::vector<std::int32_t> saved;
    std::vector<SeriesEnd> ends;
    std::vector<std::string> failures;

private:
    std::mutex mutex_; // guards the records
    std::condition_variable changed_;
};

class SnapshotSeriesTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kWidth = 7;
    static constexpr std::uint32_t kHeight = 5;

    MultiSnapState run(const std::string& name, std::int32_t count) const {
        return MultiSnapState{true, dir_.filePath(QString::fromStdString(name)).toStdString(), count, 0};
    }
    void start(const MultiSnapState& state) { series_.apply(state, kWidth, kHeight, kPixmillMono8); }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }
    // Feeds frames as the acquisition thread does, one after the other.
    void feed(int frames) {
        for (int i = 0; i < frames; ++i)
            series_.step(frame_.frame());
    }

    QTemporaryDir dir_;
    FakeFreeSpace space_;
    RecordingListener listener_;
    const ShownFrameMaker frame_{kPixmillMono8, kWidth, kHeight};
    SnapshotSeries series_{space_, listener_};
};

TEST_F(SnapshotSeriesTest, ARunOfThreeWritesThreeNumberedFilesAndEnds) {
    start(run("run.bmp", 3));
    feed(5);
    ASSERT_TRUE(listener_.waitEnded());
    EXPECT_EQ(files(), (QStringList{"run-00001.bmp", "run-00002.bmp", "run-00003.bmp"}));
    const auto lock = listener_.lock();
    EXPECT_EQ(listener_.saved, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(listener_.ends, std::vector<SeriesEnd>{SeriesEnd::Completed});
    const MultiSnapState state = series_.state();
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.index, 3);
    EXPECT_EQ(series_.savedIndex(), 3);
    EXPECT_EQ(series_.droppedFrames(), 0u);
}

TEST_F(SnapshotSeriesTest, APathWithoutExtensionGetsNumberedBitmaps) {
    start(run("plain", 2));
    feed(2);
    ASSERT_TRUE(listener_.waitEnded());
    EXPECT_EQ(files(), (QStringList{"plain-00001.bmp", "plain-00002.bmp"}));
}

TEST_F(SnapshotSeriesTest, ACountOfZeroEndsAtTheFirstFrameWithoutAFile) {
    start(run("none.bmp", 0));
    feed(1);
    ASSERT_TRUE(listener_.waitEnded());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(series_.state().active);
}

TEST_F(SnapshotSeriesTest, EndsWhileTheDiskStillHoldsTwoMoreFiles) {
    const std::uint64_t fileBytes = bmpFileBytes(SnapshotPicture{kWidth, kHeight, 1, nullptr});
    // Two files fit with room to spare; then only two more would fit.
    space_.scarceAfter(2, 3 * fileBytes - 1);
    start(run("disk.bmp", 10));
    feed(2);
    ASSERT_TRUE(listener_.waitSaved(2));
    feed(1);
    ASSERT_TRUE(listener_.waitEnded());
    EXPECT_EQ(files(), (QStringList{"disk-00001.bmp", "disk-00002.bmp"}));
    const auto lock = listener_.lock();
    EXPECT_EQ(listener_.ends, std::vector<SeriesEnd>{SeriesEnd::NoSpace});
    const MultiSnapState state = series_.state();
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.index, 2);
    feed(1);
    EXPECT_EQ(series_.state().index, 2) << "an ended run takes no more frames";
}

TEST_F(SnapshotSeriesTest, RoomForExactlyThreeFilesIsEnough) {
    const std::uint64_t fileBytes = bmpFileBytes(SnapshotPicture{kWidth, kHeight, 1, nullptr});
    space_.scarceAfter(0, 3 * fileBytes);
    start(run("edge.bmp", 1));
    feed(1);
    ASSERT_TRUE(listener_.waitEnded());
    EXPECT_EQ(files(), QStringList{"edge-00001.bmp"});
}

TEST_F(SnapshotSeriesTest, AFailedSaveEndsTheRunAndSaysWhich) {
    start(run("no/such/folder/run.jpg", 5));
    feed(1);
    ASSERT_TRUE(listener_.waitEnded());
    const auto lock = listener_.lock();
    ASSERT_EQ(listener_.ends, std::vector<SeriesEnd>{SeriesEnd::Failed});
    EXPECT_NE(listener_.failures[0].find("run-00001.jpg"), std::string::npos) << listener_.failures[0];
    EXPECT_FALSE(series_.state().active);
    EXPECT_EQ(series_.state().index, 0);
}

TEST_F(SnapshotSeriesTest, ASlowDiskDropsFramesInsteadOfHoldingTheVideo) {
    space_.hold(true);
    start(run("slow.bmp", 100));
    feed(1);
    ASSERT_TRUE(space_.waitAsked(1)); // the writer holds slot 1 and waits for the disk
    feed(9);                          // returns at once: three more slots fill, six frames find none
    EXPECT_EQ(series_.droppedFrames(), 6u);
    EXPECT_EQ(series_.state().index, 4);
    space_.hold(false);
    ASSERT_TRUE(listener_.waitSaved(4));
    EXPECT_EQ(files(), (QStringList{"slow-00001.bmp", "slow-00002.bmp", "slow-00003.bmp", "slow-00004.bmp"}));
    feed(1);
    ASSERT_TRUE(listener_.waitSaved(5));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath("slow-00005.bmp"))) << "numbers stay consecutive";
}

TEST_F(SnapshotSeriesTest, StopResetsTheIndexAndTheNextStartNumbersFromOne) {
    start(run("again.bmp", 5));
    feed(2);
    ASSERT_TRUE(listener_.waitSaved(2));
    MultiSnapState stopped = series_.state();
    stopped.active = false;
    series_.apply(stopped, kWidth, kHeight, kPixmillMono8);
    EXPECT_EQ(series_.state().index, 0);
    feed(1);
    EXPECT_EQ(files().size(), 2);
    start(run("again.bmp", 1));
    feed(1);
    ASSERT_TRUE(listener_.waitEnded());
    EXPECT_EQ(series_.state().index, 1);
    EXPECT_EQ(files(), (QStringList{"again-00001.bmp", "again-00002.bmp"}));
}

TEST_F(SnapshotSeriesTest, StoppingTheAcquisitionKeepsTheIndex) {
    start(run("kept.bmp", 5));
    feed(2);
    series_.deactivate();
    feed(1);
    EXPECT_FALSE(series_.state().active);
    EXPECT_EQ(series_.state().index, 2);
}

TEST_F(SnapshotSeriesTest, FramesTakenAreWrittenBeforeTheSeriesGoes) {
    space_.hold(true);
    auto series = std::make_unique<SnapshotSeries>(space_, listener_);
    series->apply(run("late.bmp", 10), kWidth, kHeight, kPixmillMono8);
    for (int i = 0; i < 3; ++i)
        series->step(frame_.frame());
    space_.hold(false);
    series.reset();
    EXPECT_EQ(files(), (QStringList{"late-00001.bmp", "late-00002.bmp", "late-00003.bmp"}));
}

} // namespace
} // namespace varda
