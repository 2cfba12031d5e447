// The image time-out dialog.
#include "camera/options/image_timeout_dlg.h"

#include "camera/options/dialog_buttons.h"
#include "camera/options/number_field.h"
#include "ui/dialog_frame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varda {

CImageTimeoutDlg::CImageTimeoutDlg(MessageBoxes& boxes, QWidget* parent, std::uint32_t timeoutMs,
                                   bool timeoutOn)
    : QDialog(parent), boxes_(boxes), on_(new QCheckBox(QStringLiteral("ON"), this)),
      number_(new NumberField(QStringLiteral("1015"), QStringLiteral("1016"), kMinimum, kMaximum, this)),
      unit_(new QLabel(QStringLiteral("ms"), this)), timeoutMs_(timeoutMs), timeoutOn_(timeoutOn) {
    setObjectName(QStringLiteral("139"));
    setWindowTitle(QStringLiteral("Image Timeout"));
    frameSmallDialog(*this);
    on_->setObjectName(QStringLiteral("1043"));
    on_->setChecked(timeoutOn);
    number_->setValue(timeoutMs);
    enableNumber(timeoutOn);
    connect(on_, &QCheckBox::clicked, this, [this] { enableNumber(on_->isChecked()); });

    auto* row = new QHBoxLayout;
    row->addWidget(on_);
    row->addWidget(number_);
    row->addWidget(unit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(okCancelButtons(*this));
}

void CImageTimeoutDlg::enableNumber(bool on) {
    number_->edit().setEnabled(on);
    number_->upDown().setEnabled(on);
    unit_->setEnabled(on);
}

void CImageTimeoutDlg::accept() {
    const std::optional<std::uint32_t> number = number_->acceptedValue(boxes_, this);
    if (!number)
        return;
    timeoutMs_ = *number;
    timeoutOn_ = on_->isChecked();
    QDialog::accept();
}

} // namespace varda
