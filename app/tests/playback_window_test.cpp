// The playback window over recordings made here: stepping and seeking to the exact frame, playing to the
// end, the camera window's zoom and quarter turns as the grabbed picture shows them, snapshots and series
// that hold the recorded pixels (read back by Qt's reader and libtiff), and the file's statistics.
#include "camera/window/camera_commands.h"
#include "camera/window/playback_window.h"
#include "support/pattern_frame.h"
#include "support/recording_message_boxes.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <camsim/test_pattern.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <recorder/recorder.h>
#include <tiffio.h>

namespace varda::testing {
namespace {

// The sides differ, so a quarter turn changes the shape of the drawn picture from 64 x 48 to 48 x
// 64 and cannot pass for the unturned one.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;
// Must not be 0: shows() takes a zero block id to mean that no frame is on show yet. Starting at
// 100 also keeps ids apart from frame indexes, so a mix-up of the two fails a test.
constexpr std::uint64_t kFirstBlock = 100;
constexpr std::uint64_t kFrames = 20;
constexpr std::uint64_t kTicksPerFrame = 40'000'000; // 25 frames/s at 1 GHz ticks

// The pixels depend on the format and block id alone, so a test can rebuild the bytes recorded for
// frame k as cameraFrame(format, kFirstBlock + k) and compare them with what is drawn or saved.
std::vector<std::uint8_t> cameraFrame(std::uint32_t format, std::uint64_t block) {
    return patternFrame(format, kWidth, kHeight, block);
}

// Records kFrames frames of the simulator's pattern, block ids from kFirstBlock (one skipped, when asked),
// at 25 frames per second of device time.
std::string record(const QTemporaryDir& folder, std::uint32_t format, bool skipABlock = false) {
    recorder::RecordingOptions o;
    o.path = folder.filePath(QStringLiteral("take.nut")).toStdString();
    o.format = {format, kWidth, kHeight};
    // Deliberately at odds with the 25 frames/s of the timestamps below: a rate of 25000 mHz in
    // the statistics test can then only have come from the timestamps, not from this tag.
    o.tags = {{"AcquisitionFrameRate", "200"}};
    // Copied before the options are moved into the recorder, after which o.path can no longer be
    // relied on.
    const std::string path = o.path;
    recorder::Recorder r(std::move(o));
    std::uint64_t block = kFirstBlock;
    for (std::uint64_t i = 0; i < kFrames; ++i, ++block) {
        // Frames 0 to 9 get blocks 100 to 109 and frames 10 to 19 get 111 to 120, so block 110 is
        // missing. The timestamp follows i and not the block, so the gap leaves the 40 ms
        // intervals unchanged.
        if (skipABlock && i == 10)
            ++block;
        EXPECT_TRUE(r.offer(cameraFrame(format, block), block, i * kTicksPerFrame));
    }
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(r.stop().framesWritten, kFrames);
    return path;
}

// Gives each test its own temporary folder, recording and window. Tests call open() to record and
// show a file, act on the window, then wait with shows(), since frames arrive through the event
// loop and not by the time a call such as step() or seek() returns.
class PlaybackWindowTest : public ::testing::Test {
protected:
    void open(std::uint32_t format, bool skipABlock = false) {
        ASSERT_TRUE(folder_.isValid());
        path_ = record(folder_, format, skipABlock);
        window_ = std::make_unique<PlaybackWindow>(QString::fromStdString(path_), boxes_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The frame count becomes known some time after the window is made, so it is polled while
        // events run. On a timeout the transcript of the message boxes is printed, as it may hold
        // the reason.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->frameCount() == kFrames; }, 5000))
            << boxes_.transcript();
        ASSERT_TRUE(shows(0));
    }

    // Waits for the window to show frame `index`.
    bool shows(std::uint64_t index) {
        // The index alone is not enough: 0 is also what a window with no frame yet could report.
        // The non-zero block id shows that a frame has really arrived.
        return QTest::qWaitFor(
            [&] { return window_->frameIndex() == index && window_->shownFrame().blockId != 0; }, 5000);
    }

    QImage grab() const {
        return window_->clientArea().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Whether the grabbed client area shows, from its image top, the grey picture `expected` gives for each
    // point of a width x height picture (turned or not), pixel for pixel.
    static ::testing::AssertionResult drawsPicture(const QImage& client, int width, int height,
                                                   const std::function<int(int, int)>& expected) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The picture starts kImageTop pixels below the top of the client area and at its
                // left edge, so picture point (0, 0) is client pixel (0, kImageTop).
                const QRgb at = client.pixel(x, ViewState::kImageTop + y);
                const int grey = expected(x, y);
                // A grey pixel has three equal channels, so a colour cast fails as well as a wrong
                // brightness. The result is an AssertionResult so that callers can poll it as a
                // bool and still print where the first difference was.
                if (qRed(at) != grey || qGreen(at) != grey || qBlue(at) != grey)
                    return ::testing::AssertionFailure()
                           << "at " << x << "," << y << ": drawn " << qRed(at) << " expected " << grey;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Members are destroyed in reverse order, so the window goes first, while the message boxes it
    // was given and the folder holding its file still exist. Keep window_ last.
    QTemporaryDir folder_;
    std::string path_;
    RecordingMessageBoxes boxes_;
    std::unique_ptr<PlaybackWindow> window_;
};

TEST_F(PlaybackWindowTest, stepsAndSeeksToTheExactFrame) {
    open(camsim::pfnc::Mono8);
    EXPECT_EQ(window_->shownFrame().blockId, kFirstBlock);
    window_->step(1);
    ASSERT_TRUE(shows(1));
    EXPECT_EQ(window_->shownFrame().blockId, kFirstBlock + 1);
    window_->step(-1);
    ASSERT_TRUE(shows(0));
    window_->seek(15);
    ASSERT_TRUE(shows(15));
    EXPECT_EQ(window_->shownFrame().blockId, kFirstBlock + 15);
    // The status text counts frames from 1 while seek() counts from 0: index 15 reads as frame 16,
    // and its block is 100 + 15 = 115.
    EXPECT_NE(window_->statusText().indexOf(QStringLiteral("Frame 16 / 20   Block 115")), -1)
        << window_->statusText().toStdString();
    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("playbackStatus"))->text(), window_->statusText());
    // What is drawn at actual pixels is the camera's frame 115, pixel for pixel.
    window_->runCommand(command::kActualPixels);
    const auto expected = cameraFrame(camsim::pfnc::Mono8, kFirstBlock + 15);
    EXPECT_TRUE(
        drawsPicture(grab(), kWidth, kHeight, [&](int x, int y) { return expected[y * kWidth + x]; }));
}

TEST_F(PlaybackWindowTest, playsToTheLastFrameAndStops) {
    open(camsim::pfnc::Mono8);
    std::vector<std::uint64_t> seen;
    // Connected after open() has already shown frame 0, so the list starts with frame 1.
    QObject::connect(window_.get(), &PlaybackWindow::frameShown,
                     [&] { seen.push_back(window_->frameIndex()); });
    window_->play();
    ASSERT_TRUE(shows(kFrames - 1));
    // Longer than two frame times of 40 ms, so a player that ran on past the last frame would have
    // had time to show it.
    QTest::qWait(100);
    EXPECT_EQ(window_->frameIndex(), kFrames - 1) << "played past the end";
    // Frames 1 to 19 make 19 signals. Together with the loop below this proves that playback
    // neither skips, repeats nor reorders a frame.
    ASSERT_EQ(seen.size(), kFrames - 1);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i + 1);
}

TEST_F(PlaybackWindowTest, aFileThatIsNoRecordingSaysSo) {
    ASSERT_TRUE(folder_.isValid());
    const QString bogus = folder_.filePath(QStringLiteral("bogus.mkv"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a recording");
    file.close();
    PlaybackWindow w(bogus, boxes_);
    QString failure;
    // The signal is connected after the constructor has returned, so this test relies on the
    // failure being reported later, from the event loop.
    QObject::connect(&w, &PlaybackWindow::failed, [&](const QString& text) { failure = text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }, 5000));
    EXPECT_NE(failure.indexOf(QStringLiteral("Cannot open")), -1) << failure.toStdString();
    EXPECT_EQ(w.frameCount(), 0u);
}

TEST_F(PlaybackWindowTest, zoomAndQuarterTurnsChangeTheDrawnPictureAsTheCameraWindowsDo) {
    open(camsim::pfnc::Mono8);
    const auto frame = cameraFrame(camsim::pfnc::Mono8, kFirstBlock);
    const auto source = [&](int x, int y) { return static_cast<int>(frame[y * kWidth + x]); };
    const int w = static_cast<int>(kWidth);
    const int h = static_cast<int>(kHeight);

    window_->runCommand(command::kActualPixels);
    EXPECT_EQ(window_->view().zoomPercent(), 100);
    EXPECT_TRUE(drawsPicture(grab(), w, h, source));

    // A turn to the right is a clockwise quarter turn: the picture's left column becomes its top row.
    window_->runCommand(command::kRotateRight);
    EXPECT_EQ(window_->view().angle(), 90);
    // Maps a point of the turned picture, 48 wide and 64 high, back to the frame. Its top left (0,
    // 0) comes from (0, 47), the frame's bottom left, and its top right (47, 0) from (0, 0).
    const auto right = [&](int x, int y) { return source(y, h - 1 - x); };
    // The turned picture may need some events before it is drawn, so the comparison is repeated
    // with a fresh grab until it holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(drawsPicture(grab(), h, w, right)); }, 5000))
        << drawsPicture(grab(), h, w, right).message();
    // Two turns to the left from there: the picture upside down.
    window_->runCommand(command::kRotateLeft);
    window_->runCommand(command::kRotateLeft);
    // Angles are signed: two left turns lead from 90 through 0 to -90, not to 270. Three right
    // turns then give 0, 90 and 180, and the upside-down picture is checked there.
    EXPECT_EQ(window_->view().angle(), -90);
    window_->runCommand(command::kRotateRight);
    EXPECT_EQ(window_->view().angle(), 0);
    window_->runCommand(command::kRotateRight);
    window_->runCommand(command::kRotateRight);
    EXPECT_EQ(window_->view().angle(), 180);
    const auto upsideDown = [&](int x, int y) { return source(w - 1 - x, h - 1 - y); };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return static_cast<bool>(drawsPicture(grab(), w, h, upsideDown)); }, 5000))
        << drawsPicture(grab(), w, h, upsideDown).message();

    // Zoom in: the camera window's step of 1.1, each screen pixel showing the frame pixel under it.
    window_->runCommand(command::kRotateLeft);
    window_->runCommand(command::kRotateLeft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(drawsPicture(grab(), w, h, source)); }, 5000));
    window_->runCommand(command::kZoomIn);
    // Sizes are cut to whole pixels, not rounded: 64 * 1.1 = 70.4 gives 70 and 48 * 1.1 = 52.8
    // gives 52.
    EXPECT_EQ(window_->view().displayedWidth(), 70);
    EXPECT_EQ(window_->view().displayedHeight(), 52);
    const QImage zoomed = grab();
    // Taken from the middle column 30 pixels above the bottom, which must lie below the zoomed
    // picture for the check beyond its width to mean something.
    const QRgb background = zoomed.pixel(zoomed.width() / 2, zoomed.height() - 30);
    // The frame pixel under the centre of screen pixel (x, y); a centre on a border of two may show either.
    const auto under = [](int screen, double scale, double nudge) {
        // Adding 0.5 gives the pixel's centre. At x = 17 it lands on a border, 17.5 * 64 / 70 =
        // 16, so a nudge of -1e-6 picks frame column 15 and one of +1e-6 picks 16. Elsewhere both
        // nudges give the same column.
        return static_cast<int>((screen + 0.5) * scale + nudge);
    };
    for (int y = 0; y < 52; ++y) {
        for (int x = 0; x < 70; ++x) {
            const int drawn = qRed(zoomed.pixel(x, ViewState::kImageTop + y));
            bool matches = false;
            for (const double across : {-1e-6, 1e-6}) {
                for (const double down : {-1e-6, 1e-6})
                    matches =
                        matches || drawn == source(under(x, w / 70.0, across), under(y, h / 52.0, down));
            }
            ASSERT_TRUE(matches) << "at " << x << "," << y << ": drawn " << drawn;
        }
    }
    EXPECT_EQ(zoomed.pixel(75, ViewState::kImageTop + 10), background) << "drawn beyond the zoomed width";
    // Fit to window: the largest picture of the frame's shape the client area holds.
    window_->runCommand(command::kFitToWindow);
    EXPECT_GT(window_->view().displayedWidth(), 70);
    // Integer division matches the cut-off seen above, where a width of 70 gives 70 * 48 / 64 =
    // 52.
    EXPECT_EQ(window_->view().displayedWidth() * h / w, window_->view().displayedHeight());
    EXPECT_NE(window_->statusText().indexOf(QStringLiteral("%1 %").arg(window_->view().zoomPercent())), -1);
}

// A snapshot of frame k holds frame k's recorded pixels, whatever the view shows.
struct SnapshotCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold just
    // letters, digits and underscores.
    const char* name;
    std::uint32_t format;
    // The ending also picks the reader in the test: .png goes to Qt, anything else to libtiff.
    // Cases may share a name because each test has its own folder.
    const char* file;
};

class PlaybackSnapshotTest : public PlaybackWindowTest, public ::testing::WithParamInterface<SnapshotCase> {
protected:
    std::string snapshotOf(std::uint64_t frame) {
        window_->seek(frame);
        EXPECT_TRUE(shows(frame));
        // Turned and zoomed: the file still holds the frame as recorded.
        window_->runCommand(command::kRotateRight);
        window_->runCommand(command::kZoomIn);
        const QString path = folder_.filePath(QString::fromLatin1(GetParam().file));
        window_->saveSnapshotTo(path);
        // Saving goes on after saveSnapshotTo() returns; reading the file before the saver is idle
        // could find it missing or half written.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->saver().busy(); }, 5000)) << boxes_.transcript();
        EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.transcript();
        return path.toStdString();
    }
};

// Lets unique_ptr close the file on each early return of tiffSamples(). unique_ptr does not call
// it for a null handle, as when the open fails.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The samples of a grey TIFF, as libtiff reads them.
std::vector<std::uint8_t> tiffSamples(const std::string& path, std::uint16_t& bits) {
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff)
        return {};
    // TIFFGetField takes untyped variable arguments, so the compiler cannot check these pointers:
    // width and length need 32-bit variables, bits per sample a 16-bit one.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    // An empty result stands for any failure here, and it can't equal the expected samples, so the
    // caller's comparison fails.
    if (width != kWidth || height != kHeight)
        return {};
    std::vector<std::uint8_t> samples;
    // The size is in bytes: 64 for a row of 8-bit samples, 128 for 16-bit ones.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff.get())));
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), row.data(), y) != 1)
            return {};
        samples.insert(samples.end(), row.begin(), row.end());
    }
    return samples;
}

TEST_P(PlaybackSnapshotTest, holdsTheRecordedPixelsOfTheFrameShown) {
    const SnapshotCase& c = GetParam();
    open(c.format);
    constexpr std::uint64_t kFrame = 7;
    const std::string path = snapshotOf(kFrame);
    const auto expected = cameraFrame(c.format, kFirstBlock + kFrame);
    if (QString::fromStdString(path).endsWith(QStringLiteral(".png"))) {
        const QImage read(QString::fromStdString(path));
        ASSERT_FALSE(read.isNull());
        ASSERT_EQ(read.size(), QSize(kWidth, kHeight));
        // One byte per pixel, as in the Mono8 frame. Rows are compared one at a time because
        // QImage may pad its scan lines, while the expected bytes are packed.
        const QImage grey = read.convertToFormat(QImage::Format_Grayscale8);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            ASSERT_EQ(
                std::memcmp(grey.constScanLine(static_cast<int>(y)), expected.data() + y * kWidth, kWidth), 0)
                << "row " << y;
        return;
    }
    std::uint16_t bits = 0;
    const std::vector<std::uint8_t> samples = tiffSamples(path, bits);
    // 64 * 48 = 3072 bytes mean one byte per sample. Mono12 takes two bytes per sample, 6144 in
    // all, and is expected as a 16-bit TIFF.
    EXPECT_EQ(bits, expected.size() == kWidth * kHeight ? 8 : 16);
    EXPECT_EQ(samples, expected); // 16-bit samples in the host's order, as the camera sent them
}

INSTANTIATE_TEST_SUITE_P(Formats, PlaybackSnapshotTest,
                         ::testing::Values(SnapshotCase{"Mono8Png", camsim::pfnc::Mono8, "shot.png"},
                                           SnapshotCase{"Mono8Tiff", camsim::pfnc::Mono8, "shot.tif"},
                                           SnapshotCase{"BayerRG8Tiff", camsim::pfnc::BayerRG8, "shot.tif"},
                                           SnapshotCase{"Mono12Tiff", camsim::pfnc::Mono12, "shot.tif"}),
                         [](const ::testing::TestParamInfo<SnapshotCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PlaybackWindowTest, aSeriesSavesTheFramesSteppedThrough) {
    open(camsim::pfnc::Mono8);
    window_->runCommand(command::kMultiSnapshot);
    CMultiSnapDlg* dialog = window_->multiSnapshot().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(window_->menuAction(command::kMultiSnapshot)->isChecked());
    // The dialog's fields and button are looked up by object name, so these strings must match the
    // names the dialog gives them.
    dialog->findChild<QLineEdit*>(QStringLiteral("1420"))->setText(QStringLiteral("3"));
    dialog->findChild<QLineEdit*>(QStringLiteral("1423"))
        ->setText(folder_.filePath(QStringLiteral("run.png")));
    dialog->findChild<QPushButton*>(QStringLiteral("1421"))->click();
    ASSERT_TRUE(window_->multiSnapshot().state().active);
    // One step more than the three pictures asked for, so the series has to stop by itself. Frame
    // 0, on show when the series starts, is not part of it: the first file belongs to the first
    // step.
    for (std::uint64_t i = 1; i <= 4; ++i) {
        window_->step(1);
        ASSERT_TRUE(shows(i));
    }
    // Files are written behind the stepping, so the folder is listed only once the third is
    // reported as saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->multiSnapshot().series().savedIndex() == 3; }, 5000))
        << boxes_.transcript();
    EXPECT_EQ(QDir(folder_.path()).entryList({QStringLiteral("run-*")}, QDir::Files, QDir::Name),
              (QStringList{"run-00001.png", "run-00002.png", "run-00003.png"}));
    // The second file of the run is the second frame stepped to.
    const QImage second =
        QImage(folder_.filePath(QStringLiteral("run-00002.png"))).convertToFormat(QImage::Format_Grayscale8);
    const auto expected = cameraFrame(camsim::pfnc::Mono8, kFirstBlock + 2);
    ASSERT_EQ(second.size(), QSize(kWidth, kHeight));
    for (std::uint32_t y = 0; y < kHeight; ++y)
        ASSERT_EQ(
            std::memcmp(second.constScanLine(static_cast<int>(y)), expected.data() + y * kWidth, kWidth), 0);
}

// The statistics window's text in a row's column.
QString cellText(const CStatisticsWindow& window, const QString& row, int column) {
    // A missing table, row or cell gives an empty text instead of a crash, so a test can poll
    // before the table has been filled.
    const auto* table = window.findChild<QTableWidget*>(QStringLiteral("1020"));
    for (int r = 0; table != nullptr && r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == row)
            return table->item(r, column) != nullptr ? table->item(r, column)->text() : QString();
    }
    return {};
}

TEST_F(PlaybackWindowTest, statisticsShowTheFilesFramesAndRateFromItsTimestamps) {
    open(camsim::pfnc::Mono8, /*skipABlock=*/true);
    window_->runCommand(command::kStatistics);
    CStatisticsWindow* statistics = window_->statisticsWindow();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(window_->toolbarAction(command::kStatistics)->isChecked());
    // Columns of the statistics table; column 0 holds the row's name, which cellText() searches.
    constexpr int kLast = 1;
    constexpr int kMin = 2;
    constexpr int kMax = 3;
    constexpr int kAverage = 4;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cellText(*statistics, QStringLiteral("Frames"), kLast) == "20"; }, 5000));
    // 25 frames per second of device time, every interval 40 ms, over 19 intervals.
    EXPECT_EQ(cellText(*statistics, QStringLiteral("FrameRate_mHz"), kAverage), "25000");
    EXPECT_EQ(cellText(*statistics, QStringLiteral("FrameInterval_us"), kMin), "40000");
    EXPECT_EQ(cellText(*statistics, QStringLiteral("FrameInterval_us"), kMax), "40000");
    // From the first timestamp to the last: 19 intervals of 40 ms, not 20.
    EXPECT_EQ(cellText(*statistics, QStringLiteral("Duration_ms"), kLast), "760");
    // Block 110, between frame 9 with block 109 and frame 10 with block 111.
    EXPECT_EQ(cellText(*statistics, QStringLiteral("MissingBlocks"), kLast), "1");
    EXPECT_EQ(cellText(*statistics, QStringLiteral("ShownFrame"), kLast), "1");
    EXPECT_EQ(cellText(*statistics, QStringLiteral("ShownFrame"), kMax), "20");
    // The rows of the frame shown follow the window.
    window_->seek(12);
    ASSERT_TRUE(shows(12));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cellText(*statistics, QStringLiteral("ShownFrame"), kLast) == "13"; }, 5000));
    // Frame index 12 at 40 ms a frame is 480 ms after the first, whose timestamp is 0; the row
    // above counts it from 1, as 13.
    EXPECT_EQ(cellText(*statistics, QStringLiteral("Timestamp_ms"), kLast), "480");
    EXPECT_EQ(cellText(*statistics, QStringLiteral("FrameInterval_us"), kLast), "40000");
    EXPECT_EQ(cellText(*statistics, QStringLiteral("FrameRate_mHz"), kLast), "25000");
    // The same command closes the window again. The pointer taken above is not used after this;
    // the window is asked for anew below.
    window_->runCommand(command::kStatistics);
    EXPECT_EQ(window_->statisticsWindow(), nullptr);
    EXPECT_FALSE(window_->menuAction(command::kStatistics)->isChecked());
    // Closed by the user: gone, and the toggles say so.
    window_->runCommand(command::kStatistics);
    ASSERT_NE(window_->statisticsWindow(), nullptr);
    // What Qt calls when a user dismisses a dialog with Escape. The window is gone at once, but
    // the toolbar button may need the event loop to catch up, hence the wait.
    window_->statisticsWindow()->reject();
    EXPECT_EQ(window_->statisticsWindow(), nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !window_->toolbarAction(command::kStatistics)->isChecked(); }, 2000));
}

} // namespace
} // namespace varda::testing
