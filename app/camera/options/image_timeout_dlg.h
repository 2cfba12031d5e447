// CImageTimeoutDlg: the image time-out of a camera window and whether it applies.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;

namespace varda {

class MessageBoxes;
class NumberField;

// Dialog 139 "Image Timeout": check box 1043 "ON", edit 1015 with up-down 1016 (500 to 100000) and
// "ms", which are enabled exactly while "ON" is checked. "OK" keeps the dialog open, with the range
// message, unless the number is in range, whether "ON" is checked or not. GUI thread, modal.
class CImageTimeoutDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kMinimum = 500;
    static constexpr std::uint32_t kMaximum = 100000;

    CImageTimeoutDlg(MessageBoxes& boxes, QWidget* parent, std::uint32_t timeoutMs, bool timeoutOn);

    // The confirmed values; meaningful once the dialog was accepted.
    std::uint32_t timeoutMs() const { return timeoutMs_; }
    bool timeoutOn() const { return timeoutOn_; }

    void accept() override;

private:
    void enableNumber(bool on);

    MessageBoxes& boxes_;
    QCheckBox* on_;
    NumberField* number_;
    QLabel* unit_;
    std::uint32_t timeoutMs_;
    bool timeoutOn_;
};

} // namespace varda
