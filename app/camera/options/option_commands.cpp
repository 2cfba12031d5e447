// The Options commands of a camera window: dialog first, then the stream takes the confirmed values.
#include "camera/options/option_commands.h"

#include "camera/options/buffer_size_dlg.h"
#include "camera/options/image_timeout_dlg.h"
#include "camera/options/maximum_fps_dlg.h"
#include "camera/options/multicast_dlg.h"
#include "camera/options/open_video_stream_dlg.h"
#include "camera/stream/camera_stream.h"
#include "ui/message_boxes.h"

#include <GenApi/GenApi.h>

namespace varda {

void runImageTimeoutCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window) {
    CImageTimeoutDlg dialog(boxes, window, stream.imageTimeoutMs(), stream.timeoutOn());
    if (dialog.exec() != QDialog::Accepted)
        return;
    stream.setImageTimeoutMs(dialog.timeoutMs());
    stream.setTimeoutOn(dialog.timeoutOn());
}

void runBufferSizeCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window) {
    CBufferSizeDlg dialog(boxes, window, stream.bufferBudgetMb());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Failures of either step have been shown by the stream.
    (void)stream.ReleaseStream();
    stream.setBufferBudgetMb(dialog.megabytes());
    (void)stream.SetupStream();
}

void runMulticastCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window) {
    std::uint32_t current = 0;
    try {
        current = stream.multicastAddress();
    } catch (const GenICam::GenericException& error) {
        showError(boxes, window, QString::fromUtf8(error.GetDescription()));
        return;
    }
    CMulticastDlg dialog(window, current);
    if (dialog.exec() != QDialog::Accepted)
        return;
    (void)stream.ReleaseStream();
    try {
        stream.setMulticastAddress(dialog.destination());
    } catch (const GenICam::GenericException& error) {
        showError(boxes, window, QString::fromUtf8(error.GetDescription()));
        return;
    }
    (void)stream.SetupStream();
}

void runMaxDisplayRateCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window) {
    CMaximumFPSDlg dialog(boxes, window, stream.maximumDisplayRate());
    if (dialog.exec() != QDialog::Accepted)
        return;
    stream.setMaximumDisplayRate(dialog.framesPerSecond());
}

std::optional<std::uint32_t> askStreamChannel(QWidget* window, std::uint32_t numberOfStreams) {
    COpenVideoStreamDlg dialog(window, numberOfStreams);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.channel();
}

} // namespace varda
