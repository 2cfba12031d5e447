// The playback window's controls and its pace.
#include "camera/recording/playback_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace varda {

// Drives playback as a loop between the GUI thread and the reader's thread. Slider moves, buttons,
// keys and play() end in ask(), which sends one index to the reader; the answer is queued back to
// onFrame(), which updates the controls and, while playing, may ask for the next frame. Two flags
// set the pace: waiting_ covers the request, clockDue_ the frame time, and whichever event comes
// second takes the step. Nothing can be asked for until onOpened() has stored the summary, because
// step() and seek() refuse while the frame count is zero.
PlaybackWindow::PlaybackWindow(const QString& path, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("playbackWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Recording - %1").arg(QFileInfo(path).fileName()));
    view_ = new QLabel(this);
    view_->setObjectName(QStringLiteral("playbackView"));
    view_->setAlignment(Qt::AlignCenter);
    view_->setMinimumSize(320, 240);
    // Ignored keeps the label's content from driving the layout; otherwise a pixmap scaled to the
    // label would become its size hint and hinder shrinking the window.
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    view_->setText(QStringLiteral("Opening %1 ...").arg(path));

    position_ = new QSlider(Qt::Horizontal, this);
    position_->setObjectName(QStringLiteral("playbackPosition"));
    position_->setEnabled(false);
    // onFrame() moves the slider with its signals blocked, so playback itself does not come
    // through here.
    connect(position_, &QSlider::valueChanged, this, [this](int value) {
        if (static_cast<std::uint64_t>(value) != shown_.index || !waiting_)
            seek(static_cast<std::uint64_t>(value));
    });

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Stays disabled until onOpened() finds at least one frame.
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
    layout->addWidget(view_, 1);
    layout->addLayout(controls);
    layout->addWidget(status_);

    clock_ = new QTimer(this);
    clock_->setSingleShot(true);
    // If the frame is still outstanding, only the flag is set and onFrame() takes the step on
    // arrival. At 30 fps the clock runs 33 ms: a frame arriving after 10 ms waits for this
    // timeout, one arriving after 50 ms is followed at once.
    connect(clock_, &QTimer::timeout, this, [this] {
        clockDue_ = true;
        if (playing_ && !waiting_)
            step(1);
    });

    // The reader's callbacks come from its thread; they reach this window through its event queue, and
    // are dropped when it is gone.
    QPointer<PlaybackWindow> self(this);
    // Created after the widgets and the clock, since its thread starts in the constructor and the
    // callbacks use them.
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
            QMetaObject::invokeMethod(
                self,
                [self, f = std::move(f)]() mutable {
                    if (self)
                        self->onFrame(std::move(f));
                },
                Qt::QueuedConnection);
        });
    resize(800, 640);
}

PlaybackWindow::~PlaybackWindow() = default;

void PlaybackWindow::onOpened(const RecordingSummary& summary) {
    summary_ = summary;
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setEnabled(summary.frames > 0);
    // A single frame leaves the slider nowhere to go.
    position_->setEnabled(summary.frames > 1);
    position_->setRange(0, summary.frames > 0 ? static_cast<int>(summary.frames - 1) : 0);
    if (summary.frames == 0)
        view_->setText(QStringLiteral("The recording holds no frames."));
    else
        ask(0);
    Q_EMIT opened();
}

// Serves both a file that cannot be opened and a frame that cannot be read. In the second case
// shown_ is unchanged, so a later step counts from the last good frame.
void PlaybackWindow::onFailed(const QString& text) {
    waiting_ = false;
    pause();
    view_->setText(text);
    Q_EMIT failed(text);
}

void PlaybackWindow::ask(std::uint64_t index) {
    waiting_ = true;
    clockDue_ = false;
    reader_->request(index);
    // The frame time runs from the request, not from the arrival, so reading time is not added to
    // it. The division is truncated to whole milliseconds: 60 fps gives 16.
    if (playing_) {
        const double fps = summary_.nominalFps > 0 ? summary_.nominalFps : 30;
        clock_->start(static_cast<int>(1000 / fps));
    }
}

void PlaybackWindow::onFrame(PlaybackFrame frame) {
    waiting_ = false;
    shown_ = std::move(frame);
    {
        // Without the blocker, setValue() would reach the slider's handler with waiting_ already
        // false and ask for this same frame again, endlessly.
        const QSignalBlocker quiet(position_);
        position_->setValue(static_cast<int>(shown_.index));
    }
    showImage();
    status_->setText(statusText());
    // Of 100 frames, index 99 ends playback; step() would clamp to it and keep requesting it.
    if (playing_ && shown_.index + 1 >= summary_.frames)
        pause();
    else if (playing_ && clockDue_)
        step(1);
    Q_EMIT frameShown();
}

void PlaybackWindow::showImage() {
    if (shown_.image.isNull())
        return;
    view_->setPixmap(
        QPixmap::fromImage(shown_.image).scaled(view_->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

QString PlaybackWindow::statusText() const {
    // The index is zero-based and shown from one. Each single arg() fills the lowest marker left,
    // so the order of the calls matters; the last call fills two.
    return QStringLiteral("Frame %1 / %2   Block %3   %4 s   Timestamp %5   %6 %7x%8 %9 %10")
        .arg(shown_.index + 1)
        .arg(summary_.frames)
        .arg(shown_.blockId)
        .arg(shown_.seconds, 0, 'f', 3)
        .arg(shown_.deviceTimestamp)
        .arg(summary_.pixelFormat)
        .arg(summary_.width)
        .arg(summary_.height)
        .arg(summary_.codec, summary_.container);
}

void PlaybackWindow::play() {
    if (summary_.frames == 0)
        return;
    // Set before the request below, because ask() starts the clock only while playing.
    playing_ = true;
    playButton_->setText(QStringLiteral("&Pause"));
    // At the last frame playback starts over.
    if (shown_.index + 1 >= summary_.frames)
        seek(0);
    else if (!waiting_)
        step(1);
}

void PlaybackWindow::pause() {
    playing_ = false;
    clock_->stop();
    playButton_->setText(QStringLiteral("&Play"));
}

void PlaybackWindow::step(int frames) {
    if (summary_.frames == 0)
        return;
    const auto last = static_cast<std::int64_t>(summary_.frames) - 1;
    // Signed arithmetic, so that one back from frame 0 gives -1 and clamps to 0 instead of
    // wrapping. The count starts at the frame shown, not the one requested, so steps made while
    // waiting do not add up.
    const std::int64_t target =
        std::clamp(static_cast<std::int64_t>(shown_.index) + frames, std::int64_t{0}, last);
    ask(static_cast<std::uint64_t>(target));
}

void PlaybackWindow::seek(std::uint64_t index) {
    // An index past the end is dropped, not clamped as in step().
    if (index < summary_.frames)
        ask(index);
}

void PlaybackWindow::keyPressEvent(QKeyEvent* event) {
    // Keys arrive here only if the focused child leaves them: a focused button takes Space itself,
    // and the slider takes the arrows.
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

void PlaybackWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showImage();
}

} // namespace varda
