// The progress window of a configuration export or import.
#include "config/dev_cfg_export_import_dlg.h"

#include "ui/dialog_frame.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace varda {

CDevCfgExportImportDlg::CDevCfgExportImportDlg(QWidget* parent, const QString& caption)
    : QDialog(parent), label_(new QLabel(this)), progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("195"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    label_->setObjectName(QStringLiteral("1026"));
    progress_->setObjectName(QStringLiteral("1065"));
    progress_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(progress_);
    setMinimumWidth(360);
    frameSmallDialog(*this);
}

void CDevCfgExportImportDlg::setSteps(int count) {
    progress_->setRange(0, count);
    progress_->setValue(0);
}

void CDevCfgExportImportDlg::step() {
    if (progress_->value() < progress_->maximum())
        progress_->setValue(progress_->value() + 1);
}

void CDevCfgExportImportDlg::setLabel(const QString& text) {
    label_->setText(text);
}

} // namespace varda
