// The digits-only edit field and its up-down control.
#include "camera/options/number_field.h"

#include "ui/message_boxes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace varda {
namespace {

std::optional<std::uint32_t> parseNumber(const QString& text) {
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok);
    if (!ok || number > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

QToolButton* arrow(Qt::ArrowType type, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 11);
    return button;
}

} // namespace

UpDownControl::UpDownControl(QLineEdit& buddy, QWidget* parent)
    : QWidget(parent), buddy_(buddy), up_(arrow(Qt::UpArrow, this)), down_(arrow(Qt::DownArrow, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    buddy_.installEventFilter(this);
}

void UpDownControl::setRange(std::uint32_t minimum, std::uint32_t maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
}

void UpDownControl::stepBy(int steps) {
    if (!isEnabled())
        return;
    const std::int64_t current =
        std::clamp<std::int64_t>(parseNumber(buddy_.text()).value_or(minimum_), minimum_, maximum_);
    const std::int64_t next = std::clamp<std::int64_t>(current + steps, minimum_, maximum_);
    buddy_.setText(QString::number(next));
    buddy_.selectAll();
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &buddy_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

NumberField::NumberField(const QString& editId, const QString& updownId, std::uint32_t minimum,
                         std::uint32_t maximum, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), upDown_(new UpDownControl(*edit_, this)) {
    edit_->setObjectName(editId);
    upDown_->setObjectName(updownId);
    // Digits only; ten of them hold every 32-bit number (and a little more, which the check refuses).
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), edit_));
    upDown_->setRange(minimum, maximum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(upDown_);
}

void NumberField::setValue(std::uint32_t value) {
    edit_->setText(QString::number(value));
}

std::optional<std::uint32_t> NumberField::value() const {
    return parseNumber(edit_->text());
}

std::optional<std::uint32_t> NumberField::acceptedValue(MessageBoxes& boxes, QWidget* dialog) const {
    const std::optional<std::uint32_t> number = value();
    if (number && *number >= upDown_->minimum() && *number <= upDown_->maximum())
        return number;
    const QString text = number ? QStringLiteral("Please enter an integer between %1 and %2.")
                                      .arg(upDown_->minimum())
                                      .arg(upDown_->maximum())
                                : QStringLiteral("Please enter a positive integer.");
    boxes.show(dialog, text, QString::fromLatin1(kApplicationName), BoxIcon::Warning, BoxButtons::Ok);
    edit_->setFocus();
    edit_->selectAll();
    return std::nullopt;
}

} // namespace varda
