// The playback window: its controls and pace, its view commands and paint, its snapshots and statistics.
#include "camera/window/playback_window.h"

#include "camera/snapshots/snapshot_disk_space.h"
#include "camera/snapshots/snapshot_file_dialog.h"
#include "camera/snapshots/snapshot_writer.h"
#include "camera/statistics/statistics_plots.h"
#include "camera/window/camera_commands.h"
#include "camera/window/playback_client_area.h"
#include "camera/window/toolbar_artwork.h"
#include "camera/window/view_menus.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace varda {

namespace {

// The toolbar and the scroll bars are children of the client area and are placed by hand in
// placeClientParts(), so these thicknesses, and not the widgets' size hints, decide what is left
// for the picture.
constexpr int kToolBarHeight = 25;
constexpr int kBarThickness = 20;

// The camera window's toolbar buttons that apply to a recording: picture of bitmap 159, command, tip.
struct ToolButton {
    int image; // -1 for a separator
    int command;
    bool checkable;
    const char* tip;
};
// A separator's command and tip are never read, because buildToolBar() skips the entry on its
// negative image. The snapshot commands have menu entries only.
constexpr std::array<ToolButton, 9> kToolButtons{{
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

// The file's statistics, in the statistics window's order.
enum Row { kFrames, kShownFrame, kTimestamp, kFrameInterval, kFrameRate, kDuration, kMissingBlocks, kRows };
// Must keep the order of Row: the constructor builds records_ by walking these names, while
// fillStatistics() picks the records by the enumerators.
constexpr std::array<const char*, kRows> kRowNames{"Frames",           "ShownFrame",    "Timestamp_ms",
                                                   "FrameInterval_us", "FrameRate_mHz", "Duration_ms",
                                                   "MissingBlocks"};

// The statistics window shows 31-bit values.
std::uint32_t shown(double value) {
    // Rounds before clamping, so -3.2 becomes 0, 29970.4 becomes 29970 and anything above
    // 2147483646 becomes 2147483646. Fractions are lost here, which is why callers scale first, to
    // milliseconds, microseconds or millihertz.
    return static_cast<std::uint32_t>(std::clamp(std::llround(value), 0LL, 0x7FFFFFFELL));
}

// The four values are stored one by one with no ordering between them; fillStatistics() posts a
// record only after its stores are done.
void setRecord(StatisticsRecord& r, double last, double minimum, double maximum, double average) {
    r.last.store(shown(last), std::memory_order_relaxed);
    r.minimum.store(shown(minimum), std::memory_order_relaxed);
    r.maximum.store(shown(maximum), std::memory_order_relaxed);
    r.average.store(shown(average), std::memory_order_relaxed);
}

// For rows that are one fact about the file, such as its duration: each column shows the same
// number.
void setRecord(StatisticsRecord& r, double value) {
    setRecord(r, value, value, value, value);
}

// Turns an interval in seconds into a rate in millihertz: 0.04 s gives 25000, that is 25 frames
// per second. An interval of zero, as with a single frame, gives 0 instead of a division by zero.
double perSecondTimes1000(double interval) {
    return interval > 0 ? 1000.0 / interval : 0;
}

} // namespace

// Builds every widget before the reader, whose reports are queued and therefore handled only once
// control is back in the event loop. From then on onOpened() asks for frame 0, and each later
// frame follows a request made through ask().
PlaybackWindow::PlaybackWindow(const QString& path, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window), boxes_(boxes),
      statistics_([this](CStatisticsWindow& closing) { statisticsLink_.detach(&closing); }),
      multiSnapshot_(*this, boxes, fileSystemFreeSpace(), closing_, [this] {
          // Read when the multi-snapshot run asks for it, not now: summary_ gets its values only
          // in onOpened().
          return SnapshotGeometry{summary_.width, summary_.height, summary_.pixelFormatCode};
      }) {
    setObjectName(QStringLiteral("playbackWindow"));
    // Closing only hides the window; the object stays until its owner or parent destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Recording - %1").arg(QFileInfo(path).fileName()));
    for (std::size_t row = 0; row < kRows; ++row)
        records_.emplace_back(kRowNames[row], static_cast<std::int32_t>(row));

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("playbackMenu"));
    // Keeps the menu inside the window also on platforms that have one shared menu bar at the top
    // of the screen.
    menuBar->setNativeMenuBar(false);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    buildMenu(tools, menuBar->addMenu(QStringLiteral("&View")));

    client_ = new PlaybackClientArea(*this);
    // Replaces the name "client" that PlaybackClientArea gives itself in its constructor.
    client_->setObjectName(QStringLiteral("playbackView"));
    client_->setMinimumSize(320, 240);
    // With its size hint ignored, the client area takes whatever the layout has left, down to the
    // minimum size above.
    client_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    buildToolBar();
    // Both bars and the toolbar have to exist before the client area's first resize event, because
    // placeClientParts() uses them unchecked.
    horizontalBar_ = new QScrollBar(Qt::Horizontal, client_);
    verticalBar_ = new QScrollBar(Qt::Vertical, client_);
    connect(horizontalBar_, &QScrollBar::valueChanged, this, [this](int value) {
        view_.setOffsetX(value);
        client_->update();
    });
    connect(verticalBar_, &QScrollBar::valueChanged, this, [this](int value) {
        view_.setOffsetY(value);
        client_->update();
    });

    position_ = new QSlider(Qt::Horizontal, this);
    position_->setObjectName(QStringLiteral("playbackPosition"));
    position_->setEnabled(false);
    // Moves made by the user ask for a frame; onFrame() blocks this signal when it moves the
    // slider itself. The index of the frame already shown is passed over only while a request is
    // pending.
    connect(position_, &QSlider::valueChanged, this, [this](int value) {
        if (static_cast<std::uint64_t>(value) != shown_.index || !waiting_)
            seek(static_cast<std::uint64_t>(value));
    });

    // Buttons start disabled, since there is nothing to step through until onOpened() reports at
    // least one frame.
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        return b;
    };
    QPushButton* back = button("playbackBack", QStringLiteral("< &Back"));
    playButton_ = button("playbackPlay", QStringLiteral("&Play"));
    QPushButton* forward = button("playbackForward", QStringLiteral("&Forward >"));
    connect(back, &QPushButton::clicked, this, [this] { step(-1); });
    connect(forward, &QPushButton::clicked, this, [this] { step(1); });
    connect(playButton_, &QPushButton::clicked, this, [this] { playing_ ? pause() : play(); });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("playbackStatus"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(back);
    controls->addWidget(playButton_);
    controls->addWidget(forward);
    controls->addWidget(position_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(client_, 1);
    layout->addLayout(controls);
    layout->addWidget(status_);

    // Sets the pace together with onFrame(): the next step comes at the later of two events, the
    // end of the nominal interval and the arrival of the frame asked for. At 25 frames per second,
    // a frame that arrives after 15 ms is followed by the next request at 40 ms; one that takes 60
    // ms is followed at once, through clockDue_.
    clock_ = new QTimer(this);
    clock_->setSingleShot(true);
    connect(clock_, &QTimer::timeout, this, [this] {
        clockDue_ = true;
        if (playing_ && !waiting_)
            step(1);
    });

    // The reader's callbacks come from its thread; they reach this window through its event queue, and
    // are dropped when it is gone.
    QPointer<PlaybackWindow> self(this);
    reader_ = std::make_unique<PlaybackReader>(
        path.toStdString(),
        [self](RecordingSummary s) {
            QMetaObject::invokeMethod(
                self,
                [self, s] {
                    if (self)
                        self->onOpened(s);
                },
                Qt::QueuedConnection);
        },
        [self](QString text) {
            QMetaObject::invokeMethod(
                self,
                [self, text] {
                    if (self)
                        self->onFailed(text);
                },
                Qt::QueuedConnection);
        },
        [self](PlaybackFrame f) {
            // The report carries the frame's numbers; onFrame() fetches the picture itself from
            // the reader's frame slot.
            QMetaObject::invokeMethod(
                self,
                [self, f] {
                    if (self)
                        self->onFrame(f);
                },
                Qt::QueuedConnection);
        });
    // The reader keeps using the series from its own thread, so the series has to outlive the
    // reader.
    reader_->setSeries(&multiSnapshot_.series());
    resize(800, 640);
}

PlaybackWindow::~PlaybackWindow() {
    // The reader's thread first: it hands frames to the series and draws into its frame slot.
    reader_.reset();
    // An open statistics window is a child of this widget, and QWidget's destructor would delete
    // it only after the members were gone, among them statisticsLink_, from which it detaches.
    statistics_.deleteNow();
    closing_.deleteNow();
}

QWidget& PlaybackWindow::clientArea() const {
    return *client_;
}

// Null for a command without a menu entry. viewChanged() uses the results for statistics and multi
// snapshot unchecked, so buildMenu() has to keep both entries.
QAction* PlaybackWindow::menuAction(int command) const {
    const auto found = menuActions_.find(command);
    return found == menuActions_.end() ? nullptr : found->second;
}

// Null for a command without a button, such as kSaveSnapshot. viewChanged() relies on the
// statistics button being there.
QAction* PlaybackWindow::toolbarAction(int command) const {
    const auto found = toolbarActions_.find(command);
    return found == toolbarActions_.end() ? nullptr : found->second;
}

// ---- Menu and toolbar: the camera window's texts and numbers ---------------------------------------

void PlaybackWindow::buildMenu(QMenu* tools, QMenu* view) {
    // The command number serves as object name, as action data and as map key; adding the same
    // number twice would leave only the later action in menuActions_.
    const auto add = [this](QMenu* menu, const QString& text, int command, bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(command));
        action->setData(command);
        action->setCheckable(checkable);
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        menuActions_[command] = action;
    };
    add(tools, QStringLiteral("&Save snapshot..."), command::kSaveSnapshot);
    add(tools, QStringLiteral("Save &multi snapshot"), command::kMultiSnapshot, true);
    add(view, QStringLiteral("&Statistics"), command::kStatistics, true);
    // The callback holds add by reference, so it is usable only until buildMenu() returns.
    addZoomAndRotateMenus(
        view, [&add](QMenu* menu, const QString& text, int command) { add(menu, text, command); });
}

void PlaybackWindow::buildToolBar() {
    toolBar_ = new QToolBar(client_);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    toolBar_->setMovable(false);
    const QList<QIcon> images = toolbarImages();
    for (const ToolButton& b : kToolButtons) {
        if (b.image < 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = toolBar_->addAction(images.at(b.image), QString());
        // Copied so that the connected lambda captures a plain number and not the loop's
        // reference.
        const int command = b.command;
        action->setObjectName(QString::number(command));
        action->setData(command);
        action->setCheckable(b.checkable);
        action->setToolTip(QString::fromUtf8(b.tip));
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        toolbarActions_[command] = action;
    }
}

// Menu and toolbar both end here. Each known command falls through to viewChanged(), which also
// corrects the check marks: Qt flips a checkable action by itself when it is triggered, whether or
// not the window behind it really opened or closed.
void PlaybackWindow::runCommand(int command) {
    switch (command) {
    case command::kZoomIn:
        view_.zoomIn();
        break;
    case command::kZoomOut:
        view_.zoomOut();
        break;
    case command::kFitToWindow:
        view_.fitTo(client_->size());
        // Zero lies within every range viewChanged() sets, so the bars can be reset before their
        // new ranges are known.
        scrollToStart();
        break;
    case command::kActualPixels:
        view_.actualPixels();
        scrollToStart();
        break;
    case command::kRotateLeft:
        rotate(false);
        break;
    case command::kRotateRight:
        rotate(true);
        break;
    case command::kStatistics:
        toggleStatistics();
        break;
    case command::kSaveSnapshot:
        // A cancelled dialog returns an empty path, and nothing is saved.
        if (const QString path = chooseSnapshotFile(this); !path.isEmpty())
            saveSnapshotTo(path);
        break;
    case command::kMultiSnapshot:
        multiSnapshot_.toggleMultiSnapshot();
        break;
    default:
        return;
    }
    viewChanged();
}

// ---- View -------------------------------------------------------------------------------------------

void PlaybackWindow::rotate(bool right) {
    // The view's angle changes at once, the picture later: the turned frame comes back through
    // onFrame() marked as redrawn.
    if (right)
        view_.rotateRight();
    else
        view_.rotateLeft();
    // The frame shown is turned anew on the reader's thread; the next paint shows it.
    reader_->redraw(view_.angle());
}

void PlaybackWindow::scrollToStart() {
    horizontalBar_->setValue(0);
    verticalBar_->setValue(0);
}

// After a view command: scroll ranges that reach the whole picture, the toggles, the status line.
void PlaybackWindow::viewChanged() {
    const QRect area = imageArea();
    // The range is the part of the picture that does not fit: 1200 displayed pixels in an area 780
    // wide give 0 to 420, and a picture narrower than the area gives 0 to 0, so it cannot be
    // scrolled.
    horizontalBar_->setRange(0, std::max(0, view_.displayedWidth() - area.width()));
    verticalBar_->setRange(0, std::max(0, view_.displayedHeight() - area.height()));
    horizontalBar_->setPageStep(std::max(view_.pageStepX(), 1));
    verticalBar_->setPageStep(std::max(view_.pageStepY(), 1));
    // Read back after the ranges are set, because a shrinking range pulls the value along: at 420
    // with a new maximum of 100, the offset has to become 100 too.
    view_.setOffsetX(horizontalBar_->value());
    view_.setOffsetY(verticalBar_->value());
    const bool statistics = statistics_.open();
    menuAction(command::kStatistics)->setChecked(statistics);
    toolbarAction(command::kStatistics)->setChecked(statistics);
    toolbarAction(command::kStatistics)
        ->setToolTip(statistics ? QStringLiteral("Hide statistics") : QStringLiteral("Show statistics"));
    // The dialog exists only while it is open, so its pointer is the state of the toggle.
    menuAction(command::kMultiSnapshot)->setChecked(multiSnapshot_.dialog() != nullptr);
    status_->setText(statusText());
    client_->update();
}

// Runs on every resize of the client area. The bars stop short of each other and leave a free
// square of kBarThickness in the lower right corner; imageArea() describes the rectangle they
// enclose, and the two must be changed together.
void PlaybackWindow::placeClientParts() {
    const int cx = client_->width();
    const int cy = client_->height();
    toolBar_->setGeometry(0, 0, cx, kToolBarHeight);
    verticalBar_->setGeometry(cx - kBarThickness, ViewState::kImageTop, kBarThickness,
                              cy - ViewState::kImageTop - kBarThickness);
    horizontalBar_->setGeometry(0, cy - kBarThickness, cx - kBarThickness, kBarThickness);
    // Before a recording is open the view has no picture size to compute scroll ranges from. A
    // later resize adjusts the ranges but keeps the zoom.
    if (summary_.frames > 0)
        viewChanged();
}

QRect PlaybackWindow::imageArea() const {
    return QRect(0, ViewState::kImageTop, client_->width() - kBarThickness,
                 client_->height() - kBarThickness - ViewState::kImageTop);
}

// Called from the client area's paintEvent(), the only time Qt lets a painter be opened on a
// widget.
void PlaybackWindow::paintClient() {
    QPainter painter(client_);
    const FrameSlot::Frame* frame = reader_->frames().displayed();
    if (frame == nullptr || frame->image.isNull() || view_.displayedWidth() <= 0 ||
        view_.displayedHeight() <= 0) {
        // With no frames known, as after a file that failed to open, the status text takes the
        // picture's place. When frames exist but none has arrived yet, only the background shows.
        if (summary_.frames == 0)
            painter.drawText(imageArea(), Qt::AlignCenter, status_->text());
        return;
    }
    // Set before the transform: QPainter takes a clip rectangle in the coordinates current at that
    // moment, and this one is in client pixels.
    painter.setClipRect(imageArea());
    // The rows are stored bottom-up: the view's transform flips them, as the camera window's paint does.
    painter.setTransform(
        view_.frameTransform(static_cast<int>(frame->width), static_cast<int>(frame->height)));
    painter.drawImage(0, 0, frame->image);
}

// ---- The reader's reports ---------------------------------------------------------------------------

void PlaybackWindow::onOpened(const RecordingSummary& summary) {
    summary_ = summary;
    // Reaches every push button below this window, so a button added later is switched here as
    // well.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setEnabled(summary.frames > 0);
    position_->setEnabled(summary.frames > 1);
    // Slider values are frame indices from zero: 250 frames give 0 to 249.
    position_->setRange(0, summary.frames > 0 ? static_cast<int>(summary.frames - 1) : 0);
    // The picture size has to be known before fitTo() can work out a zoom from it.
    view_.initialise(static_cast<int>(summary.width), static_cast<int>(summary.height));
    view_.fitTo(client_->size());
    fillStatistics();
    if (summary.frames == 0)
        status_->setText(QStringLiteral("The recording holds no frames."));
    else
        ask(0);
    viewChanged();
    Q_EMIT opened();
}

void PlaybackWindow::onFailed(const QString& text) {
    // Clears what an arriving frame would have cleared, so that play() can step again after a
    // failure.
    waiting_ = false;
    pause();
    status_->setText(text);
    client_->update();
    Q_EMIT failed(text);
}

// All requests pass through here. The clock starts with the request and not with the frame's
// arrival, so decoding time counts towards the interval instead of adding to it. While paused no
// clock runs, and a single step shows its frame and stops there.
void PlaybackWindow::ask(std::uint64_t index) {
    waiting_ = true;
    clockDue_ = false;
    reader_->request(index);
    if (playing_) {
        const double fps = summary_.nominalFps > 0 ? summary_.nominalFps : 30;
        // The interval is cut to whole milliseconds: 25 frames per second give 40 ms, and the
        // fallback of 30 gives 33 ms.
        clock_->start(static_cast<int>(1000 / fps));
    }
}

void PlaybackWindow::onFrame(const PlaybackFrame& frame) {
    // Makes a finished picture the displayed one, which paintClient() then reads; null means there
    // is no new picture and no reason to repaint.
    if (reader_->frames().takeReady() != nullptr)
        client_->update();
    // A redrawn frame is the same frame at a new angle. It must not clear waiting_, since a
    // request for another frame may still be under way.
    if (frame.redrawn)
        return;
    waiting_ = false;
    shown_ = frame;
    {
        // Without the blocker, setValue() would run the slider's handler with waiting_ already
        // cleared, and that would ask for this same frame again, over and over.
        const QSignalBlocker quiet(position_);
        position_->setValue(static_cast<int>(shown_.index));
    }
    status_->setText(statusText());
    fillStatistics();
    // The end is tested before the clock: step() clamps to the last frame, so playing on would
    // request that frame again and again. With 250 frames, index 249 pauses.
    if (playing_ && shown_.index + 1 >= summary_.frames)
        pause();
    else if (playing_ && clockDue_)
        step(1);
    Q_EMIT frameShown();
}

QString PlaybackWindow::statusText() const {
    // Each arg() call fills the lowest-numbered marker left, so the calls have to follow the
    // numbering; codec and container fill two markers in one call. The lone percent sign after the
    // zoom is literal text.
    return QStringLiteral(
               "Frame %1 / %2   Block %3   %4 s   Timestamp %5   %6 %7x%8 %9 %10   %11 %   %12\u00B0")
        .arg(shown_.index + 1)
        .arg(summary_.frames)
        .arg(shown_.blockId)
        .arg(shown_.seconds, 0, 'f', 3)
        .arg(shown_.deviceTimestamp)
        .arg(summary_.pixelFormat)
        .arg(summary_.width)
        .arg(summary_.height)
        .arg(summary_.codec, summary_.container)
        .arg(view_.zoomPercent())
        .arg(view_.angle());
}

// ---- Playing ----------------------------------------------------------------------------------------

void PlaybackWindow::play() {
    if (summary_.frames == 0)
        return;
    // Set before the request below, because ask() starts the clock only while playing.
    playing_ = true;
    playButton_->setText(QStringLiteral("&Pause"));
    // Play on the last frame starts over from the first. In a recording of one frame this shows
    // that frame again, and onFrame() then pauses.
    if (shown_.index + 1 >= summary_.frames)
        seek(0);
    else if (!waiting_)
        step(1);
}

// A request already made is not withdrawn: its frame still arrives and is shown, but no further
// step follows it.
void PlaybackWindow::pause() {
    playing_ = false;
    clock_->stop();
    playButton_->setText(QStringLiteral("&Play"));
}

void PlaybackWindow::step(int frames) {
    if (summary_.frames == 0)
        return;
    // Signed, so that a step back from frame 0 gives -1 and is clamped to 0, where unsigned
    // arithmetic would wrap to a huge index. The step counts from the frame shown, not from one
    // still awaited.
    const auto last = static_cast<std::int64_t>(summary_.frames) - 1;
    const std::int64_t target =
        std::clamp(static_cast<std::int64_t>(shown_.index) + frames, std::int64_t{0}, last);
    ask(static_cast<std::uint64_t>(target));
}

void PlaybackWindow::seek(std::uint64_t index) {
    // An index past the end is ignored here, whereas step() clamps it; this also covers an empty
    // recording.
    if (index < summary_.frames)
        ask(index);
}

// Gets only the keys the focused child leaves over: the slider handles arrow keys itself, and a
// focused button takes the space bar.
void PlaybackWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
        step(1);
        break;
    case Qt::Key_Left:
        step(-1);
        break;
    case Qt::Key_Space:
        playing_ ? pause() : play();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// ---- Snapshots and statistics -----------------------------------------------------------------------

void PlaybackWindow::saveSnapshotTo(const QString& path) {
    // The path decides the kind of snapshot, and the reader supplies the frame in that kind.
    const std::string target = path.toStdString();
    saveSnapshotCopy(saver_, boxes_, this, target, reader_->captureSnapshot(snapshotKindOf(target)));
}

void PlaybackWindow::toggleStatistics() {
    statistics_.toggle([this] {
        auto* window = new CStatisticsWindow(records_, statisticsLink_, this);
        // The plots follow a camera's rates over time; a file has none, its rows say it all.
        const int plotsHeight = window->plots().sizeHint().height();
        window->plots().hide();
        // Takes the height of the hidden plots off the window but leaves at least 120: 600 less
        // 250 gives 350, while 300 less 250 gives 120.
        window->resize(window->width(), std::max(window->height() - plotsHeight, 120));
        // After the close the user asked for: the toggles show it.
        connect(
            window, &CStatisticsWindow::cancelled, this, [this] { viewChanged(); }, Qt::QueuedConnection);
        return window;
    });
    // Gives a window just opened its rows at once; while paused no frame would come to fill them.
    fillStatistics();
}

// The file's rows from its summary, the frame rows from the frame shown; then each row to the window.
void PlaybackWindow::fillStatistics() {
    const RecordingSummary& s = summary_;
    const double frames = static_cast<double>(s.frames);
    // N frames have N - 1 intervals between them: 251 frames over 10 s give 0.04 s. With one frame
    // or none there is no interval, and the mean is 0.
    const double meanInterval = s.frames > 1 ? s.duration / (frames - 1) : 0;
    setRecord(records_[kFrames], frames);
    // The average column repeats the current position, as a mean of frame numbers would say
    // nothing; the minimum is 1, or 0 for an empty recording.
    setRecord(records_[kShownFrame], s.frames > 0 ? static_cast<double>(shown_.index + 1) : 0,
              s.frames > 0 ? 1 : 0, frames, s.frames > 0 ? static_cast<double>(shown_.index + 1) : 0);
    setRecord(records_[kTimestamp], shown_.seconds * 1e3, 0, s.duration * 1e3, shown_.seconds * 1e3);
    setRecord(records_[kFrameInterval], shown_.interval * 1e6, s.shortestInterval * 1e6,
              s.longestInterval * 1e6, meanInterval * 1e6);
    // Rate and interval run in opposite directions, so the longest interval gives the minimum and
    // the shortest the maximum: 0.05 s and 0.04 s give 20000 and 25000.
    setRecord(records_[kFrameRate], perSecondTimes1000(shown_.interval),
              perSecondTimes1000(s.longestInterval), perSecondTimes1000(s.shortestInterval), s.rate() * 1e3);
    setRecord(records_[kDuration], s.duration * 1e3);
    setRecord(records_[kMissingBlocks], static_cast<double>(s.missingBlocks));
    for (const StatisticsRecord& record : records_)
        (void)statisticsLink_.post(record);
}

} // namespace varda
