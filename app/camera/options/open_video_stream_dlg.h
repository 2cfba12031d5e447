// COpenVideoStreamDlg: which stream channel of the device to open in a window of its own.
#pragma once

#include <QDialog>
#include <cstdint>

namespace varda {

class NumberField;

// Dialog 170 "Open Video Stream": "&Channel" and read-only edit 1079 with up-down 1080 from 0 to the
// device's last channel; it opens on channel 0. The channel is chosen with the up-down control only.
// GUI thread, modal.
class COpenVideoStreamDlg final : public QDialog {
    Q_OBJECT
public:
    // numberOfStreams: the device's stream channels; a device that reports none still offers channel 0.
    COpenVideoStreamDlg(QWidget* parent, std::uint32_t numberOfStreams);

    // The confirmed channel, 0 until the dialog is accepted.
    std::uint32_t channel() const { return channel_; }
    NumberField& field() const { return *field_; }

    void accept() override;

private:
    NumberField* field_;
    std::uint32_t channel_ = 0;
};

} // namespace varda
