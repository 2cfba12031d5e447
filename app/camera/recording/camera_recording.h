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

// GUI thread. The recorder's writer thread does the disk work; the camera stream's acquisition thread
// offers each complete frame to it (CameraStream::setRecorder). Nothing here waits for the disk except the
// destructor, which lets a recording still being written finish its file.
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

    // False after showing why (a box, and the dialog's report).
    bool start(const RecordSettings& settings);
    // Stops taking frames; the file is finished by the writer, then reported by refresh().
    void stop();
    // A recorder exists (taking frames or finishing its file).
    bool active() const { return recorder_ != nullptr; }

    // The window's refresh (150 ms): ends a recording whose camera stopped, reports and drops a finished
    // one, keeps the dialog's buttons right.
    void refresh();
    // Status-line texts while recording: " REC 00:12" and " 1234 fr  0 dropped  512.0 MB/s"; empty else.
    QString stateText() const;
    QString countText() const;

private:
    void finish();

    QWidget& window_;
    CameraStream& stream_;
    NodeMaps& nodeMaps_;
    MessageBoxes& boxes_;
    QPointer<RecordDlg> dialog_;
    std::unique_ptr<recorder::Recorder> recorder_;
};

} // namespace varda
