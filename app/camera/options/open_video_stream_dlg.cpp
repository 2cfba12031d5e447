// The open-video-stream dialog.
#include "camera/options/open_video_stream_dlg.h"

#include "camera/options/dialog_buttons.h"
#include "camera/options/number_field.h"
#include "ui/dialog_frame.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace varda {

COpenVideoStreamDlg::COpenVideoStreamDlg(QWidget* parent, std::uint32_t numberOfStreams)
    : QDialog(parent), field_(new NumberField(QStringLiteral("1079"), QStringLiteral("1080"), 0,
                                              std::max<std::uint32_t>(numberOfStreams, 1) - 1, this)) {
    setObjectName(QStringLiteral("170"));
    setWindowTitle(QStringLiteral("Open Video Stream"));
    frameSmallDialog(*this);
    field_->edit().setReadOnly(true);
    field_->setValue(0);
    auto* label = new QLabel(QStringLiteral("&Channel"), this);
    label->setBuddy(&field_->edit());
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(okCancelButtons(*this));
}

void COpenVideoStreamDlg::accept() {
    // The up-down control is the only writer of the read-only field, so it always holds a channel.
    channel_ = field_->value().value_or(0);
    QDialog::accept();
}

} // namespace varda
