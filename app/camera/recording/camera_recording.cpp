// Starting, watching and ending a camera window's recording.
#include "camera/recording/camera_recording.h"

#include "camera/recording/recording_log.h"
#include "camera/recording/recording_threads.h"
#include "camera/stream/camera_stream.h"
#include "device/node_maps.h"
#include "ui/message_boxes.h"

#include <GenApi/GenApi.h>
#include <condition_variable>
#include <mutex>
#include <recorder/camera_tags.h>
#include <recorder/recorder.h>

namespace varda {

namespace {

// A feature's value as text, or empty when the camera lacks it or cannot say.
std::string featureText(GenApi::CNodeMapRef& map, const char* name) {
    try {
        GenApi::CValuePtr value = map._GetNode(name);
        if (value && GenApi::IsReadable(value))
            return value->ToString().c_str();
    } catch (const GenICam::GenericException&) {
    }
    return {};
}

// What the camera says of itself and of the image, into the recording's options. Talks to the camera.
void readFeatures(GenApi::CNodeMapRef& map, recorder::RecordingOptions& o) {
    // A value that is no number leaves the default.
    try {
        if (const std::string ticks = featureText(map, recorder::kTimestampFrequencyFeature); !ticks.empty())
            o.ticksPerSecond = std::stoull(ticks);
        if (const std::string fps = featureText(map, "AcquisitionFrameRate"); !fps.empty())
            o.nominalFps = std::stod(fps);
    } catch (const std::logic_error&) {
    }
    for (const auto& [name, tag] : recorder::kIdentityFeatures) {
        if (std::string value = featureText(map, name); !value.empty())
            o.tags.emplace_back(tag, std::move(value));
    }
    for (const char* name : recorder::kImageFeatures) {
        if (std::string value = featureText(map, name); !value.empty())
            o.tags.emplace_back(name, std::move(value));
    }
}

QString reportOf(const recorder::RecordingProgress& p, const recorder::Recorder& r) {
    const recorder::RecordingOptions& o = r.options();
    QString text =
        QStringLiteral("Recorded %1 frames (%2 dropped) in %3 s, %4 MB, to %5 (%6, %7).")
            .arg(p.framesWritten)
            .arg(p.framesDropped)
            .arg(p.seconds, 0, 'f', 1)
            .arg(static_cast<double>(p.bytesWritten) / 1e6, 0, 'f', 1)
            .arg(QString::fromStdString(o.path), QString::fromUtf8(recorder::containerName(r.container())),
                 QString::fromUtf8(recorder::codecName(o.codec)));
    switch (p.state) {
    case recorder::StopReason::FrameLimit:
        text += QStringLiteral(" The frame limit was reached.");
        break;
    case recorder::StopReason::TimeLimit:
        text += QStringLiteral(" The time limit was reached.");
        break;
    case recorder::StopReason::ByteLimit:
        text += QStringLiteral(" The size limit was reached.");
        break;
    case recorder::StopReason::WriteFailed:
        text += QStringLiteral(" The recording ended early: %1.").arg(QString::fromStdString(p.error));
        break;
    default:
        break;
    }
    return text;
}

} // namespace

// What the starter thread and the window share while a recording starts.
struct CameraRecording::Start {
    std::mutex mutex; // guards every member, and the posting to owner
    std::condition_variable featuresDone;
    CameraRecording* owner = nullptr; // null once the window has gone
    bool featuresRead = false;        // the starter no longer uses the window's node maps
    std::unique_ptr<recorder::Recorder> recorder;
    QString failure;
};

CameraRecording::CameraRecording(QWidget& window, CameraStream& stream, NodeMaps& nodeMaps,
                                 MessageBoxes& boxes)
    : window_(window), stream_(stream), nodeMaps_(nodeMaps), boxes_(boxes) {
    sendRecorderLogToQt();
}

CameraRecording::~CameraRecording() {
    stream_.setRecorder(nullptr);
    abandonStart();
    // The window is closing: its file is finished after it has gone.
    finishRecording(std::move(recorder_));
    delete dialog_.data();
}

void CameraRecording::showDialog() {
    if (!dialog_) {
        dialog_ = new RecordDlg(
            &window_, [this](const RecordSettings& s) { return start(s); }, [this] { stop(); });
    }
    refresh();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

bool CameraRecording::start(const RecordSettings& settings) {
    if (active())
        return false;
    recorder::RecordingOptions o;
    o.path = settings.path;
    o.codec = settings.codec;
    o.container = settings.container;
    o.limits = settings.limits;
    o.format = {stream_.pixelFormat(), stream_.imageWidth(), stream_.imageHeight()};
    starting_ = std::make_shared<Start>();
    starting_->owner = this;
    stopWhenStarted_ = false;
    // Reading the features talks to the camera; making the recorder opens the file, writes its header and
    // fills the ring's memory.
    ProgramThreads::instance().run(
        kRecordingThreadName, [start = starting_, &map = nodeMaps_.deviceMap(),
                               o = std::make_shared<recorder::RecordingOptions>(std::move(o))] {
            readFeatures(map, *o);
            {
                const std::lock_guard lock(start->mutex);
                start->featuresRead = true;
            }
            start->featuresDone.notify_all();
            std::unique_ptr<recorder::Recorder> made;
            QString failure;
            try {
                made = std::make_unique<recorder::Recorder>(std::move(*o));
            } catch (const recorder::Error& error) {
                failure = QString::fromUtf8(error.what());
            }
            const std::lock_guard lock(start->mutex);
            if (start->owner == nullptr) {
                finishRecording(std::move(made));
                return;
            }
            start->recorder = std::move(made);
            start->failure = failure;
            QMetaObject::invokeMethod(
                start->owner, [owner = start->owner] { owner->started(); }, Qt::QueuedConnection);
        });
    return true;
}

void CameraRecording::started() {
    if (!starting_)
        return;
    const std::shared_ptr<Start> start = std::move(starting_);
    QString failure;
    {
        const std::lock_guard lock(start->mutex);
        recorder_ = std::move(start->recorder);
        failure = start->failure;
    }
    if (!recorder_) {
        if (dialog_)
            dialog_->setReport(failure);
        boxes_.show(&window_, failure, QStringLiteral("Error"), BoxIcon::Error, BoxButtons::Ok);
    } else if (stopWhenStarted_) {
        recorder_->requestStop();
    } else {
        stream_.setRecorder(recorder_.get());
    }
    refresh();
}

void CameraRecording::abandonStart() {
    if (!starting_)
        return;
    std::unique_lock lock(starting_->mutex);
    // The node maps go with the window: the starter must be done with them. Making the file it need not.
    starting_->featuresDone.wait(lock, [this] { return starting_->featuresRead; });
    starting_->owner = nullptr;
    // A recorder already made and posted: the post is dropped with this object.
    finishRecording(std::move(starting_->recorder));
}

void CameraRecording::stop() {
    if (recorder_)
        recorder_->requestStop();
    else if (starting_)
        stopWhenStarted_ = true;
}

void CameraRecording::refresh() {
    if (starting_ && !stream_.playing())
        stopWhenStarted_ = true;
    if (recorder_) {
        // A recording is of a playing camera: when the camera stops, so does the recording.
        if (!stream_.playing())
            recorder_->requestStop();
        if (recorder_->progress().finished)
            finish();
    }
    if (dialog_)
        dialog_->setRecording(active(), stream_.playing());
}

void CameraRecording::finish() {
    stream_.setRecorder(nullptr);
    const recorder::RecordingProgress p = recorder_->stop(); // the writer has ended: no wait
    const QString report = reportOf(p, *recorder_);
    recorder_.reset();
    if (dialog_)
        dialog_->setReport(report);
    if (p.state == recorder::StopReason::WriteFailed)
        boxes_.show(&window_, report, QStringLiteral("Error"), BoxIcon::Error, BoxButtons::Ok);
}

QString CameraRecording::stateText() const {
    if (starting_)
        return QStringLiteral(" REC starting");
    if (!recorder_)
        return {};
    const recorder::RecordingProgress p = recorder_->progress();
    const auto seconds = static_cast<int>(p.seconds);
    return QStringLiteral(" REC %1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CameraRecording::countText() const {
    if (!recorder_)
        return {};
    const recorder::RecordingProgress p = recorder_->progress();
    const double rate = p.seconds > 0 ? static_cast<double>(p.bytesWritten) / p.seconds / 1e6 : 0.0;
    return QStringLiteral(" %1 fr  %2 dropped  %3 MB/s")
        .arg(p.framesWritten)
        .arg(p.framesDropped)
        .arg(rate, 0, 'f', 1);
}

} // namespace varda
