// Starting, watching and ending a camera window's recording.
#include "camera/recording/camera_recording.h"

#include "camera/stream/camera_stream.h"
#include "device/node_maps.h"
#include "ui/message_boxes.h"

#include <GenApi/GenApi.h>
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

CameraRecording::CameraRecording(QWidget& window, CameraStream& stream, NodeMaps& nodeMaps,
                                 MessageBoxes& boxes)
    : window_(window), stream_(stream), nodeMaps_(nodeMaps), boxes_(boxes) {}

CameraRecording::~CameraRecording() {
    stream_.setRecorder(nullptr);
    if (recorder_)
        (void)recorder_->stop(); // the window is closing: its file is finished before it goes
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
    if (recorder_)
        return false;
    recorder::RecordingOptions o;
    o.path = settings.path;
    o.codec = settings.codec;
    o.container = settings.container;
    o.limits = settings.limits;
    o.format = {stream_.pixelFormat(), stream_.imageWidth(), stream_.imageHeight()};
    GenApi::CNodeMapRef& map = nodeMaps_.deviceMap();
    if (const std::string ticks = featureText(map, recorder::kTimestampFrequencyFeature); !ticks.empty())
        o.ticksPerSecond = std::stoull(ticks);
    if (const std::string fps = featureText(map, "AcquisitionFrameRate"); !fps.empty())
        o.nominalFps = std::stod(fps);
    for (const auto& [name, tag] : recorder::kIdentityFeatures) {
        if (std::string value = featureText(map, name); !value.empty())
            o.tags.emplace_back(tag, std::move(value));
    }
    for (const char* name : recorder::kImageFeatures) {
        if (std::string value = featureText(map, name); !value.empty())
            o.tags.emplace_back(name, std::move(value));
    }
    try {
        recorder_ = std::make_unique<recorder::Recorder>(std::move(o));
    } catch (const recorder::Error& failure) {
        const QString text = QString::fromUtf8(failure.what());
        if (dialog_)
            dialog_->setReport(text);
        boxes_.show(&window_, text, QStringLiteral("Error"), BoxIcon::Error, BoxButtons::Ok);
        return false;
    }
    stream_.setRecorder(recorder_.get());
    return true;
}

void CameraRecording::stop() {
    if (recorder_)
        recorder_->requestStop();
}

void CameraRecording::refresh() {
    if (recorder_) {
        // A recording is of a playing camera: when the camera stops, so does the recording.
        if (!stream_.playing())
            recorder_->requestStop();
        if (recorder_->progress().finished)
            finish();
    }
    if (dialog_)
        dialog_->setRecording(recorder_ != nullptr, stream_.playing());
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
