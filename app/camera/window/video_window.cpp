// CVideoWindow: the camera window of one stream of one device: construction, menus, toolbar, commands,
// events and view commands. Its display path (client area, StreamHost calls, render, paint) is in
// video_window_display.cpp.
#include "camera/window/video_window.h"

#include "camera/analysis/analysis_artwork.h"
#include "camera/options/option_commands.h"
#include "camera/parameters/parameter_change.h"
#include "camera/snapshots/snapshot_disk_space.h"
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_commands.h"
#include "camera/window/camera_window.h"
#include "camera/window/device_handle_registry.h"
#include "camera/window/playback_window.h"
#include "camera/window/status_line.h"
#include "camera/window/toolbar_artwork.h"
#include "camera/window/video_client_area.h"
#include "camera/window/view_menus.h"
#include "config/configuration_commands.h"
#include "ui/artwork.h"
#include "ui/message_boxes.h"
#include "ui/screen_placement.h"
#include "ui/wait_dlg.h"
#include "ui/window_messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QToolBar>
#include <algorithm>
#include <array>
#include <cstring>
#include <pixmill.h>
#include <tuple>

namespace varda {

namespace {

constexpr int kToolBarHeight = 25;
constexpr int kBarThickness = 20;
// Below the image area: the horizontal bar and the gap above it.
constexpr int kVerticalBarShortening = 55;
// The least room given to an image when the window is sized for it; a smaller image still gets a
// window for 640 x 480.
constexpr int kMinimumImageWidth = 640;
constexpr int kMinimumImageHeight = 480;
// Window template 130: 418 x 332 dialog units of "MS Shell Dlg" 8.
constexpr QSize kTemplateSize(627, 539);
// How many windows of one place are cascaded before they stand on one another again.
constexpr int kCascadeSteps = 10;
// Refreshes can come much faster than a number can be read, so the rate text is rewritten only
// after more than this time.
constexpr auto kRateWriteInterval = std::chrono::milliseconds(300);
constexpr std::uint32_t kInfoSize = 256;

// One entry of the button table from which buildToolBar makes its actions. The image is an index
// into toolbarImages_, and the command is what the click hands to runCommand.
struct ToolButton {
    int image; // -1 for a separator
    int command;
    bool checkable;
    const char* tip; // toggles get theirs from the refresh
};

// The order here is the order on the bar. The image numbers follow the picture strip, 0 to 10, so
// moving a picture there means changing its number here.
constexpr std::array<ToolButton, 15> kToolButtons{{
    {0, command::kPlay, false, "Play video"},
    {1, command::kStop, false, "Stop video"},
    {-1, 0, false, nullptr},
    {2, command::kDeviceParameters, true, "Show device parameters"},
    {-1, 0, false, nullptr},
    {3, command::kVideo, true, "Do not show video"},
    {4, command::kStatistics, true, "Show statistics"},
    {-1, 0, false, nullptr},
    {5, command::kZoomIn, false, "Zoom in"},
    {6, command::kZoomOut, false, "Zoom out"},
    {7, command::kFitToWindow, false, "Fit to window"},
    {8, command::kActualPixels, false, "Actual pixels"},
    {-1, 0, false, nullptr},
    {9, command::kRotateLeft, false, "Rotate left 90\u00B0"},
    {10, command::kRotateRight, false, "Rotate right 90\u00B0"},
}};

// The record button: a red dot.
QIcon recordIcon() {
    QPixmap picture(kToolbarImageSize, kToolbarImageSize);
    // This icon carries real transparency, so its antialiased edge can blend with the bar; the
    // strip pictures use a key colour instead.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(36, 36, 44));
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QPoint(kToolbarImageSize / 2, kToolbarImageSize / 2), 7, 7);
    return QIcon(picture);
}

// The object name of an action is its command number in decimal. The menu item and the button of
// one command therefore bear the same name and differ by their parent.
QString commandName(int command) {
    return QString::number(command);
}

} // namespace

// Builds what the window works with, then the menu, client area and scroll bars. The stream comes
// before the companions, recording and device-parameters objects because they take a reference to
// it. The toolbar and status line are made later, in initialise(), and methods that can run before
// that test them for null.
CVideoWindow::CVideoWindow(Producer& producer, MessageBoxes& boxes, CameraWindowOwner& owner,
                           GcHandle producerHandle, GcHandle device, std::uint32_t streamIndex)
    : producer_(producer), boxes_(boxes), owner_(owner), producerHandle_(producerHandle), device_(device),
      streamIndex_(streamIndex), nodeMaps_(producer, producerHandle, device) {
    setObjectName(QStringLiteral("130"));
    // The matching remove stands at the end of the destructor.
    DeviceHandleRegistry::instance().add(device_);
    icon_ = applicationIcon();
    // The stream holds the frame lock, the counter and the display interval of its window.
    stream_ = std::make_unique<CameraStream>(producer_, boxes_, this, producerHandle_, device_, streamIndex_,
                                             nodeMaps_, *this);
    companions_ = std::make_unique<CameraCompanions>(*this, *stream_, boxes_, fileSystemFreeSpace());
    analysis_ = std::make_unique<AnalysisCompanion>(*this);
    recording_ = std::make_unique<CameraRecording>(*this, *stream_, nodeMaps_, boxes_);
    // The callback goes through runCommand, not straight to toggle(), so that a toggle asked for
    // from there also refreshes the menu and toolbar marks.
    deviceParameters_ = std::make_unique<DeviceParametersCompanion>(
        *this, nodeMaps_, *stream_, [this] { runCommand(command::kDeviceParameters); });
    prepareReconnect();
    // A failure is shown to the user and leaves ready_ false, but construction goes on, so the
    // rest of the window exists either way. The statistics list is built only when the node maps
    // have loaded.
    ready_ = nodeMaps_.LoadNodeMaps(
        [this](const std::string& text) { showError(boxes_, this, QString::fromStdString(text)); });
    if (ready_)
        stream_->BuildStatisticsList();
    toolbarImages_ = toolbarImages();

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    buildMenu();
    // The scroll bars, corner box, toolbar and status line are children of this area, so it is
    // made before them and their positions count from its top left, below the menu bar.
    client_ = new VideoClientArea(*this);
    horizontalBar_ = new QScrollBar(Qt::Horizontal, client_);
    horizontalBar_->setObjectName(QStringLiteral("1057"));
    verticalBar_ = new QScrollBar(Qt::Vertical, client_);
    verticalBar_->setObjectName(QStringLiteral("1058"));
    cornerBox_ = new QLabel(client_);
    cornerBox_->setObjectName(QStringLiteral("1067"));
    cornerBox_->setAutoFillBackground(true);
    for (QScrollBar* bar : {horizontalBar_, verticalBar_}) {
        bar->setSingleStep(1);
        // A range that shrinks below the bar's value moves the value too, so onScrolled can also
        // run from within setScrollRanges, not just when the user scrolls.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int position) { onScrolled(bar->orientation(), position); });
    }
    // Comes after the menu bar and client area are made: resizeEvent uses both without a null
    // test.
    resize(kTemplateSize);
}

CVideoWindow::~CVideoWindow() {
    // The reconnect thread ends first: it uses the node maps and may be opening the device again.
    reconnect_.reset();
    // The device-parameters window closes next: it reads through this window's port and node maps.
    deviceParameters_.reset();
    recording_.reset(); // a recording finishes its file
    // Then the thread ends, so nothing samples or saves any more; then the companion windows close
    // (a series writes the frames it holds). The stream releases itself silently: the window is going
    // away, and nothing could be done about a failure.
    stream_->StopThread();
    companions_.reset();
    stream_.reset();
    // Pairs with the add in the constructor and comes last, once the stream, recording and
    // companion windows that work with this device have been released.
    DeviceHandleRegistry::instance().remove(producer_, device_);
}

// The second stage of setting up, to be run once after construction. The bars are made first, so
// that the stream's set-up can already write its image format to the status line; the view
// follows, because it takes its size from the stream.
void CVideoWindow::initialise() {
    // The title is more than a label: refreshStreamItems finds open stream windows by comparing
    // it, so it must be set before other windows look for this one.
    setWindowTitle(BuildWindowTitle(streamIndex_));
    setWindowIcon(icon_);
    buildToolBar();
    statusLine_ = new StatusLine(client_);
    statusLine_->show();
    placeClientParts();
    (void)setupStream(); // a failure has been shown; the window opens all the same
    toolBar_->setFocus();
    view_.initialise(static_cast<int>(stream_->imageWidth()), static_cast<int>(stream_->imageHeight()));
    // drawAngle_ is an atomic copy of the view's angle; whoever changes the angle has to update it
    // as well, as rotate() does.
    drawAngle_ = view_.angle();
    setScrollRanges();
    horizontalBar_->setValue(0);
    verticalBar_->setValue(0);
    // Both buttons stay disabled until the first refresh has looked at the stream and decides
    // which of them applies.
    toolbarAction(command::kPlay)->setEnabled(false);
    toolbarAction(command::kStop)->setEnabled(false);
    statusLine_->setPartText(kPartZoom, QString::asprintf(" %d %%", view_.zoomPercent()));
    statusLine_->setPartText(kPartAngle, QStringLiteral(" %1\u00B0").arg(view_.angle()));
    // Placed at the end because the position is worked out from the window's size, which the
    // stream's image size may have changed in the steps before.
    placeOnScreen();
}

// Asks the device for its three texts and joins them, for example "V", "M" and "0011" to
// "V::M::MAC0011". If one of the three cannot be read there is no base at all, never a partial
// one.
std::optional<std::string> CVideoWindow::titleBase() const {
    std::array<std::string, 3> texts;
    const std::array ids{DeviceInfo::Vendor, DeviceInfo::Model, DeviceInfo::MacAddress};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Buffer and size are set anew for each text, so nothing of a longer earlier text remains
        // behind a shorter one.
        std::array<char, kInfoSize> buffer{};
        std::uint32_t size = kInfoSize;
        if (producer_.DevGetInfo(device_, ids[i], buffer.data(), size) != kGcSuccess)
            return std::nullopt;
        // The length is searched within the buffer only: a text that fills all 256 bytes without a
        // closing zero is taken whole instead of being read beyond its end.
        texts[i].assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    return texts[0] + "::" + texts[1] + "::MAC" + texts[2];
}

QString CVideoWindow::BuildWindowTitle(std::uint32_t streamIndex) const {
    const std::optional<std::string> base = titleBase();
    if (!base) {
        // The failure itself is not shown, but a wait window must not claim the work goes on.
        CWaitDlg::hideCurrent();
        return QStringLiteral("Unnamed Device");
    }
    // refreshStreamItems puts the same title together itself; the two spellings must stay equal,
    // or the open windows are no longer found.
    return QString::fromStdString(*base) + QStringLiteral(" [Video stream %1]").arg(streamIndex);
}

// The new window shares the producer, owner and device handle and differs in its stream number. It
// is constructed only: initialise() still has to run before it has a toolbar and status line.
std::unique_ptr<CameraWindow> CVideoWindow::makeStreamWindow(std::uint32_t streamIndex) const {
    return std::make_unique<CVideoWindow>(producer_, boxes_, owner_, producerHandle_, device_, streamIndex);
}

// Compares the whole title exactly and returns the first match, or null when there is none. Hidden
// windows are found as well, since topLevelWidgets also lists those.
CVideoWindow* CVideoWindow::findByTitle(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<CVideoWindow*>(widget);
        if (window != nullptr && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

QAction* CVideoWindow::menuAction(int command) const {
    // Looked up with find, because the index operator would add an empty entry for an unknown
    // command. The result is null for a command without a menu item; callers that use it directly
    // rely on buildMenu having made theirs.
    const auto found = commands_.find(command);
    return found == commands_.end() ? nullptr : found->second.menu;
}

QAction* CVideoWindow::toolbarAction(int command) const {
    // Null for an unknown command, for one that has a menu item but no button, such as
    // kSaveSnapshot, and for any command before buildToolBar has run.
    const auto found = commands_.find(command);
    return found == commands_.end() ? nullptr : found->second.toolbar;
}

// ---- Menu and toolbar ------------------------------------------------------------------------------

QAction* CVideoWindow::addMenuCommand(QMenu* menu, const QString& text, int command, bool checkable) {
    QAction* action = menu->addAction(text);
    action->setObjectName(commandName(command));
    action->setData(command);
    action->setCheckable(checkable);
    // Connected to triggered, not toggled: refresh() calls setChecked on these actions, which
    // emits toggled but not triggered, so setting a mark never runs the command again.
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    // The button of the same command is entered in this same record by buildToolBar, which lets
    // refresh() reach both by the command number.
    commands_[command].menu = action;
    return action;
}

void CVideoWindow::buildMenu() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("161"));
    // The bar must be an ordinary child widget, because resizeEvent gives it a place and takes its
    // height off the client area; a native bar would stand outside the window.
    menuBar_->setNativeMenuBar(false);

    QMenu* video = menuBar_->addMenu(QStringLiteral("&Video"));
    addMenuCommand(video, QStringLiteral("&Play"), command::kPlay);
    addMenuCommand(video, QStringLiteral("&Stop"), command::kStop);
    addMenuCommand(video, QStringLiteral("&Record..."), command::kRecord);
    addMenuCommand(video, QStringLiteral("Open &recording..."), command::kOpenRecording);
    video->addSeparator();
    QMenu* streams = video->addMenu(QStringLiteral("Open  &video stream"));
    // The item's number is both its label and its stream: position 2 of kOpenStream reads "&2" and
    // opens stream 2. The items are checkable because the mark tells whether that stream's window
    // is open.
    for (std::size_t index = 0; index < command::kOpenStream.size(); ++index)
        addMenuCommand(streams, QStringLiteral("&%1").arg(index), command::kOpenStream[index], true);
    streams->addSeparator();
    addMenuCommand(streams, QStringLiteral("&More..."), command::kOpenStreamMore);

    QMenu* tools = menuBar_->addMenu(QStringLiteral("&Tools"));
    addMenuCommand(tools, QStringLiteral("&Save snapshot..."), command::kSaveSnapshot);
    addMenuCommand(tools, QStringLiteral("Save &multi snapshot"), command::kMultiSnapshot, true);
    QMenu* configuration = tools->addMenu(QStringLiteral("&Device configuration"));
    addMenuCommand(configuration, QStringLiteral("&Export..."), command::kExportConfiguration);
    addMenuCommand(configuration, QStringLiteral("&Import..."), command::kImportConfiguration);

    QMenu* view = menuBar_->addMenu(QStringLiteral("&View"));
    addMenuCommand(view, QStringLiteral("&Device parameters"), command::kDeviceParameters, true);
    addMenuCommand(view, QStringLiteral("&Video"), command::kVideo, true);
    addMenuCommand(view, QStringLiteral("&Statistics"), command::kStatistics, true);
    addMenuCommand(view, QStringLiteral("&Histogram"), command::kHistogram, true);
    addMenuCommand(view, QStringLiteral("Saturation &marks"), command::kSaturationMarks, true);
    // The zoom and rotate items are laid out by a shared function; passing addMenuCommand in makes
    // them enter commands_ and call runCommand like the others.
    addZoomAndRotateMenus(
        view, [this](QMenu* menu, const QString& text, int command) { addMenuCommand(menu, text, command); });

    QMenu* options = menuBar_->addMenu(QStringLiteral("&Options"));
    addMenuCommand(options, QStringLiteral("&Image timeout..."), command::kImageTimeout);
    addMenuCommand(options, QStringLiteral("&Buffer size..."), command::kBufferSize);
    addMenuCommand(options, QStringLiteral("M&ulticast address..."), command::kMulticastAddress);
    addMenuCommand(options, QStringLiteral("&Max. display FPS..."), command::kMaxDisplayRate);
    options->addSeparator();
    addMenuCommand(options, QStringLiteral("&Reconnect automatically"), command::kReconnectAutomatically,
                   true)
        ->setChecked(reconnectOn_);
    // Agrees with the "Do not show video" tip the button starts with; from the first refresh on,
    // the mark follows the stream's own setting.
    menuAction(command::kVideo)->setChecked(true);
}

// Fills the bar from three sources: the button table, the two analysis buttons and the record
// button. Each action is entered in commands_, and refresh() needs the play, stop and toggle
// buttons to be there, as it uses them without a null test.
void CVideoWindow::buildToolBar() {
    toolBar_ = new QToolBar(client_);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    toolBar_->setMovable(false);
    // Tab can bring the focus here, but a mouse click on the bar does not take it from where it
    // is.
    toolBar_->setFocusPolicy(Qt::TabFocus);
    for (const ToolButton& button : kToolButtons) {
        if (button.image < 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = toolBar_->addAction(toolbarImages_.at(button.image), QString());
        const int command = button.command;
        action->setObjectName(commandName(command));
        action->setData(command);
        action->setCheckable(button.checkable);
        // The rotate tips hold a degree sign, which takes two bytes in UTF-8, so Latin-1 would not
        // do. Separators have no tip and never get this far.
        action->setToolTip(QString::fromUtf8(button.tip));
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        commands_[command].toolbar = action;
    }
    toolBar_->addSeparator();
    // These two pictures are not part of the strip; they are drawn on request at the same size, so
    // that all buttons match.
    const std::tuple<QIcon, int, const char*> analysisButtons[] = {
        {histogramIcon(kToolbarImageSize), command::kHistogram, "Show histogram"},
        {saturationMarksIcon(kToolbarImageSize), command::kSaturationMarks, "Mark saturated pixels"}};
    for (const auto& [icon, command, tip] : analysisButtons) {
        QAction* action = toolBar_->addAction(icon, QString());
        action->setObjectName(commandName(command));
        action->setData(command);
        action->setCheckable(true);
        action->setToolTip(QString::fromLatin1(tip));
        // The init-capture makes a plain copy of the structured binding, which C++ before C++20
        // does not allow to be captured by its name alone.
        connect(action, &QAction::triggered, this, [this, command = command] { runCommand(command); });
        commands_[command].toolbar = action;
    }
    toolBar_->addSeparator();
    QAction* record = toolBar_->addAction(recordIcon(), QString());
    record->setObjectName(commandName(command::kRecord));
    record->setData(command::kRecord);
    record->setToolTip(QStringLiteral("Record..."));
    connect(record, &QAction::triggered, this, [this] { runCommand(command::kRecord); });
    commands_[command::kRecord].toolbar = record;
    toolbarAction(command::kVideo)->setChecked(true);
    toolBar_->show();
}

// The tip says what the next click will do, not what is the case now: an open histogram gives
// "Hide histogram". It needs the finished toolbar, which refresh() makes sure of before calling.
void CVideoWindow::updateToggleTips() {
    toolbarAction(command::kDeviceParameters)
        ->setToolTip(deviceParameters_->open() ? QStringLiteral("Hide device parameters")
                                               : QStringLiteral("Show device parameters"));
    toolbarAction(command::kStatistics)
        ->setToolTip(statisticsWindowOpen() ? QStringLiteral("Hide statistics")
                                            : QStringLiteral("Show statistics"));
    toolbarAction(command::kHistogram)
        ->setToolTip(analysis_->histogramWindow() != nullptr ? QStringLiteral("Hide histogram")
                                                             : QStringLiteral("Show histogram"));
    toolbarAction(command::kSaturationMarks)
        ->setToolTip(analysis_->marksOn() ? QStringLiteral("Hide saturation marks")
                                          : QStringLiteral("Mark saturated pixels"));
    toolbarAction(command::kVideo)
        ->setToolTip(stream_->showVideo() ? QStringLiteral("Do not show video")
                                          : QStringLiteral("Show video"));
}

// ---- Refresh ----------------------------------------------------------------------------------------

void CVideoWindow::refresh() {
    // A refresh request can arrive between construction and initialise(); the code below uses the
    // toolbar actions and status line without testing them.
    if (toolBar_ == nullptr)
        return; // not initialised yet
    const bool playing = stream_->playing();
    // A lost camera cannot play until it is opened again.
    const bool lost = !playing && stream_->deviceLost().has_value();
    if (lost) {
        // Runs in a refresh that finds the device lost while the link still counts as healthy; the
        // texts below are written in every refresh for as long as the loss lasts.
        if (link_ == Link::Healthy)
            noticeLoss(false);
        statusLine_->setPartText(kPartState, lostStateText());
        statusLine_->setPartText(kPartFrames, lostDetailText());
    }
    menuAction(command::kReconnectAutomatically)->setChecked(reconnectOn_);
    toolbarAction(command::kPlay)->setEnabled(!playing && !lost);
    toolbarAction(command::kStop)->setEnabled(playing);

    menuAction(command::kPlay)->setEnabled(!playing && !lost);
    // These three act on a running acquisition, so they are enabled exactly when the options below
    // are not.
    for (const int command : {command::kStop, command::kSaveSnapshot, command::kMultiSnapshot})
        menuAction(command)->setEnabled(playing);
    // Import writes features and then sets the stream up again, which needs a stopped stream.
    for (const int command : {command::kBufferSize, command::kImageTimeout, command::kMulticastAddress,
                              command::kImportConfiguration})
        menuAction(command)->setEnabled(!playing);

    // From here on the marks are read back from the objects that hold the state. The actions' own
    // marks are never taken as the truth, so a companion window closed by other means loses its
    // mark here too.
    const bool video = stream_->showVideo();
    menuAction(command::kVideo)->setChecked(video);
    toolbarAction(command::kVideo)->setChecked(video);
    const bool statistics = statisticsWindowOpen();
    menuAction(command::kStatistics)->setChecked(statistics);
    toolbarAction(command::kStatistics)->setChecked(statistics);
    const bool parameters = deviceParameters_->open();
    menuAction(command::kDeviceParameters)->setChecked(parameters);
    toolbarAction(command::kDeviceParameters)->setChecked(parameters);
    menuAction(command::kMultiSnapshot)->setChecked(companions_->multiSnapDialog() != nullptr);
    const bool histogram = analysis_->histogramWindow() != nullptr;
    menuAction(command::kHistogram)->setChecked(histogram);
    toolbarAction(command::kHistogram)->setChecked(histogram);
    menuAction(command::kSaturationMarks)->setChecked(analysis_->marksOn());
    toolbarAction(command::kSaturationMarks)->setChecked(analysis_->marksOn());
    updateToggleTips();

    // The device is asked for its texts once per refresh and the answer serves all stream items,
    // which spares a set of device calls for each of them.
    refreshStreamItems(titleBase());

    if (playing) {
        // Written only while playing, so after a Stop the last count stays readable, unless a lost
        // camera's text replaces it.
        statusLine_->setPartText(kPartFrames, QString::asprintf(" %u frames", stream_->frameCount()));
        const double rate = stream_->frameRate();
        // A rate that fell to 0 (no frame for two frame periods) is shown as such once one was shown.
        if (rate != 0 || !statusLine_->partText(kPartRate).isEmpty()) {
            const QString text = QString::asprintf(" %3.2f FPS", rate);
            const auto now = std::chrono::steady_clock::now();
            // Texts are compared, not numbers: 24.996 and 25.001 both read " 25.00 FPS" and cause
            // no rewrite. A change that comes too early is not stored; a later refresh writes
            // whatever the rate is by then.
            if (text != statusLine_->partText(kPartRate) && now - rateWritten_ > kRateWriteInterval) {
                statusLine_->setPartText(kPartRate, text);
                rateWritten_ = now;
            }
        }
    } else {
        // The empty text also tells the next run that no rate was shown yet, so its first zero
        // rate is held back.
        statusLine_->setPartText(kPartRate, QString());
    }
    statusLine_->setPartText(kPartZoom, QString::asprintf(" %d %%", view_.zoomPercent()));
    statusLine_->setPartText(kPartAngle, QStringLiteral(" %1\u00B0").arg(view_.angle()));
    // The recording brings itself up to date first; the two texts read after it then belong to the
    // same moment.
    recording_->refresh();
    statusLine_->setPartText(kPartRecording, recording_->stateText());
    statusLine_->setPartText(kPartRecordingCounts, recording_->countText());

    // Done once, in the first refresh that gets this far. Without the flag every refresh would
    // pull the window to the front and take the focus from the one the user works in.
    if (!broughtToFront_) {
        raise();
        activateWindow();
        broughtToFront_ = true;
    }
}

void CVideoWindow::refreshStreamItems(const std::optional<std::string>& base) {
    for (std::uint32_t index = 0; index < command::kOpenStream.size(); ++index) {
        QAction* item = menuAction(command::kOpenStream[index]);
        // With two streams the items 0 and 1 are enabled; the rest of the fixed list stays visible
        // but disabled.
        item->setEnabled(index < numberOfStreams());
        // Without a base the title is the one BuildWindowTitle gives in that case.
        const QString title =
            base ? QString::fromStdString(*base) + QStringLiteral(" [Video stream %1]").arg(index)
                 : QStringLiteral("Unnamed Device");
        // This window is among those searched, so the item of its own stream is marked as well.
        item->setChecked(findByTitle(title) != nullptr);
    }
}

// ---- Commands ---------------------------------------------------------------------------------------

void CVideoWindow::openRecording() {
    // Cancelling the dialog gives an empty path, and nothing is opened.
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open recording"), QString(),
                                     QStringLiteral("Recordings (*.mkv *.nut);;All files (*)"));
    if (path.isEmpty())
        return;
    auto* playback = new PlaybackWindow(path, boxes_, this);
    // The playback window deletes itself when closed, so no pointer to it is kept. It is shown
    // without waiting, and the camera window stays usable beside it.
    playback->setAttribute(Qt::WA_DeleteOnClose);
    playback->show();
}

// The one place where menu items, toolbar buttons and the reactions to changed features meet.
// Every case breaks rather than returns, so that the refresh at the end runs after each command,
// also after one that failed or was cancelled.
void CVideoWindow::runCommand(int command) {
    switch (command) {
    case command::kPlay:
        play();
        break;
    case command::kStop:
        stop();
        break;
    case command::kRecord:
        recording_->showDialog();
        break;
    case command::kOpenRecording:
        openRecording();
        break;
    case command::kVideo:
        // The new state is taken from the stream, not from the clicked action: only one of the
        // menu item and the button has been flipped by the click.
        stream_->setShowVideo(!stream_->showVideo());
        break;
    case command::kZoomIn:
        applyZoom(true);
        break;
    case command::kZoomOut:
        applyZoom(false);
        break;
    case command::kFitToWindow:
        fitToWindow();
        break;
    case command::kActualPixels:
        actualPixels();
        break;
    case command::kRotateLeft:
        rotate(false);
        break;
    case command::kRotateRight:
        rotate(true);
        break;
    case command::kDeviceParameters:
        deviceParameters_->toggle();
        break;
    case command::kStatistics:
        companions_->toggleStatistics();
        break;
    case command::kHistogram:
        analysis_->toggleHistogram();
        client_->update();
        break;
    case command::kSaturationMarks:
        analysis_->toggleMarks();
        // Asks for a repaint at once; with the acquisition stopped no new frame would bring the
        // marks on or off the picture.
        client_->update();
        break;
    case command::kSaveSnapshot:
        companions_->saveSnapshot();
        break;
    case command::kMultiSnapshot:
        companions_->toggleMultiSnapshot();
        break;
    case command::kImageTimeout:
        runImageTimeoutCommand(*stream_, boxes_, this);
        break;
    case command::kBufferSize:
        runBufferSizeCommand(*stream_, boxes_, this);
        break;
    case command::kMulticastAddress:
        runMulticastCommand(*stream_, boxes_, this);
        break;
    case command::kMaxDisplayRate:
        runMaxDisplayRateCommand(*stream_, boxes_, this);
        break;
    case command::kReconnectAutomatically:
        setReconnectAutomatically(!reconnectOn_);
        break;
    case command::kOpenStreamMore:
        if (const std::optional<std::uint32_t> channel = askStreamChannel(this, numberOfStreams()))
            owner_.openStreamWindow(*this, *channel);
        break;
    case command::kExportConfiguration:
        runExportCommand(nodeMaps_.deviceMap(), boxes_, this);
        break;
    case command::kImportConfiguration:
        // Tested here as well, since the menu item's enabled state is only as recent as the last
        // refresh. The import changes the device under the stream, which is then released and made
        // again.
        if (!stream_->playing()) {
            const bool imported = runImportCommand(nodeMaps_.deviceMap(), boxes_, this);
            // Also after an import that failed partway: what it wrote before stays in the camera.
            deviceParameters_->deviceChanged();
            if (imported)
                restartStream();
        }
        break;
    default: {
        // The position in kOpenStream is the stream number: a match at the third entry opens
        // stream 2. A command found nowhere does nothing but refresh.
        const auto* stream = std::find(command::kOpenStream.begin(), command::kOpenStream.end(), command);
        if (stream != command::kOpenStream.end())
            owner_.openStreamWindow(*this, static_cast<std::uint32_t>(stream - command::kOpenStream.begin()));
        break;
    }
    }
    // Qt flips the mark of a checkable action before its command runs. If the command did not take
    // effect, for example after a cancelled dialog, this puts the mark back to the real state.
    refresh();
}

void CVideoWindow::play() {
    // Counted before the start is tried, so a start that fails also uses up a number. The release
    // order lets a thread that reads the new number with acquire see what was written before it.
    playRun_.fetch_add(1, std::memory_order_release);
    if (!stream_->StartPlaying())
        return;
    // Reached only after a successful start; a failed one leaves the state text as it was. Each
    // start also fits the picture again and so drops the zoom and scroll position set before.
    statusLine_->setPartText(kPartState, stateText(QStringLiteral("   PLAYING")));
    fitToWindow();
}

void CVideoWindow::stop() {
    (void)stream_->StopThread(); // a second Stop finds no thread and only refreshes the status line
    // Told after StopThread, so the companions learn of the stop when the acquisition thread has
    // been dealt with, not while frames may still come.
    companions_->acquisitionStopped();
    // Stopping after a loss must not hide it: the state part then keeps the text for the lost
    // camera.
    statusLine_->setPartText(kPartState, stream_->deviceLost() ? lostStateText()
                                                               : stateText(QStringLiteral("   STOPPED")));
}

// A window that only watches what another application controls says so beside its state.
QString CVideoWindow::stateText(const QString& state) const {
    // For example "   PLAYING" becomes "   PLAYING  MONITOR".
    return stream_->monitorOnly() ? state + QStringLiteral("  MONITOR") : state;
}

// A feature changed in the device-parameters window, which waits for the answer: 1 when the user declined
// to stop the acquisition the change needs, else 0.
long CVideoWindow::parameterChanged(const char* featureName) {
    // The feature's name decides the reaction. The sender waits inside this call, so work that
    // must follow its own write, such as making the stream anew, is posted and not done here.
    switch (parameterReaction(featureName)) {
    case ParameterReaction::RestartStream:
        // The question is asked only if an acquisition would be interrupted. On any answer but Yes
        // it runs on untouched, and the 1 tells the sender so.
        if (stream_->playing()) {
            if (boxes_.show(this, QString::fromLatin1(kStopForParameterText),
                            QString::fromLatin1(kStopForParameterCaption), BoxIcon::Warning,
                            BoxButtons::YesNo) != BoxAnswer::Yes)
                return 1;
            // The thread posts its Stop on the way out; the restart posted after it comes after it.
            (void)stream_->StopThread();
        }
        // Made anew once the sender has its answer, with the device's new values (and copied then).
        postMessage(this, WM_RESTART_STREAM);
        // Returned before the stream has been made again: the 0 says that the change may go ahead,
        // not that the restart succeeded.
        return 0;
    case ParameterReaction::StartAcquisition:
        // Run as a command rather than by calling play(), so the buttons and menu items follow the
        // new state.
        runCommand(command::kPlay);
        return 0;
    case ParameterReaction::StopAcquisition:
        runCommand(command::kStop);
        return 0;
    case ParameterReaction::None:
        // The configuration a reconnect writes back holds the new value.
        reconnect_->saveConfiguration();
        break;
    }
    return 0;
}

// Needs a stopped stream, which both callers see to: the import checks for it and parameterChanged
// stops the thread before posting. The set-up is tried even when the release reports a failure,
// and playing is not resumed here.
void CVideoWindow::restartStream() {
    (void)stream_->ReleaseStream();
    (void)setupStream();
}

bool CVideoWindow::setupStream() {
    if (!stream_->SetupStream())
        return false;
    // Saved only after a set-up that worked, so a failed one does not replace the configuration
    // kept for a reconnect.
    reconnect_->saveConfiguration();
    return true;
}

// ---- Private messages and window events ------------------------------------------------------------

bool CVideoWindow::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // The refresh request arrives as an event, so it can be posted from elsewhere and still runs
    // in the window's own thread.
    if (type == messageEventType(WM_IDLEUPDATECMDUI)) {
        refresh();
        return true;
    }
    if (type == messageEventType(WM_RESTART_STREAM)) {
        restartStream();
        return true;
    }
    if (type == messageEventType(WM_PARAMETER_CHANGED)) {
        // This message is sent, not posted: its sender reads the result afterwards, and the
        // parameter is the feature's name as a C string. The cast tells apart an event of this
        // type that carries no result; that one is consumed without a reaction.
        if (auto* sent = dynamic_cast<SentMessageEvent*>(event))
            sent->result = parameterChanged(static_cast<const char*>(sent->parameter()));
        return true;
    }
    return QDialog::event(event);
}

void CVideoWindow::closeEvent(QCloseEvent* event) {
    // The base class is not called, so QDialog's own closing through reject() does not run and
    // cannot loop with the override below. Telling the owner is the last step; nothing here uses
    // the window after it.
    event->accept();
    owner_.cameraWindowClosed(*this);
}

// Escape ends up here. QDialog would merely hide the window; closing it instead goes through
// closeEvent, so the owner is told.
void CVideoWindow::reject() {
    close();
}

// Places the menu bar over the full width and gives the client area the rest. Resizing the client
// area then calls placeClientParts, so the bars inside it need no call from here.
void CVideoWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
}

void CVideoWindow::placeClientParts() {
    const int cx = client_->width();
    const int cy = client_->height();
    // The client area can be resized before initialise() has made these parts; each is placed once
    // it exists, and the scroll bars wait for the status line, from which they are measured.
    if (toolBar_ != nullptr)
        toolBar_->setGeometry(0, 0, cx, kToolBarHeight);
    if (statusLine_ == nullptr)
        return;
    statusLine_->setGeometry(0, cy - StatusLine::kHeight, cx, StatusLine::kHeight);
    const int s = statusLine_->height();
    // In a client area of 640 x 520 the status line starts at 505. This bar then stands at x = 620
    // and is 450 high, the horizontal bar lies at y = 485 and is 620 wide, and the corner box
    // fills the 20 x 20 square between them.
    verticalBar_->setGeometry(cx - kBarThickness, ViewState::kImageTop, kBarThickness,
                              cy - s - kVerticalBarShortening);
    horizontalBar_->setGeometry(0, cy - s - kBarThickness, cx - kBarThickness, kBarThickness);
    cornerBox_->setGeometry(cx - kBarThickness, cy - s - kBarThickness, kBarThickness, kBarThickness);
}

QRect CVideoWindow::imageArea() const {
    // Between the toolbar and the horizontal bar, left of the vertical bar.
    const int bottom = statusLine_ != nullptr ? horizontalBar_->y() : client_->height();
    // The part of the client area meant for the picture. Until the status line exists the
    // horizontal bar has no place yet, so the client area's full height is used as the lower
    // limit.
    return QRect(0, ViewState::kImageTop, client_->width() - kBarThickness, bottom - ViewState::kImageTop);
}

void CVideoWindow::resizeForImage(std::uint32_t width, std::uint32_t height) {
    // A size the user chose stays while the image keeps its size.
    const QSize image(static_cast<int>(width), static_cast<int>(height));
    // Only a new image size gets past this test, so setting up the stream again with an unchanged
    // size leaves the window alone.
    if (image == sizedForImage_)
        return;
    sizedForImage_ = image;
    const int statusHeight = statusLine_ != nullptr ? statusLine_->height() : StatusLine::kHeight;
    // A 320 x 240 image counts as 640 x 480, which gives a client area of 660 x 550 with the
    // status line's 15; a 1920 x 1080 image asks for 1940 x 1150. The menu bar's height is added
    // when the window is fitted.
    const QSize client(std::max(image.width(), kMinimumImageWidth) + kBarThickness,
                       statusHeight + std::max(image.height(), kMinimumImageHeight) + kVerticalBarShortening);
    // Never beyond the screen: the scroll bars reach the rest of the picture.
    fitOnScreen(*this, QSize(client.width(), client.height() + menuBar_->sizeHint().height()));
}

void CVideoWindow::placeOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    // The calculation uses the window with its frame, so that the title bar and borders also end
    // up inside the available area.
    const QMargins margins = windowFrameMargins(*this);
    const QSize frame = size().grownBy(margins);
    const QRect available = screen->availableGeometry();
    // A frame of 640 x 560 in an area of 1920 x 1040 at the origin: (959, 519) less (319, 279)
    // gives (640, 240).
    QPoint centred = available.center() - QRect(QPoint(), frame).center();
    QPoint position = placedInside(QRect(centred, frame), available).topLeft();
    // A further window of the same place (another stream of the camera) stands offset from the first.
    constexpr QPoint kCascade(32, 32);
    for (int step = 0; step < kCascadeSteps && windowStandsAt(position); ++step) {
        // The shift is added to the unlimited position, and the limited one is worked out from it
        // each time: (640, 240) is followed by (672, 272). After ten shifts the last position is
        // taken even if a window stands there.
        centred += kCascade;
        position = placedInside(QRect(centred, frame), available).topLeft();
    }
    move(position);
}

bool CVideoWindow::windowStandsAt(QPoint position) const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* window = qobject_cast<CVideoWindow*>(widget);
        // pos() includes the frame, as move() does, so the two can be compared directly. Hidden
        // windows do not count, and neither does this one, which would otherwise collide with
        // itself.
        if (window != nullptr && window != this && window->isVisible() && window->pos() == position)
            return true;
    }
    return false;
}

void CVideoWindow::showImageFormat(std::uint32_t width, std::uint32_t height) {
    // The view and the window take the new size even while there is no status line; just the two
    // texts depend on it.
    view_.setImageSize(static_cast<int>(width), static_cast<int>(height));
    resizeForImage(width, height);
    if (statusLine_ == nullptr)
        return;
    statusLine_->setPartText(kPartSize, QString::asprintf(" %u X %u", width, height));
    statusLine_->setPartText(kPartFormat,
                             QStringLiteral(" ") + QString::fromStdString(stream_->pixelFormatName()));
}

// ---- View commands ----------------------------------------------------------------------------------

void CVideoWindow::setScrollRanges() {
    // The range goes up to the full displayed size, without subtracting the visible part, so the
    // picture can be scrolled until its edge reaches the start of the area.
    horizontalBar_->setRange(0, view_.displayedWidth());
    verticalBar_->setRange(0, view_.displayedHeight());
    setPageSteps();
}

void CVideoWindow::setPageSteps() {
    // Never less than 1, so a click beside the slider still moves it when the view reports a page
    // of 0.
    horizontalBar_->setPageStep(std::max(view_.pageStepX(), 1));
    verticalBar_->setPageStep(std::max(view_.pageStepY(), 1));
}

void CVideoWindow::applyZoom(bool in) {
    if (in)
        view_.zoomIn();
    else
        view_.zoomOut();
    // Unlike a fit, zooming keeps the scroll position, unless the new range is too short for it;
    // the bar then moves back to the range's end.
    setScrollRanges();
    client_->update();
}

void CVideoWindow::fitToWindow() {
    // The view gets the size of the whole client area, bars included. The scroll position belongs
    // to the old zoom, so it is cleared afterwards.
    view_.fitTo(client_->size());
    resetView();
}

void CVideoWindow::actualPixels() {
    view_.actualPixels();
    resetView();
}

void CVideoWindow::resetView() {
    setScrollRanges();
    horizontalBar_->setValue(0);
    verticalBar_->setValue(0);
    // Set directly as well, because a bar that already stands at 0 emits no change and onScrolled
    // would not pass the offset on.
    view_.setOffsetX(0);
    view_.setOffsetY(0);
    client_->update();
}

void CVideoWindow::rotate(bool right) {
    if (right)
        view_.rotateRight();
    else
        view_.rotateLeft();
    // Relaxed order is enough because the angle stands alone: no other data is handed over with
    // it.
    drawAngle_.store(view_.angle(), std::memory_order_relaxed);
    // A page is a tenth of the displayed size, which the turn exchanged; the ranges stay.
    setPageSteps();
    client_->update();
}

void CVideoWindow::onScrolled(Qt::Orientation orientation, int position) {
    if (orientation == Qt::Horizontal) {
        view_.setOffsetX(position);
        // Where the picture now ends and the background begins: 800 displayed pixels scrolled by
        // 300 end at x = 500. While playing, this strip is all that needs a repaint here, as the
        // frames bring the picture itself.
        const int uncovered = view_.displayedWidth() - position;
        client_->update(QRect(uncovered, 0, client_->width() - uncovered, client_->height()));
    } else {
        view_.setOffsetY(position);
        // The picture starts below the toolbar, so its lower edge lies kImageTop further down than
        // the scrolled height alone.
        const int uncovered = view_.displayedHeight() - position + ViewState::kImageTop;
        client_->update(QRect(0, uncovered, client_->width(), client_->height() - uncovered));
    }
    // While stopped no frame comes to move the picture: the repaint draws it at the new offset.
    if (!stream_->playing())
        client_->update();
}

// Lets callers make a camera window while knowing only the CameraWindow type. The caller owns the
// result, which is constructed but has not been through initialise().
std::unique_ptr<CameraWindow> makeCameraWindow(Producer& producer, MessageBoxes& boxes,
                                               CameraWindowOwner& owner, GcHandle producerHandle,
                                               GcHandle device, std::uint32_t streamIndex) {
    return std::make_unique<CVideoWindow>(producer, boxes, owner, producerHandle, device, streamIndex);
}

} // namespace varda
