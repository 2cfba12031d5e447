// The message boxes the user sees: QMessageBox behind the application's seam.
#include "ui/qt_message_boxes.h"

#include "ui/dialog_frame.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace varda {

namespace {

QMessageBox::Icon qtIcon(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

BoxAnswer QtMessageBoxes::show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                               BoxButtons buttons) {
    const QMessageBox::StandardButtons choices =
        buttons == BoxButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    QMessageBox box(qtIcon(icon), caption, text, choices, parent);
    frameSmallDialog(box);
    // The box sizes itself to its layout: a strut as wide as the title keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // Texts may carry what a device reported; they are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    default:
        break;
    }
    // Closing a Yes/No box by its close button answers No.
    return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

} // namespace varda
