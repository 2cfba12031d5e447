// The Record dialog's free space: asked off the GUI thread, shown when the answer comes, a stale answer
// (the folder changed meanwhile) dropped, and an answer that comes after the dialog has gone ignored.
#include "camera/recording/record_dlg.h"
#include "camera/recording/recording_threads.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace varda {
namespace {

using namespace std::chrono_literals;

// A file system whose answer for each path a test sets, and which holds the askers of held paths. A held
// asker gives up after 5 s, so a GUI thread that waited for it shows as a failure, not a hang.
class HeldFreeSpace final : public FreeSpace {
public:
    std::optional<std::uint64_t> availableBytes(const std::string& path) const override {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, 5s, [&] { return held_.count(path) == 0; });
        --waiting_;
        const auto answer = bytes_.find(path);
        return answer == bytes_.end() ? std::nullopt : std::optional<std::uint64_t>(answer->second);
    }
    void answer(const std::string& path, std::uint64_t bytes, bool held) {
        const std::lock_guard lock(mutex_);
        bytes_[path] = bytes;
        if (held)
            held_[path] = true;
        else
            held_.erase(path);
        changed_.notify_all();
    }
    void release(const std::string& path) {
        const std::lock_guard lock(mutex_);
        held_.erase(path);
        changed_.notify_all();
    }
    void releaseAll() {
        const std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    bool waitWaiting(int askers) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return waiting_ >= askers; });
    }
    int waiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    mutable std::mutex mutex_; // guards everything below
    mutable std::condition_variable changed_;
    mutable int waiting_ = 0;
    std::map<std::string, std::uint64_t> bytes_;
    std::map<std::string, bool> held_;
};

class RecordDlgFreeSpaceTest : public ::testing::Test {
protected:
    void TearDown() override {
        space_.releaseAll();
        RecordingThreads::instance().waitForAll();
    }
    std::unique_ptr<RecordDlg> makeDialog() {
        return std::make_unique<RecordDlg>(
            nullptr, [](const RecordSettings&) { return false; }, [] {}, space_);
    }
    static QLabel* freeSpace(RecordDlg& dialog) {
        return dialog.findChild<QLabel*>(QStringLiteral("recordFreeSpace"));
    }
    static QLineEdit* file(RecordDlg& dialog) {
        return dialog.findChild<QLineEdit*>(QStringLiteral("recordFile"));
    }

    const std::string first_ = QDir::home().filePath(QStringLiteral("recording.nut")).toStdString();
    HeldFreeSpace space_;
};

TEST_F(RecordDlgFreeSpaceTest, ASlowFileSystemLeavesTheDialogWorkingAndTheFigureShowsWhenItAnswers) {
    space_.answer(first_, 1'500'000'000, true);
    const auto dialog = makeDialog();
    dialog->show();
    ASSERT_TRUE(space_.waitWaiting(1));
    EXPECT_EQ(space_.waiting(), 1) << "the dialog was made while the question is still held";
    ASSERT_NE(freeSpace(*dialog), nullptr);
    EXPECT_EQ(freeSpace(*dialog)->text(), QStringLiteral("asking..."));

    // The GUI thread goes on: timers fire, the dialog paints, typing reaches the file field.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    QTest::qWait(50);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(dialog->grab().isNull());
    QTest::keyClicks(file(*dialog), QStringLiteral("x"));
    EXPECT_TRUE(file(*dialog)->text().endsWith(QStringLiteral("x")));
    EXPECT_EQ(space_.waiting(), 1);

    space_.release(first_);
    QTRY_COMPARE_WITH_TIMEOUT(freeSpace(*dialog)->text(), QStringLiteral("1.5 GB"), 5000);
}

TEST_F(RecordDlgFreeSpaceTest, AnAnswerForAFolderLeftMeanwhileIsDropped) {
    const std::string second = "/tmp/second/recording.nut";
    space_.answer(first_, 1'500'000'000, true);
    space_.answer(second, 2'500'000'000, false);
    const auto dialog = makeDialog();
    ASSERT_TRUE(space_.waitWaiting(1));
    file(*dialog)->setText(QString::fromStdString(second));
    dialog->updateFreeSpace();
    QTRY_COMPARE_WITH_TIMEOUT(freeSpace(*dialog)->text(), QStringLiteral("2.5 GB"), 5000);

    space_.release(first_);
    RecordingThreads::instance().waitForAll();
    QCoreApplication::processEvents(); // delivers the late answer, which must not show
    EXPECT_EQ(freeSpace(*dialog)->text(), QStringLiteral("2.5 GB"));
}

TEST_F(RecordDlgFreeSpaceTest, AFolderThatCannotBeAskedSaysSo) {
    const auto dialog = makeDialog(); // no answer set for the path: the file system cannot be asked
    QTRY_COMPARE_WITH_TIMEOUT(freeSpace(*dialog)->text(),
                              QStringLiteral("unknown (the folder cannot be reached)"), 5000);
}

TEST_F(RecordDlgFreeSpaceTest, AnAnswerAfterTheDialogHasGoneIsIgnored) {
    space_.answer(first_, 1'500'000'000, true);
    auto dialog = makeDialog();
    ASSERT_TRUE(space_.waitWaiting(1));
    dialog.reset();
    space_.release(first_);
    RecordingThreads::instance().waitForAll();
    QCoreApplication::processEvents(); // nothing posted to the dead dialog may run
    EXPECT_EQ(space_.waiting(), 0);
}

} // namespace
} // namespace varda
