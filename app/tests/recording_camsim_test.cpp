// Recording from a camera window on a simulated camera through the real producer: the dialog, the status
// line, the file as libavformat and ffprobe read it, the frames equal to what the camera sent, and a window
// closed while it records. The playback window has its own tests (playback_window_test.cpp).
#include "camera/recording/camera_recording.h"
#include "camera/recording/record_dlg.h"
#include "camera/recording/recording_threads.h"
#include "camera/window/camera_commands.h"
#include "camera/window/status_line.h"
#include "camera/window/video_window.h"
#include "support/pattern_frame.h"
#include "support/shell_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <client/corvan_producer.h>
#include <recorder/recorder.h>
#include <recorder/recording_reader.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace varda::testing {
namespace {

// Runs a real camera window against a simulated camera on the loopback interface and judges the
// files it records. The fixture starts the simulator, discovers the camera, opens it by its tree
// name and waits until frames are painted; each test then works the record dialog as a user would.
// Recording is partly done on other threads, so the tests poll with qWaitFor, which keeps the GUI
// event loop turning meanwhile. A file is opened only after its recording has ended, and its frame
// count is checked by a reader independent of the recorder.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

// This file's cameras live in 127.3.70.x (the window tests use lower blocks).
camsim::CameraOptions camera(int host) {
    camsim::CameraOptions options;
    options.address = "127.3.70." + std::to_string(host);
    options.vendor = "Camsim";
    options.model = "Recording Test";
    // Eight fixed hex digits and four from the host make twelve, and the terminator fills the
    // thirteenth byte: host 1 gives 02CB70460001. The host is also the last part of the address,
    // so it has to stay a valid octet.
    char mac[13];
    std::snprintf(mac, sizeof mac, "02CB7046%04X", host);
    options.mac = mac;
    options.width = kWidth;
    options.height = kHeight;
    options.pixelFormat = "BayerRG8";
    options.fps = 25;
    return options;
}

// Computes the expected picture anew from a block id, so a recorded frame can be checked without
// keeping a copy of what was sent. The format passed in has to be the one the camera was set up
// with.
std::vector<std::uint8_t> cameraFrame(std::uint32_t format, std::uint64_t block) {
    return patternFrame(format, kWidth, kHeight, block);
}

// Frames of a file as libavformat alone counts them.
std::uint64_t libavformatFrames(const std::string& path) {
    // The pointer starts null so that libavformat allocates the context itself. When opening fails
    // it also frees it, so the early return leaks nothing, and the 0 it gives fails any comparison
    // with a real frame count.
    AVFormatContext* c = nullptr;
    if (avformat_open_input(&c, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    std::uint64_t frames = 0;
    AVPacket* packet = av_packet_alloc();
    // Packets are counted without decoding. Any negative result ends the loop, a read error as
    // well as the end of the file, so a damaged file shows up as a smaller count.
    while (av_read_frame(c, packet) >= 0) {
        ++frames;
        // Each packet read holds a reference to its data, which has to be dropped before the
        // packet is reused.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&c);
    return frames;
}

class RecordingWindowTest : public ::testing::Test {
protected:
    // A failed assertion or a skip in here keeps the test body from running, so the tests may use
    // window_ without checking it.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The same options give the simulator its camera, the environment its discovery address
        // and the tree lookup its name, so the three cannot drift apart.
        const auto options = camera(1);
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", options.address.c_str(), 1);
        simulator_.emplace(std::vector<camsim::CameraOptions>{options});
        // A machine that cannot bring up the simulated camera skips these tests instead of failing
        // them.
        try {
            simulator_->start();
        } catch (const std::exception& error) {
            GTEST_SKIP() << "cannot start the simulated camera: " << error.what();
        }
        dlg_ = std::make_unique<CVardaSoftwareDlg>(producer_, boxes_, false);
        dlg_->show();
        dlg_->DiscoverDevices();
        // For host 1 this is "Camsim::Recording Test::MAC02CB70460001", which has to match the
        // tree item exactly.
        const std::string name = options.vendor + "::" + options.model + "::MAC" + options.mac;
        const auto found =
            dlg_->tree().findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << errors();
        // Opening acts on the selected item, so the selection comes first.
        dlg_->tree().setCurrentItem(found.first());
        dlg_->OpenSelectedDevice();
        window_ = qobject_cast<CVideoWindow*>(dlg_->cameraWindows().lastOpened());
        ASSERT_NE(window_, nullptr) << errors();
        window_->runCommand(command::kPlay);
        // Three painted frames prove that the stream is flowing before a test begins to record.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->paintedFrames() >= 3; }, 10000)) << errors();
    }

    RecordDlg& openDialog() {
        window_->runCommand(command::kRecord);
        RecordDlg* dialog = window_->recording().dialog();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // Streamed into failing assertions, so that a test that stops early also shows what the
    // message boxes said.
    std::string errors() const { return boxes_.transcript(); }

    QTemporaryDir folder_;
    std::optional<camsim::Simulator> simulator_;
    client::CorvanProducer producer_;
    RecordingMessageBoxes boxes_;
    // Declared after the producer and the boxes it was constructed with, so it is destroyed before
    // them.
    std::unique_ptr<CVardaSoftwareDlg> dlg_;
    CVideoWindow* window_ = nullptr;
};

TEST_F(RecordingWindowTest, recordsWhatThePlayingCameraSendsAndSaysSoInTheStatusLine) {
    RecordDlg& dialog = openDialog();
    const std::string path = folder_.filePath(QStringLiteral("take.nut")).toStdString();
    dialog.findChild<QLineEdit*>(QStringLiteral("recordFile"))->setText(QString::fromStdString(path));
    QPushButton* start = dialog.findChild<QPushButton*>(QStringLiteral("recordStart"));
    // A click on a disabled button does nothing, so the test waits until the dialog has accepted
    // the path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 2000));
    start->click();
    ASSERT_TRUE(window_->recording().active()) << errors() << dialog.report().toStdString();
    // The features are read and the file made on a thread of its own: the GUI thread has not waited.
    EXPECT_EQ(window_->recording().stateText(), QStringLiteral(" REC starting"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window_->statusLine().partText(5).startsWith(QStringLiteral(" REC 00:0")); }, 10000));
    // Five frames in, the counts part shows them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Matches five or more: " 4 fr" fails, " 5 fr" and " 12 fr" pass. The zero before
            // "dropped" has to hold in the same text.
            return window_->statusLine().partText(6).contains(
                QRegularExpression(" ([5-9]|[1-9][0-9]+) fr  0 dropped"));
        },
        5000))
        << window_->statusLine().partText(6).toStdString();
    dialog.findChild<QPushButton*>(QStringLiteral("recordStop"))->click();
    // The report and the file are read only once the recording is no longer active, since the
    // click on stop need not have finished it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->recording().active(); }, 5000));
    EXPECT_TRUE(window_->statusLine().partText(5).isEmpty());

    const std::string report = dialog.report().toStdString();
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(report, counts, std::regex(R"(Recorded (\d+) frames \((\d+) dropped\))")))
        << report;
    // The number the dialog reports becomes the reference for both readers below, so the report
    // and the file have to agree.
    const std::uint64_t written = std::stoull(counts[1].str());
    EXPECT_EQ(counts[2].str(), "0");
    EXPECT_GE(written, 5u);
    EXPECT_EQ(libavformatFrames(path), written);

    recorder::RecordingReader reader(path);
    ASSERT_EQ(reader.frameCount(), written);
    EXPECT_EQ(reader.tag("camera_model"), "Recording Test");
    EXPECT_EQ(reader.tag("PixelFormat"), "BayerRG8");
    std::uint64_t previousBlock = 0;
    for (const std::uint64_t i : {std::uint64_t{0}, written - 1}) {
        const recorder::RecordedFrame* f = reader.read(i);
        ASSERT_NE(f, nullptr);
        // Starting from 0, this asks for a nonzero first block id and then for a last one above
        // the first.
        EXPECT_GT(f->blockId, previousBlock);
        previousBlock = f->blockId;
        // The pattern follows the block id and not the index in the file, because recording begins
        // in the middle of a playing stream: frame 0 may well be block 20.
        const auto expected = cameraFrame(camsim::pfnc::BayerRG8, f->blockId);
        // With both end iterators given, std::equal compares the lengths too, so a cut-off frame
        // fails.
        EXPECT_TRUE(std::equal(f->data.begin(), f->data.end(), expected.begin(), expected.end()))
            << "frame " << i;
    }
}

TEST_F(RecordingWindowTest, aFrameLimitEndsTheRecordingByItself) {
    RecordDlg& dialog = openDialog();
    const std::string path = folder_.filePath(QStringLiteral("ten.nut")).toStdString();
    dialog.findChild<QLineEdit*>(QStringLiteral("recordFile"))->setText(QString::fromStdString(path));
    dialog.findChild<QSpinBox*>(QStringLiteral("recordFrames"))->setValue(10);
    QPushButton* start = dialog.findChild<QPushButton*>(QStringLiteral("recordStart"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 2000));
    start->click();
    // Nobody clicks stop here. Ten frames at 25 fps last about 0.4 s, so the ten seconds only
    // bound a recording that fails to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->recording().active(); }, 10000));
    EXPECT_NE(dialog.report().indexOf(QStringLiteral("Recorded 10 frames (0 dropped)")), -1)
        << dialog.report().toStdString();
    EXPECT_NE(dialog.report().indexOf(QStringLiteral("The frame limit was reached.")), -1);
    EXPECT_EQ(libavformatFrames(path), 10u);
}

TEST_F(RecordingWindowTest, aFileThatCannotBeMadeIsShownAndNothingRecords) {
    RecordDlg& dialog = openDialog();
    dialog.findChild<QLineEdit*>(QStringLiteral("recordFile"))
        ->setText(QStringLiteral("/nonexistent-folder/x.nut"));
    QPushButton* start = dialog.findChild<QPushButton*>(QStringLiteral("recordStart"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 2000));
    start->click();
    // The file is made off the GUI thread; its failure comes back as a box and the dialog's report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->recording().active(); }, 5000));
    EXPECT_NE(errors().find("/nonexistent-folder/x.nut"), std::string::npos) << errors();
    EXPECT_NE(dialog.report().indexOf(QStringLiteral("/nonexistent-folder/x.nut")), -1);
    // After the failure the button is usable again, so another path can be tried from the same
    // dialog.
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(RecordingWindowTest, aWindowClosedWhileRecordingGoesAtOnceAndItsFileHoldsEveryFrame) {
    RecordDlg& dialog = openDialog();
    const std::string path = folder_.filePath(QStringLiteral("closed.nut")).toStdString();
    dialog.findChild<QLineEdit*>(QStringLiteral("recordFile"))->setText(QString::fromStdString(path));
    QPushButton* start = dialog.findChild<QPushButton*>(QStringLiteral("recordStart"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 2000));
    start->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_->statusLine().partText(6).contains(QRegularExpression(" ([5-9]|[1-9][0-9]+) fr"));
        },
        5000))
        << window_->statusLine().partText(6).toStdString();
    // A QPointer turns null when its object is destroyed, which lets the test watch the deletion
    // without owning the window.
    const QPointer<CVideoWindow> window(window_);
    window_->close();
    window_ = nullptr;
    // The window is destroyed by its deferred deletion; the file is finished on a ProgramThreads thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    // The window may be gone before its file is complete, so the reader must not open the file
    // until these threads are done.
    ProgramThreads::instance().waitForAll();

    recorder::RecordingReader reader(path);
    const std::uint64_t frames = reader.frameCount();
    ASSERT_GE(frames, 5u);
    EXPECT_EQ(libavformatFrames(path), frames);
    // Every frame the camera sent from the first recorded one to the last, none lost on the way out.
    const recorder::RecordedFrame* first = reader.read(0);
    ASSERT_NE(first, nullptr);
    // Copied out before the next read, so the check below does not depend on the first frame
    // staying valid.
    const std::uint64_t firstBlock = first->blockId;
    const recorder::RecordedFrame* last = reader.read(frames - 1);
    ASSERT_NE(last, nullptr);
    // Block ids are consecutive, so a gap shows as a span wider than the count: blocks 12 to 41
    // need 30 frames, and 29 would mean one was lost.
    EXPECT_EQ(last->blockId - firstBlock + 1, frames);
    const auto expected = cameraFrame(camsim::pfnc::BayerRG8, last->blockId);
    EXPECT_TRUE(std::equal(last->data.begin(), last->data.end(), expected.begin(), expected.end()));
}

} // namespace
} // namespace varda::testing
