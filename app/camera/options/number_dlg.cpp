// An option dialog that asks for one number within a range.
#include "camera/options/number_dlg.h"

#include "camera/options/dialog_buttons.h"
#include "camera/options/number_field.h"
#include "ui/dialog_frame.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varda {

NumberDlg::NumberDlg(MessageBoxes& boxes, QWidget* parent, const NumberDlgTemplate& form,
                     std::uint32_t number)
    : QDialog(parent), boxes_(boxes),
      field_(new NumberField(QString::fromLatin1(form.editId), QString::fromLatin1(form.updownId),
                             form.minimum, form.maximum, this)),
      number_(number) {
    setObjectName(QString::fromLatin1(form.id));
    setWindowTitle(QString::fromLatin1(form.caption));
    frameSmallDialog(*this);
    field_->setValue(number);
    auto* row = new QHBoxLayout;
    row->addWidget(field_);
    row->addWidget(new QLabel(QString::fromLatin1(form.unit), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(okCancelButtons(*this));
}

void NumberDlg::accept() {
    const std::optional<std::uint32_t> accepted = field_->acceptedValue(boxes_, this);
    if (!accepted)
        return;
    number_ = *accepted;
    QDialog::accept();
}

} // namespace varda
