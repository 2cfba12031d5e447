// CAboutDlg: the about box with the program's version.
#include "shell/about_dlg.h"

#include "ui/artwork.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace varda {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Varda-Software"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("128"));
    icon->setPixmap(applicationIcon().pixmap(32, 32));

    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("1056"));
    version->setText(QStringLiteral("Varda-Software version %1").arg(QString::fromLatin1(kVersionText)));

    auto* line = new QLabel(this);
    line->setObjectName(QStringLiteral("1068"));
    line->setText(QStringLiteral("Camera control for GigE Vision devices"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(line, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    setFixedSize(sizeHint());
}

} // namespace varda
