// Camera windows on simulated cameras over loopback through the real producer: opening from the tree,
// bringing a window back, stream windows sharing their device, closing, the title and status line,
// play and stop, a camera that vanishes, the view figures and every supported pixel format on screen.
#include "camera/analysis/analysis_companion.h"
#include "camera/statistics/statistics_plots.h"
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_commands.h"
#include "camera/window/device_handle_registry.h"
#include "camera/window/status_line.h"
#include "camera/window/video_window.h"
#include "shell/task_page.h"
#include "support/camsim_device.h"
#include "support/gvcp_capture.h"
#include "support/holding_helper.h"
#include "support/modal_answer.h"
#include "support/shell_fixture.h"
#include "ui/wait_dlg.h"
#include "ui/window_messages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <bit>
#include <camsim/simulator.h>
#include <chrono>
#include <client/corvan_producer.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pixmill.h>
#include <set>
#include <string>
#include <vector>
#include <wire/gvcp_header.h>

namespace varda::testing {
namespace {

// Cameras of this program live in 127.3.<block>.x, one block per test (the tests run in parallel, each
// in its own process); discovery's tests use the blocks below 20.
camsim::CameraOptions camera(int block, int host, const std::string& pixelFormat = "BayerRG8",
                             std::uint32_t width = 64, std::uint32_t height = 48) {
    camsim::CameraOptions options;
    options.address = "127.3." + std::to_string(block) + "." + std::to_string(host);
    options.vendor = "Camsim";
    options.model = "Window Test";
    // Twelve hex digits and the terminator. Block and host fill two digits each, so block 20, host
    // 1 gives 02CB40140001; both have to stay at or below 255, in the MAC as in the address. Tree
    // names and the search after a loss go by the MAC, so two cameras must not share one.
    char mac[13];
    std::snprintf(mac, sizeof mac, "02CB%02X%02X00%02X", 0x40, block, host);
    options.mac = mac;
    options.width = width;
    options.height = height;
    options.pixelFormat = pixelFormat;
    options.fps = 25;
    return options;
}

// The name under which the tree lists the camera: vendor, model and MAC, joined by double colons.
// openFromTree() searches for it as an exact match and the window titles start with it, so the
// separators matter.
std::string deviceName(const camsim::CameraOptions& options) {
    return options.vendor + "::" + options.model + "::MAC" + options.mac;
}

// Runs the main window against simulated cameras of its own. start() brings up the cameras first,
// then the window and its discovery; openFromTree() makes a camera window the way a user does, and
// playUntilPainted() gets it moving. Message boxes are recorded instead of shown, so a test can
// check which ones came up, or that none did.
class CameraWindowTest : public ::testing::Test {
protected:
    // alsoDiscover: addresses a camera may come back under later, which discovery asks too.
    void start(std::vector<camsim::CameraOptions> cameras,
               const std::vector<std::string>& alsoDiscover = {}) {
        // The list of addresses is built before the vector is moved into the simulator. The second
        // loop puts a comma in front of each address without a check, so cameras must hold at
        // least one entry.
        std::string addresses;
        for (const auto& options : cameras)
            addresses += (addresses.empty() ? "" : ",") + options.address;
        for (const std::string& address : alsoDiscover)
            addresses += "," + address;
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", addresses.c_str(), 1);
        simulator_.emplace(std::move(cameras));
        try {
            simulator_->start();
        } catch (const std::exception& error) {
            VARDA_CAMSIM_CANNOT_START(std::string("cannot start the simulated cameras: ") + error.what());
        }
        // Made only once the cameras answer and the environment is set, so that the discovery
        // started below asks the addresses just listed.
        dlg_ = std::make_unique<CVardaSoftwareDlg>(producer_, boxes_, false);
        dlg_->show();
        dlg_->DiscoverDevices();
    }

    // Selects the device's tree item and opens it; the window it made, or null. (The tests' discovery
    // asks only their own cameras, so no parallel test process probes, and briefly controls, them.)
    CVideoWindow* openFromTree(const camsim::CameraOptions& options) {
        const auto found = dlg_->tree().findItems(QString::fromStdString(deviceName(options)),
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            return nullptr;
        dlg_->tree().setCurrentItem(found.first());
        // The count tells a new window from none. Without it a failed opening, or one that only
        // brought an open window back, could hand the test a window that was opened earlier.
        const std::size_t before = dlg_->cameraWindows().count();
        dlg_->OpenSelectedDevice();
        if (dlg_->cameraWindows().count() == before)
            return nullptr;
        return qobject_cast<CVideoWindow*>(dlg_->cameraWindows().lastOpened());
    }

    // Plays until the window has painted `frames` frames.
    static bool playUntilPainted(CVideoWindow& window, std::uint64_t frames) {
        // The count is taken before Play, so frames painted in an earlier run do not count: with 5
        // painted and 2 asked for, the wait ends at 7. Waiting runs the event loop, which painting
        // needs. The window is still playing on return; a test that compares pixels has to stop it
        // first.
        const std::uint64_t before = window.paintedFrames();
        window.runCommand(command::kPlay);
        return QTest::qWaitFor([&] { return window.paintedFrames() >= before + frames; }, 10000);
    }

    std::string errors() const { return boxes_.transcript(); }

    // Whether the producer still takes this device handle: false once the device has been closed.
    bool deviceAnswers(GcHandle device) {
        // Asks the producer directly for a piece of information about the device, so the answer
        // does not depend on what the windows or the handle registry hold.
        char vendor[256] = {};
        std::uint32_t size = sizeof vendor;
        return producer_.DevGetInfo(device, DeviceInfo::Vendor, vendor, size) == kGcSuccess;
    }

    std::optional<camsim::Simulator> simulator_;
    client::CorvanProducer producer_;
    RecordingMessageBoxes boxes_;
    // Declared last and so destroyed first: the main window goes while the producer, the boxes and
    // the simulated cameras it works with still exist.
    std::unique_ptr<CVardaSoftwareDlg> dlg_;
};

TEST_F(CameraWindowTest, OpensTheSelectedDeviceIntoItsStreamZeroWindow) {
    const auto options = camera(20, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    EXPECT_EQ(window->windowTitle().toStdString(), deviceName(options) + " [Video stream 0]");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("130"));
    EXPECT_EQ(window->streamIndex(), 0u);
    EXPECT_EQ(CWaitDlg::current(), nullptr) << "the wait window closed with the opening";
    EXPECT_FALSE(dlg_->pollTimer().isActive()) << "an open from the tree stops the poll";

    // The status line right after initialisation.
    const StatusLine& status = window->statusLine();
    // Parts are read by number throughout: 0 the state, 1 the frame count, 2 the image size, 3 the
    // pixel format, 4 the frame rate, 7 the zoom, 8 the angle and 9 the clicked pixel. The leading
    // blanks belong to the text and are compared too.
    EXPECT_EQ(status.partText(2), QStringLiteral(" 64 X 48"));
    EXPECT_EQ(status.partText(3), QStringLiteral(" BayerRG8"));
    EXPECT_EQ(status.partText(7), QStringLiteral(" 100 %"));
    EXPECT_EQ(status.partText(8), QStringLiteral(" 0\u00B0"));
    // The window is narrower than the line's fixed edges: its parts share the room it has.
    EXPECT_EQ(status.width(), window->clientArea().width());
    // QRect::right() is the last column inside the rectangle, so a part that ends flush with the
    // line has right() equal to width() - 1.
    EXPECT_LE(status.partRect(9).right(), status.width() - 1) << "the readout lies outside the window";

    // The main window's idle forwarding refreshes the window: Play comes on.
    EXPECT_FALSE(window->toolbarAction(command::kPlay)->isEnabled()) << "off until the first refresh";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->toolbarAction(command::kPlay)->isEnabled(); }, 2000));
    // A one-stream device: "&0" alone is enabled, and checked while its window is open.
    for (std::size_t i = 0; i < command::kOpenStream.size(); ++i) {
        const QAction* item = window->menuAction(command::kOpenStream[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("&%1").arg(i));
        EXPECT_EQ(item->isEnabled(), i == 0) << i;
        EXPECT_EQ(item->isChecked(), i == 0) << i;
    }
    EXPECT_TRUE(window->toolbarAction(command::kPlay)->isEnabled());
    EXPECT_FALSE(window->toolbarAction(command::kStop)->isEnabled());
    EXPECT_FALSE(window->menuAction(command::kSaveSnapshot)->isEnabled()) << "greyed while stopped";
}

struct MenuItem {
    const char* text;
    int command;
};

TEST_F(CameraWindowTest, MenuAndToolbarCarryTheirCommandsAndTheTogglesTellTheNextAction) {
    const auto options = camera(20, 2);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    const MenuItem items[] = {
        {"&Play", command::kPlay},
        {"&Stop", command::kStop},
        {"&Record...", command::kRecord},
        {"Open &recording...", command::kOpenRecording},
        {"&More...", command::kOpenStreamMore},
        {"&Save snapshot...", command::kSaveSnapshot},
        {"Save &multi snapshot", command::kMultiSnapshot},
        {"&Export...", command::kExportConfiguration},
        {"&Import...", command::kImportConfiguration},
        {"&Device parameters", command::kDeviceParameters},
        {"&Video", command::kVideo},
        {"&Statistics", command::kStatistics},
        {"&Histogram", command::kHistogram},
        {"Saturation &marks", command::kSaturationMarks},
        {"Zoom &in", command::kZoomIn},
        {"Zoom &out", command::kZoomOut},
        {"&Fit to window", command::kFitToWindow},
        {"&Actual pixels", command::kActualPixels},
        {"&Left 90\u00B0", command::kRotateLeft},
        {"&Right 90\u00B0", command::kRotateRight},
        {"&Image timeout...", command::kImageTimeout},
        {"&Buffer size...", command::kBufferSize},
        {"M&ulticast address...", command::kMulticastAddress},
        {"&Max. display FPS...", command::kMaxDisplayRate},
    };
    for (const MenuItem& item : items) {
        const QAction* action = window->menuAction(item.command);
        ASSERT_NE(action, nullptr) << item.text;
        // An action carries its number twice, as object name and as data. fromUtf8() is needed for
        // the two entries with a degree sign.
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text));
        EXPECT_EQ(action->objectName(), QString::number(item.command));
        EXPECT_EQ(action->data().toInt(), item.command);
    }

    // Eighteen places on the toolbar, five of them separators, then a separator and the record button.
    const QList<QAction*> buttons = window->toolBar()->actions();
    ASSERT_EQ(buttons.size(), 20);
    // The expected places from left to right; 0 stands for a separator, which works as long as no
    // command has the number 0.
    const int order[] = {command::kPlay,
                         command::kStop,
                         0,
                         command::kDeviceParameters,
                         0,
                         command::kVideo,
                         command::kStatistics,
                         0,
                         command::kZoomIn,
                         command::kZoomOut,
                         command::kFitToWindow,
                         command::kActualPixels,
                         0,
                         command::kRotateLeft,
                         command::kRotateRight,
                         0,
                         command::kHistogram,
                         command::kSaturationMarks,
                         0,
                         command::kRecord};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(buttons[i]->isSeparator(), order[i] == 0) << i;
        if (order[i] == 0)
            continue;
        EXPECT_EQ(buttons[i]->data().toInt(), order[i]) << i;
        EXPECT_EQ(buttons[i]->icon().actualSize(QSize(22, 22)), QSize(22, 22)) << i;
    }
    EXPECT_EQ(window->toolbarAction(command::kPlay)->toolTip(), QStringLiteral("Play video"));
    EXPECT_EQ(window->toolbarAction(command::kRotateRight)->toolTip(),
              QStringLiteral("Rotate right 90\u00B0"));
    EXPECT_EQ(window->toolbarAction(command::kStatistics)->toolTip(), QStringLiteral("Show statistics"));
    EXPECT_EQ(window->toolbarAction(command::kDeviceParameters)->toolTip(),
              QStringLiteral("Show device parameters"));
    EXPECT_EQ(window->toolbarAction(command::kHistogram)->toolTip(), QStringLiteral("Show histogram"));
    EXPECT_EQ(window->toolbarAction(command::kSaturationMarks)->toolTip(),
              QStringLiteral("Mark saturated pixels"));

    // Video is one switch in two places: triggering the toolbar button must also uncheck the menu
    // item, and triggering the menu item must check the button again. The tooltip names what the
    // next click would do, so it offers to hide the video while the video is shown.
    QAction* video = window->toolbarAction(command::kVideo);
    EXPECT_TRUE(video->isChecked());
    EXPECT_EQ(video->toolTip(), QStringLiteral("Do not show video"));
    video->trigger();
    EXPECT_FALSE(window->stream().showVideo());
    EXPECT_FALSE(video->isChecked());
    EXPECT_FALSE(window->menuAction(command::kVideo)->isChecked());
    EXPECT_EQ(video->toolTip(), QStringLiteral("Show video"));
    window->menuAction(command::kVideo)->trigger();
    EXPECT_TRUE(window->stream().showVideo());
    EXPECT_TRUE(video->isChecked());
    EXPECT_EQ(video->toolTip(), QStringLiteral("Do not show video"));
}

TEST_F(CameraWindowTest, ClosingWhilePlayingStopsReleasesAndClosesTheDevice) {
    const auto options = camera(21, 2);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();
    // Copied before the window closes, since the window object is deleted below while the producer
    // and the registry are still asked about these handles.
    const GcHandle device = window->device();
    const GcHandle stream = window->stream().dataStream();

    window->close();
    // The closed window is deleted through a deferred-delete event, which Qt holds back until
    // control returns to the event loop. Sending these events by hand completes the deletion
    // before the checks that follow. The window pointer must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg_->cameraWindows().empty());
    EXPECT_EQ(DeviceHandleRegistry::instance().users(device), 0u);
    std::uint64_t delivered = 0;
    std::uint32_t size = sizeof delivered;
    EXPECT_NE(producer_.DSGetStreamInfo(stream, 1, &delivered, size), kGcSuccess) << "the stream is closed";
    EXPECT_FALSE(deviceAnswers(device)) << "and the device";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

TEST_F(CameraWindowTest, OpeningAnOpenDeviceBringsItsWindowBack) {
    const auto options = camera(21, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    window->showMinimized();
    const GcHandle device = window->device();

    // Called directly, with the device still the selected item: openFromTree() would return null
    // here, as no window is added.
    dlg_->OpenSelectedDevice();
    EXPECT_EQ(dlg_->cameraWindows().count(), 1u) << "no second window";
    EXPECT_EQ(DeviceHandleRegistry::instance().users(device), 1u) << "no second opening";
    EXPECT_FALSE(window->isMinimized()) << "restored to its normal size";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

TEST_F(CameraWindowTest, StreamWindowsShareTheirDeviceWhichClosesWithTheLast) {
    auto options = camera(22, 1);
    options.streams = 2;
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* first = openFromTree(options);
    ASSERT_NE(first, nullptr) << errors();
    EXPECT_EQ(first->numberOfStreams(), 2u);
    const GcHandle device = first->device();

    first->runCommand(command::kOpenStream[1]);
    ASSERT_EQ(dlg_->cameraWindows().count(), 2u) << errors();
    // The second window was not opened from the tree, so it is looked up by the title it should
    // have for stream 1.
    CVideoWindow* second = CVideoWindow::findByTitle(first->BuildWindowTitle(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->device(), device) << "one handle for both streams";
    EXPECT_EQ(second->streamIndex(), 1u);
    EXPECT_NE(second->pos(), first->pos()) << "the second window opened on top of the first";
    EXPECT_TRUE(second->screen()->availableGeometry().contains(second->frameGeometry()));
    EXPECT_EQ(DeviceHandleRegistry::instance().users(device), 2u);
    // Brings the menu states up to date now instead of waiting for the main window's idle
    // forwarding.
    first->refresh();
    EXPECT_TRUE(first->menuAction(command::kOpenStream[1])->isEnabled());
    EXPECT_TRUE(first->menuAction(command::kOpenStream[1])->isChecked());

    first->runCommand(command::kOpenStream[1]);
    EXPECT_EQ(dlg_->cameraWindows().count(), 2u) << "the open stream window is brought back";

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlg_->cameraWindows().count(), 1u);
    EXPECT_EQ(dlg_->cameraWindows().lastOpened(), nullptr) << "a closed window forgets the last opened one";
    EXPECT_TRUE(dlg_->pollTimer().isActive()) << "closing restarts the poll";
    // Each window counts as one user of the handle. One is left, so the device has to go on
    // answering; when the second window closes below, the count reaches 0 and the producer no
    // longer takes the handle.
    EXPECT_EQ(DeviceHandleRegistry::instance().users(device), 1u);
    EXPECT_TRUE(deviceAnswers(device)) << "the device stays open for the second window";

    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg_->cameraWindows().empty());
    EXPECT_EQ(DeviceHandleRegistry::instance().users(device), 0u);
    EXPECT_FALSE(deviceAnswers(device)) << "the last window closed the device";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

// The poll restarted by a closed window fires while another stream window opens: it comes back after
// the opening instead of staying off for good.
TEST_F(CameraWindowTest, APollDuringAnOpeningWaitsItsTurn) {
    auto options = camera(22, 2);
    options.streams = 2;
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* first = openFromTree(options);
    ASSERT_NE(first, nullptr) << errors();
    first->runCommand(command::kOpenStream[1]);
    CVideoWindow* second = CVideoWindow::findByTitle(first->BuildWindowTitle(1));
    ASSERT_NE(second, nullptr) << errors();
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dlg_->pollTimer().isActive()) << "closing restarts the poll";

    // Counts only the polls that fire while the main window is busy: busy() adds 1 or 0 at each
    // timeout. For a timeout to arrive at all, events have to be handled inside runCommand(),
    // since the opening runs on this same thread.
    int pollsWhileOpening = 0;
    const QMetaObject::Connection watch = QObject::connect(&dlg_->pollTimer(), &QTimer::timeout, dlg_.get(),
                                                           [&] { pollsWhileOpening += dlg_->busy(); });
    second->runCommand(command::kOpenStream[0]);
    QObject::disconnect(watch);
    ASSERT_EQ(dlg_->cameraWindows().count(), 2u) << errors();
    // Shows that the case was met: with no poll during the opening, the check after this one would
    // hold without testing anything.
    ASSERT_GT(pollsWhileOpening, 0) << "the poll did not fire during the opening";
    EXPECT_TRUE(dlg_->pollTimer().isActive()) << "a poll during an opening stopped the poll for good";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

// A camera larger than the screen: the window opens whole on the screen's available area, with its
// title bar on it; a set-up of the same image size keeps the size the user chose, a new image size
// sizes it anew, inside the screen again.
TEST_F(CameraWindowTest, AWindowLargerThanTheScreenOpensWholeOnIt) {
    const auto options = camera(23, 2, "Mono8", 1280, 1024);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    const QRect available = window->screen()->availableGeometry();
    // The test needs a screen too small for the 1024 rows plus what surrounds them; on a taller
    // one the window would fit and nothing would be tested.
    ASSERT_LT(available.height(), 1024 + 100) << "the screen is large enough for the whole window";
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    EXPECT_GE(window->frameGeometry().top(), available.top()) << "the title bar is above the screen";
    EXPECT_EQ(window->view().imageWidth(), 1280);
    EXPECT_EQ(window->horizontalBar().maximum(), 1280) << "the scroll bars reach the rest";

    window->resize(500, 400);
    // Posted and then delivered at once to this window, so the restart has been handled before the
    // size is compared. 500 x 400 plays the size a user chose, different from the one the image
    // would give.
    postMessage(window, WM_RESTART_STREAM);
    QCoreApplication::sendPostedEvents(window);
    EXPECT_EQ(window->size(), QSize(500, 400)) << "a set-up of the same image size sized the window anew";

    // A new image size: the window is sized for it, and no larger than the screen.
    using Features = camsim::Simulator::FeatureAddresses;
    // Written on the camera's side; the window learns of the new size through the restart it is
    // sent next.
    simulator_->writeRegister(0, Features::kWidth, 640);
    simulator_->writeRegister(0, Features::kHeight, 480);
    postMessage(window, WM_RESTART_STREAM);
    QCoreApplication::sendPostedEvents(window);
    ASSERT_EQ(window->stream().imageWidth(), 640u) << errors();
    // The image's 640 pixels plus the margin of 20, the same client width that the view tests
    // count on for this image size.
    EXPECT_EQ(window->clientArea().width(), 660) << "sized for the new image";
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

TEST_F(CameraWindowTest, DiscoveryClosesEveryWindowAndItsDevice) {
    const auto options = camera(23, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_TRUE(playUntilPainted(*window, 1)) << errors();
    const GcHandle device = window->device();

    // Laid ready before the link is followed, because discovery puts its question while the signal
    // is still being handled. The click comes through the page's own signal, as it would from a
    // user.
    boxes_.answers = {BoxAnswer::Yes};
    Q_EMIT dlg_->page().anchorClicked(QUrl(QStringLiteral("#discover")));
    EXPECT_TRUE(dlg_->cameraWindows().empty());
    EXPECT_EQ(DeviceHandleRegistry::instance().users(device), 0u);
    EXPECT_TRUE(dlg_->pollTimer().isActive()) << "the rebuild restarts the 5-second poll";
    ASSERT_EQ(boxes_.boxes.size(), 1u) << errors();
    EXPECT_EQ(boxes_.boxes[0].icon, BoxIcon::Question);
}

TEST_F(CameraWindowTest, PlaysAndStopsThroughTheWindow) {
    const auto options = camera(24, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();

    ASSERT_TRUE(playUntilPainted(*window, 3)) << "no moving video; " << errors();
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   PLAYING"));
    EXPECT_TRUE(window->stream().playing());
    // The buttons are brought in line with the stream by a refresh here; after the Stop further
    // down they have to be right without one.
    window->refresh();
    EXPECT_FALSE(window->toolbarAction(command::kPlay)->isEnabled());
    EXPECT_TRUE(window->toolbarAction(command::kStop)->isEnabled());
    EXPECT_FALSE(window->menuAction(command::kPlay)->isEnabled());
    EXPECT_TRUE(window->menuAction(command::kStop)->isEnabled());
    EXPECT_TRUE(window->statusLine().partText(1).endsWith(QStringLiteral(" frames")))
        << window->statusLine().partText(1).toStdString();
    EXPECT_NE(window->statusLine().partText(1), QStringLiteral(" 0 frames"));

    window->runCommand(command::kStop);
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   STOPPED"));
    EXPECT_FALSE(window->stream().playing());
    EXPECT_TRUE(window->statusLine().partText(4).isEmpty()) << "no rate while stopped";
    EXPECT_TRUE(window->toolbarAction(command::kPlay)->isEnabled());

    // Playing again works on the same prepared stream.
    EXPECT_TRUE(playUntilPainted(*window, 2))
        << errors() << window->stream().frameCount() << " frames, " << window->stream().playing();
    window->runCommand(command::kStop);
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

// A camera that drops off the network while it plays (a pulled cable): the producer notices within the
// camera's heartbeat time-out (1 s here) and its tries, and the window says so in its status line, asks
// nothing, shows the frame rate falling to 0 and offers no Play.
TEST_F(CameraWindowTest, ACameraThatIsLostShowsCameraLostWithoutABox) {
    auto options = camera(28, 1);
    options.heartbeatTimeoutMs = 1000;
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_TRUE(playUntilPainted(*window, 3)) << errors();
    // The rate has to be above 0 first, or the wait for 0 below would succeed at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->stream().frameRate() > 0; }, 3000));

    // The camera goes silent but the simulator object stays as it is, so the reconnect tests can
    // bring the same camera back with setOffline(0, false).
    simulator_->setOffline(0, true);
    const auto lostAt = std::chrono::steady_clock::now();
    // At 40 ms per frame, two periods are 80 ms; the 1000 ms allowed leave room for a busy
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->stream().frameRate() == 0; }, 1000))
        << "the rate falls to 0 within two frame periods of the last frame";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Refreshing on each pass keeps the measured time independent of when the main
            // window's idle forwarding comes round.
            window->refresh();
            return window->statusLine().partText(0) == QStringLiteral("   CAMERA LOST");
        },
        3000))
        << "the state: " << window->statusLine().partText(0).toStdString();
    const auto noticed = std::chrono::steady_clock::now() - lostAt;
    EXPECT_LT(noticed, std::chrono::seconds(3));
    QTest::qWait(300); // the Stop the thread posted on its way out runs too
    window->refresh();
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   CAMERA LOST"));
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    EXPECT_FALSE(window->stream().playing());
    EXPECT_FALSE(window->toolbarAction(command::kPlay)->isEnabled());
    EXPECT_FALSE(window->menuAction(command::kPlay)->isEnabled());
    std::printf(
        "lost camera noticed after %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(noticed).count()));
    window->close();
}

// A camera that goes and comes back: the window notices, looks for it by MAC address, opens it again,
// writes back the configuration it had and plays again, asking nothing.
class ReconnectTest : public CameraWindowTest {
protected:
    // Both values differ from those the camera starts with (its width is 128), so finding them
    // after a restart shows that they were written back and are not defaults.
    static constexpr std::uint32_t kChangedWidth = 96;
    static constexpr float kChangedExposure = 2500.0F;

    static camsim::CameraOptions reconnectCamera(int block, int host) {
        auto options = camera(block, host, "BayerRG8", 128, 96); // the sensor's width is the largest Width
        // A short heartbeat time-out lets the producer notice the loss within the 3 seconds that
        // the tests allow for it.
        options.heartbeatTimeoutMs = 1000;
        return options;
    }
    // Opens the camera, changes Width and ExposureTime from the defaults as the device-parameters window
    // does (the feature written, then the window told), and plays until the copy the window keeps
    // holds them.
    CVideoWindow* openChangedAndPlaying(const camsim::CameraOptions& options) {
        CVideoWindow* window = openFromTree(options);
        if (window == nullptr)
            return nullptr;
        // The registers are written on the camera's side, so the window has to be told by the two
        // messages below. The exposure register holds the bit pattern of a float: 2500.0 is
        // written as 0x451C4000, not as the integer 2500.
        simulator_->writeRegister(0, camsim::Simulator::FeatureAddresses::kWidth, kChangedWidth);
        simulator_->writeRegister(0, camsim::Simulator::FeatureAddresses::kExposureTime,
                                  std::bit_cast<std::uint32_t>(kChangedExposure));
        (void)sendMessage(window, WM_PARAMETER_CHANGED, "Width");
        (void)sendMessage(window, WM_PARAMETER_CHANGED, "ExposureTime");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Both conditions count. The new width shows that the stream was set up again; the
                // current copy shows that the values to be written back include the changes. A
                // camera taken offline earlier could come back with an older copy.
                return window->stream().imageWidth() == kChangedWidth &&
                       window->reconnectWorker().configurationCurrent();
            },
            5000))
            << "the window set its stream up with the new Width and kept a copy; " << errors();
        // GoogleTest's fatal assertions cannot be used in a function that returns a value, so a
        // failure here does not stop the test; callers ask HasFailure() before they go on.
        EXPECT_TRUE(playUntilPainted(*window, 3)) << errors();
        return window;
    }
    static bool waitForState(CVideoWindow& window, const QString& state, int milliseconds) {
        return QTest::qWaitFor(
            [&] {
                window.refresh();
                return window.statusLine().partText(0) == state;
            },
            milliseconds);
    }
    // Plays again: the state says so and new frames are painted.
    static bool playsAgain(CVideoWindow& window, int milliseconds) {
        // Two new frames are asked for besides the text, because the word alone could be there
        // before any video. Frames are counted from this call on. No refresh is made here: the
        // status line has to change without the test's help.
        const std::uint64_t painted = window.paintedFrames();
        return QTest::qWaitFor(
            [&] {
                return window.statusLine().partText(0) == QStringLiteral("   PLAYING") &&
                       window.paintedFrames() >= painted + 2;
            },
            milliseconds);
    }
    // What the camera itself holds (read on its side, not through the window).
    void expectChangedSettings(CVideoWindow& window) {
        EXPECT_EQ(simulator_->readRegister(0, camsim::Simulator::FeatureAddresses::kWidth), kChangedWidth);
        EXPECT_EQ(std::bit_cast<float>(
                      simulator_->readRegister(0, camsim::Simulator::FeatureAddresses::kExposureTime)),
                  kChangedExposure);
        EXPECT_EQ(window.stream().imageWidth(), kChangedWidth);
        EXPECT_TRUE(window.statusLine().partText(kPartSize).startsWith(QStringLiteral(" 96 X")))
            << window.statusLine().partText(kPartSize).toStdString();
    }
    static long long ms(std::chrono::steady_clock::duration duration) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    }
};

TEST_F(ReconnectTest, ACameraThatPausesIsNoticedThenPlaysAgainWithItsSettings) {
    const auto options = reconnectCamera(50, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openChangedAndPlaying(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_FALSE(HasFailure());

    simulator_->setOffline(0, true);
    const auto pausedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   CAMERA LOST"), 3000))
        << window->statusLine().partText(0).toStdString();
    const auto noticed = std::chrono::steady_clock::now() - pausedAt;
    // Noted while no frame arrives, to show later that a reconnect continues the count instead of
    // starting it again.
    const std::uint32_t framesAtLoss = window->stream().frameCount();
    // The number in brackets counts the losses of this window: 1 for the first, 2 for the second,
    // as the next test shows.
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   RECONNECTING (1)"), 3000))
        << window->statusLine().partText(0).toStdString();
    EXPECT_FALSE(window->toolbarAction(command::kPlay)->isEnabled()) << "no Play while it looks";

    simulator_->setOffline(0, false);
    const auto returnedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(playsAgain(*window, 3000))
        << window->statusLine().partText(0).toStdString() << "; " << errors();
    const auto back = std::chrono::steady_clock::now() - returnedAt;
    expectChangedSettings(*window);
    EXPECT_EQ(window->reconnects(), 1u);
    EXPECT_GT(window->stream().frameCount(), framesAtLoss) << "the frame count goes on";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    std::printf("paused camera: noticed after %lld ms, playing %lld ms after its return\n", ms(noticed),
                ms(back));
    window->close();
}

// Killed and started again with the same MAC under another address: found by MAC, and the new process's
// defaults are overwritten by what the window had. A second loss counts 2.
TEST_F(ReconnectTest, ACameraBackUnderAnotherAddressIsFoundByMacAndGetsItsSettingsBack) {
    const auto options = reconnectCamera(51, 1);
    // The copy keeps the MAC and changes only the address. start() is given the second address
    // too, because the list that discovery asks is set there, before the first discovery.
    auto moved = options;
    moved.address = "127.3.51.2";
    start({options}, {moved.address});
    if (IsSkipped())
        return;
    CVideoWindow* window = openChangedAndPlaying(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_FALSE(HasFailure());

    // A plain loss and return comes first, so that the restart below is the window's second and
    // has to show 2.
    simulator_->setOffline(0, true);
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   RECONNECTING (1)"), 5000));
    simulator_->setOffline(0, false);
    ASSERT_TRUE(playsAgain(*window, 3000)) << errors();

    simulator_.reset(); // the process ends
    const auto killedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   CAMERA LOST"), 3000))
        << window->statusLine().partText(0).toStdString();
    const auto noticed = std::chrono::steady_clock::now() - killedAt;
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   RECONNECTING (2)"), 3000))
        << window->statusLine().partText(0).toStdString();
    // The new simulator holds one camera again, so index 0 means the moved one from here on. Its
    // registers start at the defaults, a width of 128, which the check after the start confirms;
    // the 96 found at the end must therefore have come from the window.
    simulator_.emplace(std::vector<camsim::CameraOptions>{moved});
    try {
        simulator_->start();
    } catch (const std::exception& error) {
        VARDA_CAMSIM_CANNOT_START(std::string("cannot start the camera again: ") + error.what());
    }
    ASSERT_EQ(simulator_->readRegister(0, camsim::Simulator::FeatureAddresses::kWidth), options.width)
        << "a new process starts with its defaults";
    const auto startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(playsAgain(*window, 5000))
        << window->statusLine().partText(0).toStdString() << "; " << errors();
    const auto back = std::chrono::steady_clock::now() - startedAt;
    expectChangedSettings(*window);
    EXPECT_EQ(window->reconnects(), 2u);
    EXPECT_EQ(DeviceHandleRegistry::instance().users(window->device()), 1u)
        << "the window holds its new handle";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    std::printf("restarted camera at a new address: noticed after %lld ms, playing %lld ms after its start\n",
                ms(noticed), ms(back));
    window->close();
}

// A window that was stopped when its camera went is back stopped, its stream set up for a Play.
TEST_F(ReconnectTest, AStoppedWindowComesBackStopped) {
    const auto options = reconnectCamera(55, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    const GcHandle lost = window->device();
    simulator_->setOffline(0, true);
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   RECONNECTING (1)"), 5000))
        << window->statusLine().partText(0).toStdString();
    simulator_->setOffline(0, false);
    // A window that comes back stopped does not show PLAYING, so its return is recognised by the
    // reconnect count instead of by playsAgain().
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->reconnects() == 1; }, 5000)) << errors();
    window->refresh();
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   STOPPED"));
    EXPECT_FALSE(window->stream().playing());
    EXPECT_NE(window->device(), lost);
    EXPECT_TRUE(window->stream().hasDataStream());
    EXPECT_TRUE(window->toolbarAction(command::kPlay)->isEnabled());
    EXPECT_TRUE(playUntilPainted(*window, 2)) << errors();
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    window->close();
}

// Two stream windows of one device: the first to find the camera opens it, the other takes up the same
// handle instead of opening the camera a second time, and the lost handle closes with the last of them.
TEST_F(ReconnectTest, StreamWindowsOfOneDeviceComeBackOnOneHandle) {
    auto options = reconnectCamera(53, 1);
    options.streams = 2;
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* first = openFromTree(options);
    ASSERT_NE(first, nullptr) << errors();
    first->runCommand(command::kOpenStream[1]);
    CVideoWindow* second = CVideoWindow::findByTitle(first->BuildWindowTitle(1));
    ASSERT_NE(second, nullptr) << errors();
    const GcHandle lost = first->device();
    ASSERT_EQ(second->device(), lost);
    ASSERT_TRUE(playUntilPainted(*first, 2)) << errors();
    ASSERT_TRUE(playUntilPainted(*second, 2)) << errors();

    simulator_->setOffline(0, true);
    // Both windows have to be looking before the camera returns. Otherwise the slower one might
    // not have noticed the loss yet, and the sharing of a new handle would not be tested.
    for (CVideoWindow* window : {first, second})
        ASSERT_TRUE(waitForState(*window, QStringLiteral("   RECONNECTING (1)"), 5000))
            << window->streamIndex() << ": " << window->statusLine().partText(0).toStdString();
    simulator_->setOffline(0, false);
    for (CVideoWindow* window : {first, second})
        ASSERT_TRUE(playsAgain(*window, 5000))
            << window->streamIndex() << ": " << window->statusLine().partText(0).toStdString() << "; "
            << errors();

    EXPECT_EQ(first->device(), second->device()) << "one handle for both streams again";
    EXPECT_NE(first->device(), lost);
    // Two users on the new handle and none on the old: each window has let go of the lost handle
    // and taken up the new one, which is what allows the lost device to be closed.
    EXPECT_EQ(DeviceHandleRegistry::instance().users(first->device()), 2u);
    EXPECT_EQ(DeviceHandleRegistry::instance().users(lost), 0u);
    EXPECT_FALSE(deviceAnswers(lost)) << "the lost handle closed with its last window";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    second->close();
    first->close();
}

// The camera comes back, but another application takes control of it first: the window opens it as the
// tree would, only to watch what that application streams to its group, and writes nothing to it (its
// kept configuration included): judged by the commands on the wire.
TEST_F(ReconnectTest, ACameraBackUnderAnotherApplicationsControlIsOnlyWatched) {
    const auto options = reconnectCamera(54, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openChangedAndPlaying(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_FALSE(HasFailure());
    window->setReconnectAutomatically(false); // so that the other application is first
    simulator_->setOffline(0, true);
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   CAMERA LOST"), 3000));
    simulator_->setOffline(0, false);

    HoldingHelper other;
    ASSERT_TRUE(other.hold(options.address, "239.255.54.54:20254")) << "the helper could not take the camera";
    GvcpCapture capture(options.address);
    QTest::qWait(1000); // the holder's heartbeats show its port
    // The window is not looking for the camera yet, so whatever sends to it during this second is
    // taken for the holder. These ports are left out of the check below, where a further sender
    // counts as the watcher.
    std::set<std::uint16_t> holder;
    for (const CapturedCommand& c : capture.commands())
        holder.insert(c.sourcePort);

    const std::uint64_t painted = window->paintedFrames();
    window->setReconnectAutomatically(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->statusLine().partText(0) == QStringLiteral("   PLAYING  MONITOR") &&
                   window->paintedFrames() >= painted + 2;
        },
        5000))
        << window->statusLine().partText(0).toStdString() << "; " << errors();
    EXPECT_EQ(window->reconnects(), 1u);
    EXPECT_TRUE(window->stream().monitorOnly());
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    window->runCommand(command::kStop);

    if (!capture.unavailable().empty())
        GTEST_SKIP() << "it came back as a watcher; the wire check needs a capture: "
                     << capture.unavailable();
    // With an empty set the holder's own writes would be taken for the watcher's in the loop
    // below.
    ASSERT_FALSE(holder.empty()) << "the capture saw nothing of the holder";
    for (const CapturedCommand& c : capture.commands()) {
        if (holder.count(c.sourcePort) != 0 || c.command == wire::gvcp::command::Discovery)
            continue;
        EXPECT_NE(c.command, wire::gvcp::command::WriteReg)
            << "the watcher wrote 0x" << std::hex << c.address;
        EXPECT_NE(c.command, wire::gvcp::command::WriteMem)
            << "the watcher wrote 0x" << std::hex << c.address;
    }
}

TEST_F(ReconnectTest, WithReconnectOffTheWindowStaysStoppedAndSaysWhy) {
    const auto options = reconnectCamera(52, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    QAction* option = window->menuAction(command::kReconnectAutomatically);
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isCheckable());
    EXPECT_TRUE(option->isChecked()) << "on by default";
    option->trigger();
    EXPECT_FALSE(window->reconnectAutomatically());
    EXPECT_FALSE(option->isChecked());
    // Read through a new QSettings object with true as the fallback, so a false here must come
    // from a value that was stored.
    EXPECT_FALSE(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varda-Software"),
                           QStringLiteral("VardaSoftware"))
                     .value(QStringLiteral("CameraWindow/ReconnectAutomatically"), true)
                     .toBool())
        << "kept with the user's settings";
    ASSERT_TRUE(playUntilPainted(*window, 3)) << errors();

    simulator_->setOffline(0, true);
    ASSERT_TRUE(waitForState(*window, QStringLiteral("   CAMERA LOST"), 3000));
    simulator_->setOffline(0, false);
    // The camera is back during these 3 seconds, about the time the other tests give a window to
    // return. The look-up count of 0 below then shows that the window did not even search.
    QTest::qWait(3000);
    window->refresh();
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   CAMERA LOST"));
    EXPECT_TRUE(
        window->statusLine().partText(kPartFrames).contains(QStringLiteral("Reconnect automatically is off")))
        << window->statusLine().partText(kPartFrames).toStdString();
    EXPECT_EQ(window->reconnectWorker().lookups(), 0u);
    EXPECT_FALSE(window->stream().playing());
    EXPECT_FALSE(window->toolbarAction(command::kPlay)->isEnabled());
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();

    // Turned on again, it looks at once and plays as it did.
    option->trigger();
    EXPECT_TRUE(window->reconnectAutomatically());
    // Nothing is waited for before this check: the search has to begin inside trigger(), not at a
    // later refresh or poll.
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   RECONNECTING (1)"));
    EXPECT_TRUE(playsAgain(*window, 5000)) << errors();
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
    window->close();
}

TEST_F(CameraWindowTest, ACameraThatVanishesShowsItsErrorAndTheWindowStaysUsable) {
    const auto options = camera(25, 1);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    // With the image time-out on, missing frames end the stream with an error box. The lost-camera
    // tests above do not turn it on, and expect no box.
    window->stream().setTimeoutOn(true);
    window->stream().setImageTimeoutMs(1000);
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();

    simulator_->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }, 10000)) << "no error was shown";
    EXPECT_EQ(boxes_.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes_.boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("Time out waiting for image"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->stream().playing(); }, 5000));
    // The thread only posts its Stop to the window; it takes effect once the event loop has
    // delivered it.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->statusLine().partText(0), QStringLiteral("   STOPPED")) << "the thread's Stop arrived";

    // Still usable: its view commands work and it closes cleanly.
    window->runCommand(command::kActualPixels);
    window->runCommand(command::kZoomIn);
    window->refresh();
    // 64 x 1.1 = 70.4, truncated to 70, which is 109 % of 64
    EXPECT_EQ(window->statusLine().partText(7), QStringLiteral(" 109 %"));
    EXPECT_TRUE(window->toolbarAction(command::kPlay)->isEnabled());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg_->cameraWindows().empty());
}

// A 640 x 480 Mono8 frame on screen: the zoom, fit, rotation, scroll and readout figures, and the picture
// painted where the view says.
class CameraViewTest : public CameraWindowTest {
protected:
    // Each test has a camera of its own (host), since they run in parallel.
    void openView(int host) {
        options_ = camera(26, host, "Mono8", 640, 480);
        start({options_});
        // The skip and the assertions in here end only openView(), so each test asks IsSkipped()
        // and HasFatalFailure() before it uses window_.
        if (IsSkipped())
            return;
        window_ = openFromTree(options_);
        ASSERT_NE(window_, nullptr) << errors();
        ASSERT_TRUE(playUntilPainted(*window_, 2)) << errors();
        // Once stopped, the last frame stays put, so what is painted can be compared with
        // source(). Actual pixels then gives the tests the same start: 100 %, 640 x 480.
        window_->runCommand(command::kStop);
        window_->runCommand(command::kActualPixels);
    }
    // Resizes the window so that its client area has this size.
    void setClientSize(QSize client) {
        // The difference between the window and its client area is what surrounds that area;
        // adding it to the wished client size gives the window size to ask for. The last check
        // fails the test where the window did not take that size.
        const QSize frame = window_->size() - window_->clientArea().size();
        window_->resize(client + frame);
        QCoreApplication::processEvents();
        ASSERT_EQ(window_->clientArea().size(), client);
    }
    QImage screen() const { return window_->clientArea().grab().toImage(); }
    // The grey level of a source pixel of the last frame.
    int source(int x, int y) const {
        // The lock keeps the frame from being replaced during the read. Mono8 rows are 640 bytes
        // without padding: pixel (123, 321) is byte 321 * 640 + 123 = 205563. Nothing checks the
        // range, so x must stay below 640 and y below 480.
        const wire::RecursiveMutexLock lock(window_->stream().frameLock());
        return window_->stream().lastShownFrame()[y * 640 + x];
    }
    QSize displayed() const { return {window_->view().displayedWidth(), window_->view().displayedHeight()}; }

    camsim::CameraOptions options_;
    CVideoWindow* window_ = nullptr;
};

TEST_F(CameraViewTest, ZoomStepsTruncateAndTheStatusLineFollows) {
    openView(1);
    if (IsSkipped() || HasFatalFailure())
        return;
    window_->runCommand(command::kZoomIn);
    // Each step in multiplies by 1.1: 640 and 480 become 704 and 528. A step out divides and cuts
    // the fraction: 640 / 1.1 = 581.8 and 480 / 1.1 = 436.4 give 581 x 436, and 581 of 640 is 90.8
    // %, shown as 90. Rounding would give 582 and 91 % instead.
    EXPECT_EQ(displayed(), QSize(704, 528));
    EXPECT_EQ(window_->statusLine().partText(7), QStringLiteral(" 110 %"));
    EXPECT_EQ(window_->horizontalBar().maximum(), 704);
    EXPECT_EQ(window_->verticalBar().maximum(), 528);
    window_->runCommand(command::kActualPixels);
    window_->runCommand(command::kZoomOut);
    EXPECT_EQ(displayed(), QSize(581, 436));
    EXPECT_EQ(window_->statusLine().partText(7), QStringLiteral(" 90 %"));
}

TEST_F(CameraViewTest, FitUsesTheClientAreaAndActualPixelsFollowsTheTurn) {
    openView(2);
    if (IsSkipped() || HasFatalFailure())
        return;
    setClientSize(QSize(1020, 800));
    window_->runCommand(command::kFitToWindow);
    // The height is the limit here. The width of 1020 less the margin of 20 would allow 1000 x
    // 750, but in a client area 800 high the picture gets 720 rows, and 720 x 4 / 3 = 960.
    EXPECT_EQ(displayed(), QSize(960, 720));
    EXPECT_EQ(window_->horizontalBar().value(), 0);

    window_->runCommand(command::kRotateRight);
    EXPECT_EQ(window_->view().angle(), 90);
    // A turn does not fit the picture anew: 960 x 720 becomes 720 x 960, although that is taller
    // than the client area. The scale changes with the next Fit or Actual pixels.
    EXPECT_EQ(displayed(), QSize(720, 960));
    EXPECT_EQ(window_->statusLine().partText(8), QStringLiteral(" 90\u00B0"));
    window_->runCommand(command::kActualPixels);
    EXPECT_EQ(displayed(), QSize(480, 640));
    // Fitted turned, at 90 and at 270 degrees, the picture keeps its turned shape and lies whole in the
    // image area.
    for (const int angle : {90, 270}) {
        ASSERT_EQ(window_->view().angle(), angle);
        window_->runCommand(command::kFitToWindow);
        // Turned, the picture's shape is 3 : 4, so the same height of 720 gives 540 across.
        EXPECT_EQ(displayed(), QSize(540, 720)) << angle;
        EXPECT_LE(ViewState::kImageTop + displayed().height(), window_->horizontalBar().y()) << angle;
        // Two turns take the angle from 90 to 270 for the second pass. After that pass they go
        // through the full circle and leave it at 90 again.
        window_->runCommand(command::kRotateRight);
        window_->runCommand(command::kRotateRight);
    }
    window_->runCommand(command::kActualPixels);
    // From 90, two left turns pass 0 and reach -90. The same position on screen thus has two
    // figures: -90 when reached from the left, 270 when reached by right turns.
    for (int turn = 0; turn < 2; ++turn)
        window_->runCommand(command::kRotateLeft);
    EXPECT_EQ(window_->view().angle(), -90);
    EXPECT_EQ(window_->statusLine().partText(8), QStringLiteral(" -90\u00B0"));
}

TEST_F(CameraViewTest, PageRightMovesATenthOfTheDisplayedWidth) {
    openView(3);
    if (IsSkipped() || HasFatalFailure())
        return;
    // With 1000 rows of client area the width is the limit: 1020 - 20 = 1000, and the height
    // follows as 750. A tenth of the width is then exactly 100.
    setClientSize(QSize(1020, 1000));
    window_->runCommand(command::kFitToWindow);
    ASSERT_EQ(displayed().width(), 1000);
    // triggerAction() moves the bar as a user's click would, with the signals that go with it;
    // offsetX() shows that the view followed.
    window_->horizontalBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(window_->horizontalBar().value(), 100);
    EXPECT_EQ(window_->view().offsetX(), 100);
    window_->horizontalBar().triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(window_->view().offsetX(), 99);

    // Turned, a page follows the displayed size: 750 across, 1000 down.
    window_->runCommand(command::kRotateRight);
    ASSERT_EQ(displayed(), QSize(750, 1000));
    const int before = window_->horizontalBar().value();
    window_->horizontalBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    // 75 is a tenth of the 750 pixels across after the turn. A page step left at the unturned 100
    // would fail here; that figure now belongs to the vertical bar.
    EXPECT_EQ(window_->horizontalBar().value(), before + 75);
    EXPECT_EQ(window_->verticalBar().pageStep(), 100);
    window_->runCommand(command::kRotateLeft);
    EXPECT_EQ(window_->horizontalBar().pageStep(), 100);
    EXPECT_EQ(window_->verticalBar().pageStep(), 75);
}

TEST_F(CameraViewTest, ClickReadsThePixelUnderIt) {
    openView(4);
    if (IsSkipped() || HasFatalFailure())
        return;
    // At the window's own size for a 640 x 480 camera the readout and the angle show whole.
    ASSERT_EQ(window_->clientArea().width(), 660);
    const StatusLine& status = window_->statusLine();
    // A part is whole if it ends inside the line and its text is narrower than its box less 2
    // pixels. Measuring with the line's own font metrics keeps the check valid whatever font the
    // machine has.
    const auto shownWhole = [&status](int part) {
        const QRect box = status.partRect(part);
        return box.right() < status.width() &&
               status.fontMetrics().horizontalAdvance(status.partText(part)) < box.width() - 2;
    };
    // The figures expected at actual pixels: the image starts at row 35, and Y is the distance
    // from there plus 2, so a click at row 512 reads 512 - 35 + 2 = 479, at 273 it reads 240 and
    // at 35 it reads 2. X is the clicked column, except that column 0 reads 1.
    QTest::mouseClick(&window_->clientArea(), Qt::LeftButton, {}, QPoint(639, 512));
    EXPECT_EQ(status.partText(9), QStringLiteral("MousePoint  X = 639  Y = 479"));
    EXPECT_TRUE(shownWhole(9)) << status.partRect(9).x() << "+" << status.partRect(9).width();
    window_->runCommand(command::kRotateLeft);
    EXPECT_EQ(status.partText(8), QStringLiteral(" -90\u00B0"));
    EXPECT_TRUE(shownWhole(8)) << status.partRect(8).x() << "+" << status.partRect(8).width();
    window_->runCommand(command::kRotateRight);
    window_->runCommand(command::kActualPixels);
    QTest::mouseClick(&window_->clientArea(), Qt::LeftButton, {}, QPoint(0, 35));
    EXPECT_EQ(window_->statusLine().partText(9), QStringLiteral("MousePoint  X = 1  Y = 2"));
    QTest::mouseClick(&window_->clientArea(), Qt::LeftButton, {}, QPoint(320, 273));
    EXPECT_EQ(window_->statusLine().partText(9), QStringLiteral("MousePoint  X = 320  Y = 240"));
    // Column 650 lies within the client area, which is 660 wide, but past the 640 columns of the
    // picture.
    QTest::mouseClick(&window_->clientArea(), Qt::LeftButton, {}, QPoint(650, 100));
    EXPECT_EQ(window_->statusLine().partText(9), QStringLiteral("MousePoint  X = 320  Y = 240"))
        << "a click right of the image leaves the readout";
}

TEST_F(CameraViewTest, PaintShowsTheFrameUprightAndTurnedWhileStopped) {
    openView(5);
    if (IsSkipped() || HasFatalFailure())
        return;
    // Large enough for both positions: upright the picture ends at row 35 + 480 = 515, turned at
    // 35 + 640 = 675, so all the points compared below are visible without scrolling.
    setClientSize(QSize(700, 800));
    QImage shown = screen();
    // The four corners show up a mirrored, turned or shifted picture; the fifth point lies inside
    // it. qGray() of a pixel with equal red, green and blue gives that same value, so it can be
    // compared with the Mono8 byte.
    for (const QPoint p : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 479), QPoint(639, 479), QPoint(123, 321)})
        EXPECT_EQ(qGray(shown.pixel(p.x(), p.y() + 35)), source(p.x(), p.y())) << p.x() << "," << p.y();

    // Stopped, a turn draws the last frame again: clockwise, the bottom-left pixel comes to the top-left.
    window_->runCommand(command::kRotateRight);
    window_->runCommand(command::kActualPixels);
    shown = screen();
    // The turned picture is 480 wide and 640 high. Column x, row y shows source column y, row 479
    // - x: (0, 0) shows (0, 479), (479, 0) shows (0, 0) and (200, 100) shows (100, 279).
    for (const QPoint p : {QPoint(0, 0), QPoint(479, 0), QPoint(0, 639), QPoint(200, 100)})
        EXPECT_EQ(qGray(shown.pixel(p.x(), p.y() + 35)), source(p.y(), 479 - p.x())) << p.x() << "," << p.y();
}

// However large, turned or scrolled the picture, it stays in the image area: the toolbar, the status
// line (but for the zoom and angle it shows) and the corner box look as they did without it.
TEST_F(CameraViewTest, ThePictureNeverCoversTheToolbarStatusLineOrCornerBox) {
    openView(6);
    if (IsSkipped() || HasFatalFailure())
        return;
    // Smaller than the 640 x 480 picture both ways, so the picture would run under the bars and
    // the status line if nothing held it back.
    setClientSize(QSize(600, 450));
    const QRect statusLine = window_->statusLine().geometry();
    // Ends with part 6, because parts 7 and 8 show the zoom and the angle and so change from view
    // to view. What lies left of them has to stay the same pixel for pixel.
    const QRect fixedParts(
        statusLine.topLeft(),
        QPoint(statusLine.left() + window_->statusLine().partRect(6).right(), statusLine.bottom()));
    const QRect corner = window_->findChild<QWidget*>(QStringLiteral("1067"))->geometry();
    const QRect toolbar(0, 0, window_->clientArea().width(), ViewState::kImageTop);
    // Without the picture under them: zoomed out far enough to leave them free.
    for (int step = 0; step < 6; ++step)
        window_->runCommand(command::kZoomOut);
    // Six steps bring the height of 480 down to about 270, which has to end above the horizontal
    // bar; the picture taken next is the reference for the comparisons below.
    ASSERT_LT(ViewState::kImageTop + displayed().height(), window_->horizontalBar().y());
    const QImage free = screen();

    const auto covers = [&](const char* view) {
        // Makes sure that the view is one that could cover something: the picture's lower edge,
        // less what has been scrolled away, must lie below the status line. A smaller picture
        // would pass the comparisons without testing them.
        ASSERT_GT(ViewState::kImageTop + displayed().height() - window_->view().offsetY(),
                  statusLine.bottom())
            << view << ": the picture does not reach below the status line";
        const QImage shown = screen();
        for (const QRect& area : {fixedParts, corner, toolbar})
            EXPECT_EQ(shown.copy(area), free.copy(area))
                << view << ": the picture shows in " << area.x() << "," << area.y() << " " << area.width()
                << "x" << area.height();
        // Just above the horizontal bar, the picture is drawn.
        const int y = window_->horizontalBar().y() - 1;
        // The other side of the check: a view that drew no picture at all would also leave the
        // three areas unchanged, so one row above the bar has to differ from the reference.
        EXPECT_NE(shown.copy(0, y, 250, 1), free.copy(0, y, 250, 1))
            << view << ": no picture in the image area";
    };
    // Fit is followed by two zoom steps because a fitted picture lies whole in the image area and
    // would not reach the parts under test.
    window_->runCommand(command::kFitToWindow);
    window_->runCommand(command::kZoomIn);
    window_->runCommand(command::kZoomIn);
    covers("zoomed in twice after Fit");
    window_->runCommand(command::kActualPixels);
    covers("actual pixels");
    window_->runCommand(command::kRotateRight);
    window_->runCommand(command::kFitToWindow);
    window_->runCommand(command::kZoomIn);
    window_->runCommand(command::kZoomIn);
    covers("turned, fitted, zoomed in");
    window_->runCommand(command::kActualPixels);
    window_->verticalBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    window_->horizontalBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    // Scrolled down, the picture begins above the image area, so now it is the toolbar that it
    // could cover.
    ASSERT_GT(window_->view().offsetY(), 0);
    covers("turned and scrolled a page down and right");
}

// Every supported pixel format: the window's picture is Pixmill's conversion of the delivered frame.
struct FormatCase {
    // The name sets the camera's format and also names the test; the code is what the stream must
    // report for it, and it chooses the conversion in pixmillBgr().
    const char* name;
    std::uint32_t code;
};

class PixelFormatOnScreenTest : public CameraWindowTest, public ::testing::WithParamInterface<FormatCase> {};

// What Pixmill makes of a frame of this format: BGR8, or grey for Mono8 (drawn without conversion).
std::vector<std::uint8_t> pixmillBgr(std::uint32_t code, std::uint32_t width, std::uint32_t height,
                                     const std::uint8_t* raw) {
    const std::uint32_t pixels = width * height;
    // Room for the largest result, three 16-bit channels per pixel. A 64 x 48 picture has 3072
    // pixels and so gets 18432 bytes; the comparison on screen reads it as BGR8 and uses the first
    // 9216 only.
    std::vector<std::uint8_t> bgr(pixels * 6);
    std::vector<std::uint8_t> unpack(pixels * 6);
    const ImageDescriptor image{code, width, height, 0, raw};
    // The code itself tells how the pixels are stored. Bits 16 to 23 are the bits each pixel takes
    // in the frame: 8, 12 for the packed formats, 16 for the unpacked 10- and 12-bit ones. In the
    // low half, numbers below 8 are taken as mono. 0x01080001, Mono8, gives 8 bits and mono.
    const std::uint32_t bits = (code >> 16) & 0xFF;
    const bool bayer = (code & 0xFFFF) >= 0x0008;
    if (code == kPixmillMono8) {
        for (std::uint32_t i = 0; i < pixels; ++i)
            bgr[i * 3] = bgr[i * 3 + 1] = bgr[i * 3 + 2] = raw[i];
    } else if (bits == 12 && bayer) {
        const std::uint32_t count = pixels * 6;
        // Two packed pixels share three bytes: 3072 pixels x 3 / 2 = 4608 bytes.
        const std::uint32_t packed = pixels * 3 / 2;
        ConvertBayerPackedToBgr(0, &image, bgr.data(), &count, unpack.data(), &packed);
    } else if (bits == 12) {
        const std::uint32_t packed = pixels * 3 / 2;
        ConvertMonoPackedToBgr(0, &image, bgr.data(), &packed, unpack.data(), &packed);
    } else if (bayer) {
        // The room per pixel depends on the depth: three bytes for 8-bit Bayer, three 16-bit
        // channels for the deeper formats.
        const std::uint32_t count = pixels * (bits == 8 ? 3 : 6);
        ConvertBayerToBgr(0, &image, bgr.data(), &count);
    } else {
        const std::uint32_t count = pixels * 2;
        ConvertMonoToBgr(0, &image, bgr.data(), &count);
    }
    return bgr;
}

TEST_P(PixelFormatOnScreenTest, PaintsWhatPixmillMakesOfTheFrame) {
    const FormatCase& format = GetParam();
    // A separate camera for each format, since the cases run in parallel. The low six bits of the
    // code choose the host, and the 1 added keeps it from being 0: Mono8, with 1 there, gets host
    // 2. A new format needs low bits that no other one here has.
    const int host = static_cast<int>(format.code & 0x3F) + 1;
    const auto options = camera(27, host, format.name);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    EXPECT_EQ(window->stream().pixelFormat(), format.code);
    ASSERT_TRUE(playUntilPainted(*window, 1)) << errors();
    // Stopped first, so that the last raw frame and the one painted are the same; while playing,
    // another could arrive between reading the one and grabbing the other.
    window->runCommand(command::kStop);
    window->runCommand(command::kActualPixels);
    QCoreApplication::processEvents();

    std::vector<std::uint8_t> expected;
    {
        const wire::RecursiveMutexLock lock(window->stream().frameLock());
        const std::uint8_t* raw = window->stream().lastRawFrame();
        // The pointer is used only inside this block, while the frame lock is held, because it
        // refers to the stream's own frame. If the assertion fails, the return releases the lock.
        ASSERT_NE(raw, nullptr);
        expected = pixmillBgr(format.code, 64, 48, raw);
    }
    const QImage shown = window->clientArea().grab().toImage();
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb painted = shown.pixel(x, y + 35);
            const std::uint8_t* want = &expected[static_cast<std::size_t>(y * 64 + x) * 3];
            // Adds 1 for a pixel that differs in at least one channel, so the report is a single
            // figure out of 3072 and not a failure for each pixel.
            differing += qBlue(painted) != want[0] || qGreen(painted) != want[1] || qRed(painted) != want[2];
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the 64 x 48 frame painted otherwise than Pixmill converts them";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

// GoogleTest wants each of these names once and made of letters, digits or underscores, so a new
// entry's name must fit that as well as being a format the camera knows.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelFormatOnScreenTest,
    ::testing::Values(FormatCase{"Mono8", kPixmillMono8}, FormatCase{"Mono10", kPixmillMono10},
                      FormatCase{"Mono10Packed", kPixmillMono10Packed}, FormatCase{"Mono12", kPixmillMono12},
                      FormatCase{"Mono12Packed", kPixmillMono12Packed},
                      FormatCase{"BayerGR8", kPixmillBayerGR8}, FormatCase{"BayerRG8", kPixmillBayerRG8},
                      FormatCase{"BayerGB8", kPixmillBayerGB8}, FormatCase{"BayerBG8", kPixmillBayerBG8},
                      FormatCase{"BayerGR10", kPixmillBayerGR10}, FormatCase{"BayerRG10", kPixmillBayerRG10},
                      FormatCase{"BayerGB10", kPixmillBayerGB10}, FormatCase{"BayerBG10", kPixmillBayerBG10},
                      FormatCase{"BayerGR12", kPixmillBayerGR12}, FormatCase{"BayerRG12", kPixmillBayerRG12},
                      FormatCase{"BayerGB12", kPixmillBayerGB12}, FormatCase{"BayerBG12", kPixmillBayerBG12},
                      FormatCase{"BayerGR10Packed", kPixmillBayerGR10Packed},
                      FormatCase{"BayerRG10Packed", kPixmillBayerRG10Packed},
                      FormatCase{"BayerGB10Packed", kPixmillBayerGB10Packed},
                      FormatCase{"BayerBG10Packed", kPixmillBayerBG10Packed},
                      FormatCase{"BayerGR12Packed", kPixmillBayerGR12Packed},
                      FormatCase{"BayerRG12Packed", kPixmillBayerRG12Packed},
                      FormatCase{"BayerGB12Packed", kPixmillBayerGB12Packed},
                      FormatCase{"BayerBG12Packed", kPixmillBayerBG12Packed}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A 1280 x 960 BayerRG8 camera fitted to exactly half its size is drawn from the frame demosaiced to
// half size, pixel for pixel; a snapshot still holds the whole frame as Pixmill converts it, and once
// stopped, the actual-pixels view draws the whole frame again.
TEST_F(CameraWindowTest, AtHalfSizeThePictureIsDemosaicedToItsSizeAndSnapshotsStayWhole) {
    const auto options = camera(42, 1, "BayerRG8", 1280, 960);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    // Fit makes the picture as wide as the client area less its margin of 20: 640 x 480.
    const QSize frame = window->size() - window->clientArea().size();
    // The height of 600 only has to be enough for 480 rows and the parts around them, so that the
    // width decides the fit.
    window->resize(QSize(660, 600) + frame);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->clientArea().size(), QSize(660, 600));
    window->runCommand(command::kFitToWindow);
    ASSERT_EQ(window->view().displayedWidth(), 640);
    ASSERT_EQ(window->view().displayedHeight(), 480);
    QCoreApplication::processEvents(); // the paint that tells the acquisition thread the size shown
    ASSERT_TRUE(playUntilPainted(*window, 3)) << errors();
    window->runCommand(command::kStop);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->drawnAtHalfSize());

    std::vector<std::uint8_t> whole;
    std::vector<std::uint8_t> half(std::size_t{640} * 480 * 3);
    {
        const wire::RecursiveMutexLock lock(window->stream().frameLock());
        const std::uint8_t* raw = window->stream().lastRawFrame();
        ASSERT_NE(raw, nullptr);
        // Both references are made from the same raw frame under the same lock: the whole picture
        // and the one demosaiced straight to half size. The second is not the first made smaller,
        // so each needs its own conversion.
        whole = pixmillBgr(kPixmillBayerRG8, 1280, 960, raw);
        const ImageDescriptor image{kPixmillBayerRG8, 1280, 960, 0, raw};
        const std::uint32_t count = static_cast<std::uint32_t>(half.size());
        ConvertBayerToBgrHalf(0, &image, half.data(), &count);
    }
    // Counts the pixels of a picture that differ from tightly packed BGR rows of the given width.
    // top is the row at which the picture starts: 35 in a grab of the client area, 0 in a saved
    // file.
    const auto differences = [](const QImage& picture, int top, const std::vector<std::uint8_t>& want,
                                int width, int height) {
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb painted = picture.pixel(x, y + top);
                const std::uint8_t* bgr = &want[static_cast<std::size_t>(y * width + x) * 3];
                differing += qBlue(painted) != bgr[0] || qGreen(painted) != bgr[1] || qRed(painted) != bgr[2];
            }
        }
        return differing;
    };
    EXPECT_EQ(differences(window->clientArea().grab().toImage(), 35, half, 640, 480), 0)
        << "pixels painted otherwise than the frame demosaiced to half size";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("half.bmp"));
    window->companions().saveSnapshotTo(path);
    // Saving goes on after saveSnapshotTo() returns; the file may be read only once the saver is
    // idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->companions().saver().busy(); }, 10000));
    const QImage snapshot(path);
    ASSERT_EQ(snapshot.size(), QSize(1280, 960)) << "the snapshot of a half-size view is the whole frame";
    EXPECT_EQ(differences(snapshot, 0, whole, 1280, 960), 0) << "snapshot pixels other than Pixmill's";

    // Stopped, actual pixels need the whole frame: the paint draws it again from the last shown frame.
    window->runCommand(command::kActualPixels);
    // Grabbing paints the client area, and that paint is what goes back to the whole frame, so
    // drawnAtHalfSize() is asked only after it.
    const QImage actual = window->clientArea().grab().toImage();
    EXPECT_FALSE(window->drawnAtHalfSize());
    const int shownWidth = 640; // the client area less the vertical bar's 20
    std::vector<std::uint8_t> visible;
    // Cuts the left half out of the whole picture, row by row: row 1 starts at byte 3840 and ends
    // before 5760, which is 640 pixels on. The rows then follow each other at 640 pixels, as
    // differences() expects for that width. On screen the 400 rows end at 435, inside the client
    // area's 600.
    for (int y = 0; y < 400; ++y)
        visible.insert(visible.end(), whole.begin() + static_cast<std::ptrdiff_t>(y * 1280 * 3),
                       whole.begin() + static_cast<std::ptrdiff_t>((y * 1280 + shownWidth) * 3));
    EXPECT_EQ(differences(actual, 35, visible, shownWidth, 400), 0) << "actual pixels drawn from less";
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

// ---- Options and device configuration --------------------------------------------------------------

// Chooses path in the next file dialog.
std::unique_ptr<QTimer> whenFileDialogOpens(const QString& path) {
    // Has to be set up before the command that opens the dialog, because the command does not
    // return until the dialog has been answered. The caller keeps the returned timer until then;
    // dropping it would end the watch.
    return whenDialogOpens([path](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr) << dialog.metaObject()->className();
        files->selectFile(path);
        dialog.accept(); // QFileDialog::accept, which takes the selected name
    });
}

TEST_F(CameraWindowTest, OptionAndConfigurationCommandsReachTheStreamAndTheCamera) {
    const auto options = camera(40, 1, "Mono8");
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    window->refresh();
    for (const int command :
         {command::kImageTimeout, command::kBufferSize, command::kMulticastAddress, command::kMaxDisplayRate,
          command::kOpenStreamMore, command::kExportConfiguration, command::kImportConfiguration})
        EXPECT_TRUE(window->menuAction(command)->isEnabled()) << command;

    auto watch = whenDialogOpens([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "169");
        dialog.findChild<QLineEdit*>("1077")->setText("12");
        press(dialog, "OK");
    });
    window->runCommand(command::kMaxDisplayRate);
    EXPECT_EQ(window->stream().maximumDisplayRate(), 12u);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("window.dcf");
    // The variable serves each dialog in turn. The assignment destroys the earlier timer, which
    // must not happen before its dialog has been answered.
    watch = whenFileDialogOpens(file);
    window->runCommand(command::kExportConfiguration);
    ASSERT_TRUE(QFile::exists(file)) << errors();

    // Import writes features and sets the stream up again: not while playing.
    ASSERT_TRUE(playUntilPainted(*window, 1)) << errors();
    window->refresh();
    // Import and buffer size act on what the stream was set up with, so both are off while it
    // plays; export and the display rate limit leave the set-up alone and stay on.
    EXPECT_FALSE(window->menuAction(command::kImportConfiguration)->isEnabled());
    EXPECT_TRUE(window->menuAction(command::kExportConfiguration)->isEnabled());
    EXPECT_FALSE(window->menuAction(command::kBufferSize)->isEnabled());
    EXPECT_TRUE(window->menuAction(command::kMaxDisplayRate)->isEnabled());
    window->runCommand(command::kStop);
    EXPECT_TRUE(window->menuAction(command::kImportConfiguration)->isEnabled());

    // The import puts back the width the file holds and leaves the window with a stream to play.
    using Features = camsim::Simulator::FeatureAddresses;
    // The file was exported while the camera had its 64 columns. Setting the register to 32 makes
    // the import visible; without that, 64 would be found even if nothing had been written.
    simulator_->writeRegister(0, Features::kWidth, 32);
    watch = whenFileDialogOpens(file);
    window->runCommand(command::kImportConfiguration);
    EXPECT_EQ(simulator_->readRegister(0, Features::kWidth), 64u);
    EXPECT_TRUE(window->stream().hasDataStream());
    EXPECT_TRUE(playUntilPainted(*window, 1)) << errors();
    window->runCommand(command::kStop);
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

// ---- Companions ------------------------------------------------------------------------------------

TEST_F(CameraWindowTest, StatisticsSnapshotAndSeriesRunFromTheWindowsCommands) {
    const auto options = camera(41, 1, "Mono8");
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();
    CameraCompanions& companions = window->companions();

    // Statistics: the toggle opens the window, whose rows fill while the video plays.
    window->runCommand(command::kStatistics);
    CStatisticsWindow* statistics = companions.statisticsWindow();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(window->menuAction(command::kStatistics)->isChecked());
    auto* list = statistics->findChild<QTableWidget*>(QStringLiteral("1020"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(list->rowCount()), window->stream().statistics().size());
    EXPECT_EQ(list->item(list->rowCount() - 1, 0)->text(), "LostBuffersQueueFull");
    // The cells of column 1 do not exist until the first update writes them, so a null item means
    // that no figures have come yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->item(0, 1) != nullptr; }, 5000)) << "no update arrived";
    // The command is a toggle: this second call closes the window, and the statistics and list
    // pointers must not be used after it.
    window->runCommand(command::kStatistics);
    EXPECT_EQ(companions.statisticsWindow(), nullptr);
    EXPECT_FALSE(window->menuAction(command::kStatistics)->isChecked());

    // A snapshot through the file dialog, answered as a user would.
    QTemporaryDir dir;
    // Given without an extension, so that the check on snap.bmp below shows that the default type
    // is appended.
    const QString snapshot = dir.filePath(QStringLiteral("snap"));
    const auto answer = whenFileDialogOpens(snapshot);
    window->runCommand(command::kSaveSnapshot);
    // The command can return before the file is written, so the saver has to be idle before the
    // image is read back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !companions.saver().busy(); }, 5000));
    const QImage image(snapshot + QStringLiteral(".bmp")); // the default type
    EXPECT_EQ(image.size(), QSize(64, 48));

    // A series of 20 frames from the multi-snapshot dialog.
    window->runCommand(command::kMultiSnapshot);
    // The command returns with this dialog still open, so it is filled in from here without a
    // timer. The button 1421 starts the series and closes the dialog, after which the pointer must
    // not be used.
    CMultiSnapDlg* dialog = companions.multiSnapDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(window->menuAction(command::kMultiSnapshot)->isChecked());
    dialog->findChild<QLineEdit*>(QStringLiteral("1420"))->setText(QStringLiteral("20"));
    dialog->findChild<QLineEdit*>(QStringLiteral("1423"))->setText(dir.filePath(QStringLiteral("run.jpg")));
    dialog->findChild<QPushButton*>(QStringLiteral("1421"))->click();
    EXPECT_EQ(companions.multiSnapDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return companions.series().savedIndex() == 20; }, 10000)) << errors();
    // Sorting by name also sorts by number, since the index has five digits with leading zeros.
    const QStringList series =
        QDir(dir.path()).entryList({QStringLiteral("run-*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_EQ(series.size(), 20);
    EXPECT_EQ(series.front(), "run-00001.jpg");
    EXPECT_EQ(series.back(), "run-00020.jpg");

    // Closing the window with both companions open closes them with it.
    window->runCommand(command::kStatistics);
    window->runCommand(command::kMultiSnapshot);
    window->runCommand(command::kStop);
    dlg_->CloseAllCameraWindows();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

struct AnalysedFormat {
    // bits is the depth of the values, which sets the number of histogram bins and the largest
    // value. host keeps the two cases on separate cameras; hosts 2 and 4 of the same block belong
    // to tests below.
    const char* pixelFormat;
    int host;
    std::uint32_t bits;
};

class HistogramCameraTest : public CameraWindowTest, public ::testing::WithParamInterface<AnalysedFormat> {};

// The histogram of a playing 256 x 256 camera: camsim's ramp puts each of 256 levels on 256 pixels, so
// the histogram is flat over 256 values; twice the exposure time doubles the values and saturates the
// upper half, which the histogram counts and the marks paint red (a converted picture's pixels for
// Mono12, the grey picture's colour table for Mono8, drawn as delivered).
TEST_P(HistogramCameraTest, FollowsTheExposureAndMarksSaturatedPixels) {
    const AnalysedFormat format = GetParam();
    const auto options = camera(29, format.host, format.pixelFormat, 256, 256);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    window->runCommand(command::kHistogram);
    CHistogramWindow* histogram = window->analysis().histogramWindow();
    ASSERT_NE(histogram, nullptr);
    EXPECT_TRUE(window->toolbarAction(command::kHistogram)->isChecked());
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();
    // The size is looked at first, so a condition may use element 0 even though the wait can begin
    // before the first frame has been analysed.
    const auto shows = [&](auto&& condition) {
        return QTest::qWaitFor([&] { return histogram->statistics().size() == 1 && condition(); }, 10000);
    };
    ASSERT_TRUE(shows([&] { return histogram->statistics()[0].pixels == 256u * 256u; })) << errors();
    const std::vector<std::uint32_t>& counts = histogram->channels()[0].counts;
    // One bin per possible value: 4096 for 12 bits, 256 for 8. The ramp fills 256 of them with 256
    // pixels each, together the 65536 of the picture; for Mono12 the other 3840 bins stay empty.
    ASSERT_EQ(counts.size(), std::size_t{1} << format.bits);
    int used = 0;
    for (const std::uint32_t n : counts) {
        if (n != 0) {
            EXPECT_EQ(n, 256u);
            ++used;
        }
    }
    EXPECT_EQ(used, 256) << "a flat histogram over the ramp's levels";
    // Only 8 bits reach the top at the default exposure: level 255 is the largest value.
    EXPECT_EQ(histogram->statistics()[0].saturatedShare, format.bits == 8 ? 1.0 / 256 : 0.0);

    // The register takes the bits of the float. In the 8-bit case level 127 doubles to 254 and
    // still fits, while level 128 would be 256 and is cut off, so levels 128 to 255, half of the
    // pixels, end at the largest value.
    simulator_->writeRegister(0, camsim::Simulator::FeatureAddresses::kExposureTime,
                              std::bit_cast<std::uint32_t>(20000.0F));
    ASSERT_TRUE(shows([&] { return histogram->statistics()[0].saturatedShare == 0.5; }))
        << "levels 128 and above saturate at twice the exposure; " << errors();
    EXPECT_EQ(histogram->statistics()[0].maximum, (1u << format.bits) - 1);

    // Marks: about half the picture turns red at 100 %, none of it without them.
    window->runCommand(command::kActualPixels);
    const auto redShare = [&] {
        const QImage screen = window->clientArea().grab().toImage();
        int red = 0, inside = 0;
        // Looks only at the picture's 256 x 256 pixels below the toolbar, and no farther than the
        // grab reaches. Just pure red counts, so a grey pixel is not taken for a mark; dividing by
        // the pixels looked at keeps the share meaningful if part of the picture is cut off.
        for (int y = ViewState::kImageTop; y < ViewState::kImageTop + 256 && y < screen.height(); ++y) {
            for (int x = 0; x < 256 && x < screen.width(); ++x) {
                ++inside;
                red += screen.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            }
        }
        return inside == 0 ? 0.0 : static_cast<double>(red) / inside;
    };
    window->resize(400, 400);
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();
    // Half of the pixels are saturated already, but as long as the marks are off none may be
    // painted red.
    EXPECT_EQ(redShare(), 0.0);
    window->runCommand(command::kSaturationMarks);
    EXPECT_TRUE(window->toolbarAction(command::kSaturationMarks)->isChecked());
    // Frames painted before the command carry no marks, so three more are waited for. The share
    // should then be near the 0.5 that the statistics gave.
    const std::uint64_t painted = window->paintedFrames();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->paintedFrames() >= painted + 3; }, 10000));
    window->runCommand(command::kStop);
    QApplication::processEvents();
    const double share = redShare();
    EXPECT_GT(share, 0.4);
    EXPECT_LT(share, 0.6);

    window->runCommand(command::kHistogram);
    EXPECT_EQ(window->analysis().histogramWindow(), nullptr);
    dlg_->CloseAllCameraWindows();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

INSTANTIATE_TEST_SUITE_P(Formats, HistogramCameraTest,
                         ::testing::Values(AnalysedFormat{"Mono12", 1, 12}, AnalysedFormat{"Mono8", 3, 8}),
                         [](const auto& p) { return std::string(p.param.pixelFormat); });

// An RGB8 camera's histogram: camsim's red, green and blue are the ramp a third of the range apart, so
// each channel is flat over 256 levels of 256 pixels, and only its level 255 is saturated.
TEST_F(CameraWindowTest, HistogramOfAColourCameraHasThreeFlatChannels) {
    const auto options = camera(29, 4, "RGB8", 256, 256);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    window->runCommand(command::kHistogram);
    CHistogramWindow* histogram = window->analysis().histogramWindow();
    ASSERT_NE(histogram, nullptr);
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();
    // Three entries tell a colour histogram from the single one of a grey camera; the pixel count
    // shows that a whole frame was analysed, 256 x 256 = 65536.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return histogram->statistics().size() == 3 && histogram->statistics()[0].pixels == 256u * 256u;
        },
        10000))
        << errors();
    // Stopped before the figures are read, so that no further frames come in while the channels
    // are compared one after the other.
    window->runCommand(command::kStop);
    const HistogramChannel order[] = {HistogramChannel::Red, HistogramChannel::Green, HistogramChannel::Blue};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(histogram->channels()[c].channel, order[c]);
        const std::vector<std::uint32_t>& counts = histogram->channels()[c].counts;
        ASSERT_EQ(counts.size(), 256u);
        EXPECT_EQ(counts, std::vector<std::uint32_t>(256, 256u)) << "channel " << c;
        // Level 255 holds 256 of the channel's 65536 pixels, which is 1 in 256.
        EXPECT_DOUBLE_EQ(histogram->statistics()[c].saturatedShare, 1.0 / 256);
    }
    dlg_->CloseAllCameraWindows();
    QApplication::processEvents();
    // The window draws RGB8 as grey and says so once; nothing else went wrong.
    ASSERT_EQ(boxes_.boxes.size(), 1u) << errors();
    EXPECT_EQ(
        boxes_.boxes[0].text,
        QStringLiteral("Selected pixel format is not supported\nVideo will be displayed as 8-bit mono"));
}

// The statistics window's plots follow a playing camera: its frame rate (25 per second) appears.
TEST_F(CameraWindowTest, StatisticsPlotsShowThePlayingFrameRate) {
    const auto options = camera(29, 2);
    start({options});
    if (IsSkipped())
        return;
    CVideoWindow* window = openFromTree(options);
    ASSERT_NE(window, nullptr) << errors();
    window->runCommand(command::kStatistics);
    CStatisticsWindow* statistics = window->companions().statisticsWindow();
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(playUntilPainted(*window, 2)) << errors();
    const QLineSeries& rate = statistics->plots().series(StatisticsPlots::kFrameRate);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The newest point is tested, not the first, because a rate measured just after the
            // start may still be off. Asking for the count first keeps the index from being -1.
            // The band from 20 to 30 lies around the camera's 25 frames per second.
            return rate.count() > 0 && rate.at(rate.count() - 1).y() >= 20 &&
                   rate.at(rate.count() - 1).y() <= 30;
        },
        10000))
        << "points: " << rate.count() << "; " << errors();
    EXPECT_GT(statistics->plots().series(StatisticsPlots::kBandwidth).count(), 0);
    window->runCommand(command::kStop);
    dlg_->CloseAllCameraWindows();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.boxes.empty()) << errors();
}

} // namespace
} // namespace varda::testing
