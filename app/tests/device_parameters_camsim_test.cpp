// A camera window's device-parameters window on a simulated camera over loopback through the real
// producer: the toggle, changes made in the explorer reaching the stream (a new stream for the geometry,
// none for the exposure, play and stop from the acquisition commands), the lock while acquiring, and the
// window's answer to each changed feature it is told of.
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_commands.h"
#include "camera/window/camera_window.h"
#include "camera/window/status_line.h"
#include "camera/window/video_window.h"
#include "support/camsim_device.h"
#include "support/recording_message_boxes.h"
#include "ui/window_messages.h"

#include <GenApi/GenApi.h>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <bit>
#include <camsim/simulator.h>
#include <client/corvan_producer.h>
#include <explorer/genicam_explorer.h>
#include <gtest/gtest.h>
#include <optional>

namespace varda::testing {
namespace {

// The explorer's item roles a host may use: the feature's name, why it is locked, run a command.
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kLockReasonRole = Qt::UserRole + 6;
constexpr int kExecuteRole = Qt::UserRole + 8;
// Status-line parts: play state, size.
constexpr int kPartState = 0;
constexpr int kPartSize = 2;

// Cameras of these tests live in 127.24.<block>.1; each test has its own block, since the tests run in
// parallel, each in its own process.
camsim::CameraOptions camera(int block) {
    camsim::CameraOptions options = camsimCamera(24, block, "Parameters Camera");
    options.width = 128;
    options.height = 96;
    options.pixelFormat = "Mono8";
    options.fps = 50;
    return options;
}

class NoOwner final : public CameraWindowOwner {
public:
    void openStreamWindow(const CameraWindow&, std::uint32_t) override {}
    void cameraWindowClosed(CameraWindow&) override {}
};

class DeviceParametersTest : public ::testing::Test {
protected:
    ~DeviceParametersTest() override {
        // The window closes the device with its last record; the producer's handle is ours.
        window_.reset();
        closeCamsimDevice(producer_, producerHandle_, 0);
    }

    // A shown camera window on the camera of this block, stopped, its stream prepared.
    void open(int block) {
        const camsim::CameraOptions options = camera(block);
        if (const std::string failure = startCamsim(simulator_, options); !failure.empty())
            VARDA_CAMSIM_CANNOT_START(failure);
        GcHandle device = 0;
        openCamsimDevice(producer_, options, producerHandle_, device);
        ASSERT_FALSE(HasFatalFailure());
        window_ = std::make_unique<CVideoWindow>(producer_, boxes_, owner_, producerHandle_, device, 0);
        ASSERT_TRUE(window_->ready());
        window_->initialise();
        window_->show();
        ASSERT_TRUE(window_->stream().hasDataStream()) << errors();
    }

    CVideoWindow& window() { return *window_; }

    bool play() {
        const std::uint32_t before = window_->stream().frameCount();
        window_->runCommand(command::kPlay);
        return QTest::qWaitFor([&] { return window_->stream().frameCount() >= before + 3; }, 10000);
    }

    CCameraConfigDlg& openParameters() {
        if (!window_->deviceParameters().open())
            window_->runCommand(command::kDeviceParameters);
        CCameraConfigDlg* dialog = window_->deviceParameters().dialog();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->explorer().loadError().isEmpty()) << dialog->explorer().loadError().toStdString();
        return *dialog;
    }

    // The explorer's value cell of a feature, found as the user sees it.
    static QModelIndex value(CCameraConfigDlg& dialog, const char* feature) {
        const QAbstractItemModel* model = dialog.findChild<QTreeView*>(QStringLiteral("features"))->model();
        const QModelIndexList found =
            model->match(model->index(0, 0), kNameRole, QString::fromLatin1(feature), 1,
                         Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(1);
    }
    // What the user confirms in the feature's editor, or the click on a command's button.
    static bool change(CCameraConfigDlg& dialog, const char* feature, const QVariant& newValue,
                       int role = Qt::EditRole) {
        const QModelIndex cell = value(dialog, feature);
        return cell.isValid() && const_cast<QAbstractItemModel*>(cell.model())->setData(cell, newValue, role);
    }
    static bool editable(CCameraConfigDlg& dialog, const char* feature) {
        return (value(dialog, feature).flags() & Qt::ItemIsEditable) != 0;
    }

    // The camera's register behind a feature, read from the simulator rather than through the kit.
    std::uint32_t deviceRegister(const char* registerNode) {
        GenApi::CNodeMapRef map{"Device"};
        map._LoadXMLFromString(simulator_->description(0).c_str());
        GenApi::CRegisterPtr reg = map._GetNode(registerNode);
        return simulator_->readRegister(0, static_cast<std::uint32_t>(reg->GetAddress()));
    }

    QString statusPart(int part) const { return window_->statusLine().partText(part); }

    std::string errors() const { return boxes_.transcript(); }

    std::optional<camsim::Simulator> simulator_;
    client::CorvanProducer producer_;
    RecordingMessageBoxes boxes_;
    NoOwner owner_;
    GcHandle producerHandle_ = 0;
    std::unique_ptr<CVideoWindow> window_;
};

TEST_F(DeviceParametersTest, TheCommandTogglesTheWindowAndItsCheckMarks) {
    open(1);
    if (IsSkipped())
        return;
    QAction* menu = window().menuAction(command::kDeviceParameters);
    QAction* button = window().toolbarAction(command::kDeviceParameters);
    ASSERT_TRUE(menu->isEnabled());
    EXPECT_EQ(button->toolTip(), "Show device parameters");

    QPointer<CCameraConfigDlg> first = &openParameters();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Device Configuration");
    EXPECT_EQ(first->parentWidget(), &window());
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->toolTip(), "Hide device parameters");
    EXPECT_TRUE(value(*first, "Width").isValid()) << "the explorer reads the camera's own description";

    window().runCommand(command::kDeviceParameters);
    EXPECT_FALSE(window().deviceParameters().open());
    EXPECT_FALSE(menu->isChecked());
    EXPECT_EQ(button->toolTip(), "Show device parameters");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "destroyed";

    CCameraConfigDlg& second = openParameters();
    second.close(); // the close box
    window().refresh();
    EXPECT_FALSE(window().deviceParameters().open());
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(button->isChecked());

    // A window destroyed with its device-parameters window open takes it along first.
    QPointer<CCameraConfigDlg> third = &openParameters();
    window_.reset();
    EXPECT_TRUE(third.isNull());
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

TEST_F(DeviceParametersTest, WidthChangedWhileStoppedMakesTheStreamAnewAtTheNewSize) {
    open(2);
    if (IsSkipped())
        return;
    EXPECT_EQ(statusPart(kPartSize), " 128 X 96");
    CCameraConfigDlg& dialog = openParameters();
    ASSERT_TRUE(change(dialog, "Width", 64));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().stream().imageWidth() == 64; }, 5000));
    EXPECT_EQ(statusPart(kPartSize), " 64 X 96");
    EXPECT_TRUE(boxes_.boxes.empty()) << "no question while stopped: " << errors();
    EXPECT_FALSE(window().stream().playing());
    ASSERT_TRUE(play()) << errors();
}

TEST_F(DeviceParametersTest, ExposureChangedWhilePlayingTakesEffectWithoutANewStream) {
    open(3);
    if (IsSkipped())
        return;
    ASSERT_TRUE(play()) << errors();
    const GcHandle stream = window().stream().dataStream();
    CCameraConfigDlg& dialog = openParameters();
    ASSERT_TRUE(change(dialog, "ExposureTime", 2500.0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::bit_cast<float>(deviceRegister("ExposureTimeReg")) == 2500.0F; }, 5000));
    const std::uint32_t frames = window().stream().frameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().stream().frameCount() > frames + 3; }, 5000));
    EXPECT_TRUE(window().stream().playing());
    EXPECT_EQ(window().stream().dataStream(), stream);
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

TEST_F(DeviceParametersTest, TheAcquisitionCommandsOfTheExplorerPlayAndStopTheWindow) {
    open(4);
    if (IsSkipped())
        return;
    CCameraConfigDlg& dialog = openParameters();
    ASSERT_TRUE(change(dialog, "AcquisitionStart", true, kExecuteRole));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().stream().playing(); }, 5000));
    EXPECT_EQ(statusPart(kPartState), "   PLAYING");
    const std::uint32_t frames = window().stream().frameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().stream().frameCount() > frames; }, 5000));

    ASSERT_TRUE(change(dialog, "AcquisitionStop", true, kExecuteRole));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window().stream().playing(); }, 5000));
    EXPECT_EQ(statusPart(kPartState), "   STOPPED");
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

TEST_F(DeviceParametersTest, WidthIsLockedWhileAcquiringAndFreeAfterTheStop) {
    open(5);
    if (IsSkipped())
        return;
    CCameraConfigDlg& dialog = openParameters();
    // Editable once the explorer's device thread has read it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editable(dialog, "Width"); }, 5000));
    ASSERT_TRUE(play()) << errors();
    // Set by the acquisition thread, delivered on the GUI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editable(dialog, "Width"); }, 5000));
    EXPECT_FALSE(value(dialog, "Width").data(kLockReasonRole).toString().isEmpty());
    EXPECT_EQ(dialog.explorer().GetProperty(5), explorer::PropertyValue(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editable(dialog, "ExposureTime"); }, 5000))
        << "not locked by the device";

    window().runCommand(command::kStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editable(dialog, "Width"); }, 5000));
    EXPECT_EQ(dialog.explorer().GetProperty(5), explorer::PropertyValue(false));

    // Opened while playing, it is locked from the start.
    window().runCommand(command::kDeviceParameters);
    ASSERT_TRUE(play()) << errors();
    CCameraConfigDlg& reopened = openParameters();
    EXPECT_EQ(reopened.explorer().GetProperty(5), explorer::PropertyValue(true));
    EXPECT_FALSE(editable(reopened, "Width"));
}

// The window's answer to a changed feature, sent as the device-parameters window sends it.
struct ReactionCase {
    int block; // of the camera's address
    const char* feature;
    bool playing;
    BoxAnswer answer; // to the question, if one comes
    bool asked;
    long result;
    bool playingAfter;
    bool newStream;
};

constexpr ReactionCase kReactionCases[] = {
    {11, "ExposureTime", true, BoxAnswer::Yes, false, 0, true, false},
    {12, "width", true, BoxAnswer::Yes, false, 0, true, false}, // not the listed "Width"
    {13, "PixelFormat", true, BoxAnswer::No, true, 1, true, false},
    {14, "OffsetX", true, BoxAnswer::Yes, true, 0, false, true},
    {15, "GevSCPSPacketSize", false, BoxAnswer::Yes, false, 0, false, true},
    {16, "AcquisitionStop", true, BoxAnswer::Yes, false, 0, false, false},
    {17, "AcquisitionStart", false, BoxAnswer::Yes, false, 0, true, false},
};

void PrintTo(const ReactionCase& c, std::ostream* out) {
    *out << c.feature << (c.playing ? " while playing" : " while stopped");
}

class ParameterReactionTest : public DeviceParametersTest,
                              public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(ParameterReactionTest, FollowsTheFeature) {
    const ReactionCase& c = GetParam();
    open(c.block);
    if (IsSkipped())
        return;
    if (c.playing) {
        ASSERT_TRUE(play()) << errors();
    }
    const GcHandle stream = window().stream().dataStream();
    boxes_.answers = {c.answer};

    EXPECT_EQ(sendMessage(&window(), WM_PARAMETER_CHANGED, c.feature), c.result);
    // The new stream is posted: it is made once the sender has its answer; the stop it needs is not.
    EXPECT_EQ(window().stream().dataStream(), stream);
    if (c.asked && c.answer == BoxAnswer::Yes) {
        EXPECT_FALSE(window().stream().playing()) << "stopped before the answer";
    }
    QTest::qWait(100);
    QApplication::sendPostedEvents();

    ASSERT_EQ(boxes_.boxes.size(), c.asked ? 1u : 0u) << errors();
    if (c.asked) {
        EXPECT_EQ(boxes_.boxes[0].caption, "Attention");
        EXPECT_EQ(boxes_.boxes[0].text,
                  "Changing this parameter requires stopping acquisition\nDo you want to do it now?");
        EXPECT_EQ(boxes_.boxes[0].icon, BoxIcon::Warning);
        EXPECT_EQ(boxes_.boxes[0].buttons, BoxButtons::YesNo);
    }
    EXPECT_EQ(window().stream().playing(), c.playingAfter);
    if (c.playing || c.playingAfter) {
        EXPECT_EQ(statusPart(kPartState), c.playingAfter ? "   PLAYING" : "   STOPPED");
    }
    EXPECT_EQ(window().stream().dataStream() != stream, c.newStream);
    ASSERT_TRUE(window().stream().hasDataStream()) << errors();
    if (!c.playingAfter) {
        EXPECT_TRUE(play()) << "plays again: " << errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Features, ParameterReactionTest, ::testing::ValuesIn(kReactionCases));

} // namespace
} // namespace varda::testing
