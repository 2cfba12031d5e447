// CVideoWindow's reconnect: noticing that the device is lost, the search by its reconnect thread, and
// taking up the device opened again (the stream set up anew, playing again if it played).
//
// The states: Healthy; Lost once the window learns of the loss (from its acquisition thread, or from
// the device's event while stopped), shown as "CAMERA LOST"; Looking from kFirstLookDelay later while
// "Reconnect automatically" is on, shown as "RECONNECTING (n)" for the n-th loss; back to Healthy when
// the reconnect thread hands over the reopened device. With the option off the window stays Lost and
// says so in its status line; turning it on starts the search at once.
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_commands.h"
#include "camera/window/device_handle_registry.h"
#include "camera/window/status_line.h"
#include "camera/window/video_window.h"

#include <QSettings>
#include <client/producer_calls.h>
#include <cstdio>

namespace varda {

namespace {

// From the loss to the first look: the window shows "CAMERA LOST" first, and a camera that restarts
// needs longer than this to answer anyway.
constexpr std::chrono::milliseconds kFirstLookDelay{1000};

QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varda-Software"),
                     QStringLiteral("VardaSoftware"));
}

const QString kReconnectKey = QStringLiteral("CameraWindow/ReconnectAutomatically");

} // namespace

void CVideoWindow::prepareReconnect() {
    reconnect_ = std::make_unique<ReconnectWorker>(producer_, producerHandle_, nodeMaps_, [this] {
        QMetaObject::invokeMethod(this, &CVideoWindow::takeUpReopened, Qt::QueuedConnection);
    });
    // Still told by a lost handle, which is why it is read once, here.
    if (const auto mac = client::infoText(producer_, device_, DeviceInfo::MacAddress); mac.ok())
        mac_ = mac.value;
    reconnectOn_ = userSettings().value(kReconnectKey, true).toBool();
    firstLook_.setSingleShot(true);
    firstLook_.setInterval(kFirstLookDelay);
    connect(&firstLook_, &QTimer::timeout, this, &CVideoWindow::startLooking);
}

void CVideoWindow::setReconnectAutomatically(bool on) {
    reconnectOn_ = on;
    userSettings().setValue(kReconnectKey, on);
    if (!on) {
        firstLook_.stop();
        reconnect_->stopLooking();
        if (link_ == Link::Looking)
            link_ = Link::Lost;
    } else if (link_ == Link::Lost) {
        startLooking();
    }
    if (link_ != Link::Healthy && statusLine_ != nullptr) {
        statusLine_->setPartText(kPartState, lostStateText());
        statusLine_->setPartText(kPartFrames, lostDetailText());
    }
}

void CVideoWindow::noticeLoss(bool wasPlaying) {
    // The thread's Stop can make the refresh see the loss before the thread's own word of it arrives.
    resumePlay_ = resumePlay_ || wasPlaying;
    if (link_ != Link::Healthy)
        return;
    link_ = Link::Lost;
    ++losses_;
    lostAt_ = std::chrono::steady_clock::now();
    std::fprintf(stderr, "VardaSoftware: camera MAC %s lost: %s\n", mac_.c_str(),
                 stream_->deviceLost().value_or(std::string()).c_str());
    if (reconnectOn_)
        firstLook_.start();
}

void CVideoWindow::startLooking() {
    if (link_ != Link::Lost || !reconnectOn_ || mac_.empty())
        return;
    const CameraWindowOwner::DeviceOpener opener = owner_.deviceOpener();
    if (!opener)
        return; // an owner that opens no devices: the window stays lost
    link_ = Link::Looking;
    reconnect_->lookFor(mac_, device_,
                        [opener, &producer = producer_, producerHandle = producerHandle_](
                            const std::string& interfaceName, const std::string& deviceName) {
                            return opener(producer, producerHandle, interfaceName, deviceName);
                        });
    if (statusLine_ != nullptr)
        statusLine_->setPartText(kPartState, lostStateText());
}

void CVideoWindow::takeUpReopened() {
    std::optional<ReconnectWorker::Reopened> reopened = reconnect_->takeReopened();
    if (!reopened)
        return; // a stale call: the result was taken already
    firstLook_.stop();
    (void)stream_->StopThread(); // none runs while the device is lost; a thread given up on is joined
    // The old stream goes before its device may close (which would take the stream with it).
    (void)stream_->ReleaseStream();
    DeviceHandleRegistry::instance().replace(producer_, device_, reopened->device);
    device_ = reopened->device;
    stream_->reattach(device_);
    link_ = Link::Healthy;
    ++reconnects_;
    for (const std::string& problem : reopened->problems)
        std::fprintf(stderr, "VardaSoftware: writing the configuration back: %s\n", problem.c_str());
    // The lost acquisition could not unlock the explorer; the reopened camera is not locked.
    deviceParameters_->postLocked(false);
    const bool setUp = setupStream();
    // What the window shows of the device is read again from the camera that is back.
    deviceParameters_->deviceChanged();
    statusLine_->setPartText(kPartFrames, QString());
    statusLine_->setPartText(kPartState, stateText(QStringLiteral("   STOPPED")));
    if (setUp && resumePlay_)
        play();
    resumePlay_ = false;
    lastTimeBack_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lostAt_);
    std::fprintf(stderr, "VardaSoftware: camera MAC %s back after %lld ms%s%s\n", mac_.c_str(),
                 static_cast<long long>(lastTimeBack_.count()),
                 reopened->monitorOnly ? ", controlled by another application" : "",
                 reopened->restored ? ", configuration written back" : "");
    refresh();
}

QString CVideoWindow::lostStateText() const {
    if (link_ == Link::Looking)
        return QStringLiteral("   RECONNECTING (%1)").arg(losses_);
    return QString::fromLatin1(kCameraLostText);
}

QString CVideoWindow::lostDetailText() const {
    const QString reason = QString::fromStdString(stream_->deviceLost().value_or(std::string()));
    if (reconnectOn_)
        return QStringLiteral(" ") + reason;
    return QStringLiteral(" %1; Reconnect automatically is off").arg(reason);
}

} // namespace varda
