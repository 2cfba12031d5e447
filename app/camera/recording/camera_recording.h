// CameraRecording: a camera window's recording of its stream, from "Record..." to the end report.
#pragma once

#include "camera/recording/record_dlg.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace recorder {
class Recorder;
}

namespace varda {

class CameraStream;
class MessageBoxes;
class NodeMaps;

// GUI thread; nothing here waits for the network or the disk. A start reads the camera's features and
// makes the file on a thread of ProgramThreads, which posts the recorder back here; from then on the
// recorder's writer thread does the disk work and the camera stream's acquisition thread offers each
// complete frame to it (CameraStream::setRecorder). The destructor hands a recording still being written
// to finishRecording, which finishes its file after the window has gone.
class CameraRecording final : public QObject {
    Q_OBJECT

public:
    CameraRecording(QWidget& window, CameraStream& stream, NodeMaps& nodeMaps, MessageBoxes& boxes);
    ~CameraRecording() override;
    CameraRecording(const CameraRecording&) = delete;
    CameraRecording& operator=(const CameraRecording&) = delete;

    // Opens the Record dialog (or raises it).
    void showDialog();
    RecordDlg* dialog() const { return dialog_; }

    // Begins to start a recording: the file is made off this thread, and a failure is shown then (a box,
    // and the dialog's report). False when a recording is already on.
    bool start(const RecordSettings& settings);
    // Stops taking frames; the file is finished by the writer, then reported by refresh().
    void stop();
    // A recording is starting, taking frames or finishing its file.
    bool active() const { return starting_ != nullptr || recorder_ != nullptr; }

    // The window's refresh (150 ms): ends a recording whose camera stopped, reports and drops a finished
    // one, keeps the dialog's buttons right.
    void refresh();
    // Status-line texts while recording: " REC 00:12" and " 1234 fr  0 dropped  512.0 MB/s"; empty else.
    QString stateText() const;
    QString countText() const;

private:
    struct Start;
    // The starter's result has arrived.
    void started();
    // The window goes while a start runs: the starter's recorder, if it makes one, is finished without it.
    void abandonStart();
    void finish();

    QWidget& window_;
    CameraStream& stream_;
    NodeMaps& nodeMaps_;
    MessageBoxes& boxes_;
    QPointer<RecordDlg> dialog_;
    // Shared with the thread that starts the recording; null when no start runs.
    std::shared_ptr<Start> starting_;
    bool stopWhenStarted_ = false; // Stop came, or the camera stopped, while the start ran
    std::unique_ptr<recorder::Recorder> recorder_;
};

} // namespace varda
