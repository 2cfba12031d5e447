// PlaybackWindow: a recording played back without a camera: play, pause, step, seek, frame tags.
#pragma once

#include "camera/recording/playback_reader.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace varda {

// A top-level window, GUI thread only; its PlaybackReader reads and converts frames on its own thread and
// posts each one here. At most one frame is asked for at a time; while playing, the next is asked for
// when the last has arrived and the frame time has passed.
class PlaybackWindow final : public QWidget {
    Q_OBJECT

public:
    explicit PlaybackWindow(const QString& path, QWidget* parent = nullptr);
    ~PlaybackWindow() override;

    // The frame shown last (valid once frameShown() was emitted), for tests and snapshots.
    std::uint64_t frameIndex() const { return shown_.index; }
    std::uint64_t frameCount() const { return summary_.frames; }
    const PlaybackFrame& shownFrame() const { return shown_; }
    QString statusText() const;

    void play();
    void pause();
    void step(int frames);
    void seek(std::uint64_t index);

Q_SIGNALS:
    void opened();
    void frameShown();
    void failed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onOpened(const RecordingSummary& summary);
    void onFrame(PlaybackFrame frame);
    void onFailed(const QString& text);
    void ask(std::uint64_t index);
    void showImage();

    QLabel* view_;
    QLabel* status_;
    QSlider* position_;
    QPushButton* playButton_;
    QTimer* clock_;
    RecordingSummary summary_;
    PlaybackFrame shown_;
    bool playing_{false};
    bool waiting_{false};                    // a request is out
    bool clockDue_{false};                   // the frame time of the shown frame has passed
    std::unique_ptr<PlaybackReader> reader_; // last: its thread ends first
};

} // namespace varda
