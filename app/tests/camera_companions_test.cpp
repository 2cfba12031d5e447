// A camera window's companions over a stream of the scripted producer: the statistics window while
// frames arrive (and closed again and again while they do), single snapshots and a multi-snapshot run
// driven by the acquisition thread.
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_companions.h"
#include "support/fake_free_space.h"
#include "support/stream_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

namespace varda::testing {
namespace {

using namespace std::chrono_literals;

// The camera window's side of the stream: statistics and the multi-snapshot step go to the companions.
class CompanionHost final : public StreamHost {
public:
    void drawFrame(std::uint32_t, std::uint32_t, const std::uint8_t*, std::uint32_t,
                   const std::uint8_t*) override {}
    void imageFormatChanged(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void streamPrepared() override {}
    void postStreamError(std::string) override {}
    void postStopCommand() override {}
    void postStatisticsUpdate(const StatisticsRecord& record) override {
        companions->postStatisticsUpdate(record);
    }
    bool statisticsWindowOpen() const override { return companions->statisticsWindowOpen(); }
    void postExplorerLocked(bool) override {}
    void frameShown() override { companions->frameShown(); }

    CameraCompanions* companions = nullptr;
};

class CameraCompanionsTest : public StreamTest {
protected:
    ~CameraCompanionsTest() override {
        stream.reset(); // its thread calls the host and the companions
        companions_.reset();
    }

    // A prepared stream whose host is the companions', drawing every frame, with the statistics list.
    CameraStream& prepareWithCompanions() {
        maps = std::make_unique<NodeMaps>(producer, producerHandle, device);
        EXPECT_TRUE(maps->LoadNodeMaps([](const std::string&) {}));
        stream =
            std::make_unique<CameraStream>(producer, boxes, nullptr, producerHandle, device, 0, *maps, host_);
        stream->setBufferBudgetMb(1);
        stream->setMaximumDisplayRate(10000);
        stream->BuildStatisticsList();
        companions_ = std::make_unique<CameraCompanions>(window_, *stream, boxes, space_);
        host_.companions = companions_.get();
        EXPECT_TRUE(stream->SetupStream());
        return *stream;
    }
    // The pause keeps frames further apart than the display interval, so every frame is shown.
    void frame(CameraStream& s) {
        const std::uint32_t before = s.frameCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(deliver(64, 48, pattern()));
        ASSERT_TRUE(eventually([&] { return s.frameCount() == before + 1; }));
    }
    static std::vector<std::uint8_t> pattern() {
        std::vector<std::uint8_t> bytes(64 * 48);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 5 + 1);
        return bytes;
    }
    // Runs the GUI thread's queued work until done() holds.
    // Starts a run through the dialog, as the user does.
    void startRun(const QString& name, int count) {
        companions_->toggleMultiSnapshot();
        CMultiSnapDlg* dialog = companions_->multiSnapDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("1420"))->setText(QString::number(count));
        dialog->findChild<QLineEdit*>(QStringLiteral("1423"))->setText(dir_.filePath(name));
        dialog->findChild<QPushButton*>(QStringLiteral("1421"))->click();
    }
    static bool processUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    QWidget window_;
    FakeFreeSpace space_;
    CompanionHost host_;
    std::unique_ptr<CameraCompanions> companions_;
    QTemporaryDir dir_;
};

TEST_F(CameraCompanionsTest, StatisticsRowsFillWhileFramesArrive) {
    producer.streamInfo[0] = 41;
    producer.streamInfo[1400] = 40;
    producer.streamInfo[1403] = 2;
    CameraStream& s = prepareWithCompanions();
    ASSERT_EQ(s.statistics().size(), 4u);
    companions_->toggleStatistics();
    ASSERT_NE(companions_->statisticsWindow(), nullptr);
    auto* list = companions_->statisticsWindow()->findChild<QTableWidget*>(QStringLiteral("1020"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->item(3, 0)->text(), "LostBuffersQueueFull");

    ASSERT_TRUE(s.StartPlaying());
    const auto start = std::chrono::steady_clock::now();
    // Updates come at most every 100 ms: frames keep coming until one has arrived.
    while (list->item(1, 1) == nullptr && std::chrono::steady_clock::now() - start < 5s) {
        frame(s);
        QApplication::processEvents();
    }
    ASSERT_NE(list->item(1, 1), nullptr);
    EXPECT_EQ(list->item(1, 1)->text(), "40");
    EXPECT_EQ(list->item(1, 2)->text(), "40");
    EXPECT_EQ(list->item(2, 4)->text(), "2");

    companions_->toggleStatistics();
    EXPECT_EQ(companions_->statisticsWindow(), nullptr);
    EXPECT_FALSE(companions_->statisticsWindowOpen());
    EXPECT_TRUE(s.StopThread());
}

TEST_F(CameraCompanionsTest, ClosingTheStatisticsWindowAgainAndAgainWhileStreaming) {
    producer.streamInfo[0] = 1;
    CameraStream& s = prepareWithCompanions();
    ASSERT_TRUE(s.StartPlaying());
    int opened = 0;
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < end) {
        companions_->toggleStatistics();
        ++opened;
        frame(s);
        // Half the windows go by the toggle (deferred), half by their own Cancel.
        if (opened % 2 == 0)
            companions_->toggleStatistics();
        else
            companions_->statisticsWindow()->reject();
        ASSERT_EQ(companions_->statisticsWindow(), nullptr);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    EXPECT_TRUE(s.StopThread());
    QApplication::processEvents();
    EXPECT_GT(opened, 10);
    EXPECT_GT(s.statistics()[0].count.load(), 0u) << "frames were sampled while a window was open";
}

TEST_F(CameraCompanionsTest, ASnapshotHoldsTheShownFrameAndAFailureIsShown) {
    CameraStream& s = prepareWithCompanions();
    const QString nothing = dir_.filePath(QStringLiteral("before.bmp"));
    companions_->saveSnapshotTo(nothing);
    EXPECT_FALSE(companions_->saver().busy()) << "no frame shown: nothing to write";

    ASSERT_TRUE(s.StartPlaying());
    frame(s);
    const QString path = dir_.filePath(QStringLiteral("snap.bmp"));
    companions_->saveSnapshotTo(path);
    ASSERT_TRUE(processUntil([&] { return !companions_->saver().busy(); }));
    EXPECT_FALSE(QFileInfo::exists(nothing));
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(64, 48));
    const std::vector<std::uint8_t> bytes = pattern();
    EXPECT_EQ(qGray(image.pixel(10, 20)), bytes[20 * 64 + 10]);
    EXPECT_TRUE(boxes.boxes.empty());

    companions_->saveSnapshotTo(dir_.filePath(QStringLiteral("missing/snap.jpg")));
    ASSERT_TRUE(processUntil([&] { return !companions_->saver().busy(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_TRUE(boxes.boxes[0].text.endsWith("missing/snap.jpg")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(s.StopThread());
}

TEST_F(CameraCompanionsTest, AMultiSnapshotRunSavesNumberedFramesAndTheReopenedDialogShowsIt) {
    CameraStream& s = prepareWithCompanions();
    companions_->toggleMultiSnapshot();
    CMultiSnapDlg* dialog = companions_->multiSnapDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("1420"))->setText(QStringLiteral("3"));
    dialog->findChild<QLineEdit*>(QStringLiteral("1423"))->setText(dir_.filePath(QStringLiteral("run.bmp")));
    dialog->findChild<QPushButton*>(QStringLiteral("1421"))->click();
    EXPECT_EQ(companions_->multiSnapDialog(), nullptr) << "start closes the dialog";
    EXPECT_TRUE(companions_->multiSnapState().active);

    ASSERT_TRUE(s.StartPlaying());
    for (int i = 0; i < 5; ++i)
        frame(s);
    ASSERT_TRUE(processUntil([&] { return companions_->series().savedIndex() == 3; }))
        << "taken " << companions_->multiSnapState().index << ", saved " << companions_->series().savedIndex()
        << ", dropped " << companions_->series().droppedFrames() << ", shown " << s.frameCount() << "; "
        << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"run-00001.bmp", "run-00002.bmp", "run-00003.bmp"}));
    EXPECT_FALSE(companions_->multiSnapState().active);

    companions_->toggleMultiSnapshot();
    dialog = companions_->multiSnapDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("1421"))->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("1422"))->isEnabled());
    EXPECT_TRUE(s.StopThread());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CameraCompanionsTest, StoppingTheAcquisitionEndsARun) {
    CameraStream& s = prepareWithCompanions();
    companions_->toggleMultiSnapshot();
    CMultiSnapDlg* dialog = companions_->multiSnapDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("1423"))->setText(dir_.filePath(QStringLiteral("stop.tif")));
    dialog->findChild<QPushButton*>(QStringLiteral("1421"))->click();
    ASSERT_TRUE(s.StartPlaying());
    frame(s);
    EXPECT_TRUE(s.StopThread());
    companions_->acquisitionStopped();
    EXPECT_FALSE(companions_->multiSnapState().active);
    EXPECT_EQ(companions_->multiSnapState().index, 1);
    ASSERT_TRUE(processUntil([&] { return companions_->series().savedIndex() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("stop-00001.tif"))));
}

TEST_F(CameraCompanionsTest, ARunThatCannotKeepUpSaysHowManyFramesItLost) {
    CameraStream& s = prepareWithCompanions();
    space_.hold(true); // the disk takes its time over the first file
    startRun(QStringLiteral("lost.bmp"), 6);
    ASSERT_TRUE(s.StartPlaying());
    for (int i = 0; i < 8; ++i)
        frame(s); // the video goes on: four frames wait in the slots, four find none
    EXPECT_EQ(s.frameCount(), 8u);
    EXPECT_EQ(companions_->series().droppedFrames(), 4u);
    space_.hold(false);
    ASSERT_TRUE(processUntil([&] { return companions_->series().savedIndex() == 4; }));
    for (int i = 0; i < 2; ++i)
        frame(s);
    ASSERT_TRUE(processUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(companions_->series().savedIndex(), 6);
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(),
              "4 frames of the series were not saved: the disk could not keep up with the camera.");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 6);
    EXPECT_TRUE(s.StopThread());
}

} // namespace
} // namespace varda::testing
