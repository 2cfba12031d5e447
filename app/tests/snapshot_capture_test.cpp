// The single snapshot of a playing stream: the copy of the last shown frame and its save off the GUI
// thread.
#include "camera/snapshots/snapshot_saver.h"
#include "camera/snapshots/snapshot_source.h"
#include "support/stream_fixture.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace varda::testing {
namespace {

class SnapshotCaptureTest : public StreamTest {
protected:
    // A played stream that showed one 64 x 48 Mono8 frame with the given bytes.
    CameraStream& showOneFrame(const std::vector<std::uint8_t>& bytes) {
        CameraStream& s = prepare();
        s.setMaximumDisplayRate(10000);
        EXPECT_TRUE(s.StartPlaying());
        EXPECT_TRUE(deliver(64, 48, bytes));
        EXPECT_TRUE(eventually([&] { return s.frameCount() == 1; }));
        EXPECT_TRUE(s.StopThread());
        return s;
    }
    static std::vector<std::uint8_t> pattern() {
        std::vector<std::uint8_t> bytes(64 * 48);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        return bytes;
    }
};

TEST_F(SnapshotCaptureTest, NoFrameShownGivesNoCopy) {
    CameraStream& s = prepare();
    EXPECT_TRUE(captureSnapshot(s, SnapshotKind::Image).empty());
    SnapshotSaver saver;
    EXPECT_FALSE(saver.save("/nonexistent/never.bmp", captureSnapshot(s, SnapshotKind::Image)));
}

TEST_F(SnapshotCaptureTest, CopiesTheShownFrameAndSavesItOffTheGuiThread) {
    const std::vector<std::uint8_t> bytes = pattern();
    CameraStream& s = showOneFrame(bytes);
    SnapshotCopy copy = captureSnapshot(s, SnapshotKind::Image);
    ASSERT_FALSE(copy.empty());
    const SnapshotPicture& picture = copy.picture();
    EXPECT_EQ(picture.width, 64u);
    EXPECT_EQ(picture.height, 48u);
    EXPECT_EQ(picture.bytesPerPixel, 1u);
    ASSERT_EQ(std::vector<std::uint8_t>(picture.pixels, picture.pixels + picture.bytes()), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snap.png"));
    SnapshotSaver saver;
    QSignalSpy finished(&saver, &SnapshotSaver::finished);
    ASSERT_TRUE(saver.save(path.toStdString(), std::move(copy)));
    EXPECT_TRUE(saver.busy());
    EXPECT_FALSE(saver.save(path.toStdString(), captureSnapshot(s, SnapshotKind::Image))) << "one at a time";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.front().front().toString(), QString());
    EXPECT_FALSE(saver.busy());
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qGray(image.pixel(5, 0)), bytes[5]);
    EXPECT_EQ(qGray(image.pixel(63, 47)), bytes[64 * 48 - 1]);
}

TEST_F(SnapshotCaptureTest, AFailedSaveSaysSo) {
    CameraStream& s = showOneFrame(pattern());
    SnapshotSaver saver;
    QSignalSpy finished(&saver, &SnapshotSaver::finished);
    ASSERT_TRUE(saver.save("/nonexistent-folder/snap.tif", captureSnapshot(s, SnapshotKind::TiffSamples)));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.front().front().toString(),
              "Failed to save the snapshot /nonexistent-folder/snap.tif");
}

} // namespace
} // namespace varda::testing
