// A window's multi-snapshot run closed while the series still holds frames: the close returns at once
// (the disk is held), every file is complete once the program's threads are joined, and a failure after
// the close is logged.
#include "camera/snapshots/multi_snapshot_run.h"
#include "camera/snapshots/snapshot_source.h"
#include "support/fake_free_space.h"
#include "support/recording_message_boxes.h"
#include "support/shown_frame_maker.h"
#include "ui/program_threads.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <pixmill.h>
#include <stop_token>
#include <thread>

namespace varda {
namespace {

using namespace std::chrono_literals;
using testing::FakeFreeSpace;
using testing::RecordingMessageBoxes;
using testing::ShownFrameMaker;

// Qt's warnings while a test runs.
class WarningLog {
public:
    WarningLog() {
        current() = this;
        previous_ = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    QStringList warnings() const {
        const std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    static WarningLog*& current() {
        static WarningLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (WarningLog* log = current(); log != nullptr && type == QtWarningMsg) {
            const std::lock_guard lock(log->mutex_);
            log->warnings_ << text;
        }
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_; // guards warnings_ (written by the thread that warns)
    QStringList warnings_;
};

class MultiSnapshotRunCloseTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kWidth = 7;
    static constexpr std::uint32_t kHeight = 5;

    void TearDown() override {
        space_.hold(false);
        ProgramThreads::instance().waitForAll();
    }
    std::unique_ptr<MultiSnapshotRun> makeRun() {
        return std::make_unique<MultiSnapshotRun>(window_, boxes_, space_, closing_, [] {
            return SnapshotGeometry{kWidth, kHeight, kPixmillMono8};
        });
    }
    // Starts a run into folder/name and hands it frames, the first of which the held disk keeps the
    // writer on; the others wait in the series' slots.
    void queue(MultiSnapshotRun& run, const QString& folder, int frames) {
        run.series().apply(MultiSnapState{true, QDir(folder).filePath("closing.bmp").toStdString(), 100, 0},
                           kWidth, kHeight, kPixmillMono8);
        for (int i = 0; i < frames; ++i)
            run.series().step(frame_.frame());
        ASSERT_TRUE(space_.waitAsked(1));
        ASSERT_EQ(run.series().state().index, frames);
    }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
    FakeFreeSpace space_;
    RecordingMessageBoxes boxes_;
    ClosingWindows closing_;
    QWidget window_;
    const ShownFrameMaker frame_{kPixmillMono8, kWidth, kHeight};
};

TEST_F(MultiSnapshotRunCloseTest, ClosingReturnsAtOnceAndEveryQueuedFileIsCompleteAfterwards) {
    space_.hold(true);
    auto run = makeRun();
    queue(*run, dir_.path(), static_cast<int>(SnapshotSeries::kSlots));

    {
        // Lets the disk go after 5 s, so that a close that waits for it fails below instead of hanging.
        std::jthread guard([this](const std::stop_token& stop) {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            never.wait_for(lock, stop, 5s, [] { return false; });
            if (!stop.stop_requested())
                space_.hold(false);
        });
        run.reset(); // the window closes while its disk does not answer
        EXPECT_EQ(files(), QStringList{}) << "the close waited for the disk";
    }
    EXPECT_EQ(ProgramThreads::instance().running(), 1u);

    space_.hold(false);
    ProgramThreads::instance().waitForAll();
    ASSERT_EQ(files(), (QStringList{"closing-00001.bmp", "closing-00002.bmp", "closing-00003.bmp",
                                    "closing-00004.bmp"}));
    const SnapshotPicture picture = snapshotPictureOf(frame_.frame(), SnapshotKind::Image);
    for (const QString& name : files()) {
        QImageReader reader(dir_.filePath(name));
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << name.toStdString() << ": " << reader.errorString().toStdString();
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight)) << name.toStdString();
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(qGray(image.pixel(static_cast<int>(x), static_cast<int>(y))), picture.row(y)[x])
                    << name.toStdString() << " " << x << "," << y;
    }
    EXPECT_TRUE(boxes_.boxes.empty()) << "nothing is shown for a window that has gone";
}

TEST_F(MultiSnapshotRunCloseTest, AFileThatCannotBeWrittenAfterTheCloseIsLogged) {
    const WarningLog log;
    const QString folder = dir_.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    space_.hold(true);
    auto run = makeRun();
    queue(*run, folder, 2);
    run.reset();
    ASSERT_TRUE(QDir(folder).removeRecursively()); // the disk goes before the files are written

    space_.hold(false);
    ProgramThreads::instance().waitForAll();
    const QStringList warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("multi snapshot:"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("closing-00001.bmp"))) << warnings[0].toStdString();
}

} // namespace
} // namespace varda
