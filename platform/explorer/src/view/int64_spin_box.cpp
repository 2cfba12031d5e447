// Int64SpinBox: stepping and validation of 64-bit integers in their representation.
#include "view/int64_spin_box.h"

#include "view/integer_text.h"

#include <QLineEdit>
#include <algorithm>

namespace explorer::detail {

Int64SpinBox::Int64SpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setAccelerated(true);
    // QAbstractSpinBox holds no value of its own, so typed text is taken over here. textEdited
    // fires for the user's edits and not for setText, so the setters do not come back through this
    // slot. An Acceptable text has been parsed by validate already, which is why the optional can
    // be dereferenced.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        QString typed = lineEdit()->text();
        int pos = 0;
        if (validate(typed, pos) == QValidator::Acceptable)
            value_ = *parseInteger(withoutUnit(typed), representation_);
    });
}

void Int64SpinBox::setLimits(int64_t minimum, int64_t maximum, int64_t increment) {
    minimum_ = minimum;
    // std::clamp in setValue needs minimum <= maximum, and a zero increment would divide by zero
    // in allowed and stepBy.
    maximum_ = std::max(minimum, maximum);
    increment_ = increment > 0 ? increment : 1;
    setValue(value_);
}

void Int64SpinBox::setRepresentation(GenApi::ERepresentation representation) {
    representation_ = representation;
    lineEdit()->setText(textOf(value_));
}

void Int64SpinBox::setUnit(const QString& unit) {
    unit_ = unit;
    lineEdit()->setText(textOf(value_));
}

// Clamps to the range but does not move the value onto the increment; stepBy copes with a value
// between two steps.
void Int64SpinBox::setValue(int64_t value) {
    value_ = std::clamp(value, minimum_, maximum_);
    lineEdit()->setText(textOf(value_));
}

int64_t Int64SpinBox::value() const {
    return value_;
}

QString Int64SpinBox::allowedValues() const {
    QString range = textOf(minimum_) + QStringLiteral(" to ") + textOf(maximum_);
    // The step is written in decimal even when the bounds are not, as in "0x10 to 0x400 in steps
    // of 4".
    if (increment_ > 1)
        range += QStringLiteral(" in steps of ") + QString::number(increment_);
    return range;
}

bool Int64SpinBox::allowed(int64_t value) const {
    if (value < minimum_ || value > maximum_)
        return false;
    // Unsigned difference: min and max may lie at the ends of the 64-bit range.
    return (static_cast<uint64_t>(value) - static_cast<uint64_t>(minimum_)) %
               static_cast<uint64_t>(increment_) ==
           0;
}

QString Int64SpinBox::textOf(int64_t value) const {
    QString text = formatInteger(value, representation_);
    if (!unit_.isEmpty())
        text += QLatin1Char(' ') + unit_;
    return text;
}

QString Int64SpinBox::withoutUnit(const QString& text) const {
    QString bare = text.trimmed();
    if (!unit_.isEmpty() && bare.endsWith(unit_))
        bare.chop(unit_.size());
    return bare.trimmed();
}

void Int64SpinBox::stepBy(int steps) {
    // Step from the nearest allowed value below, in 128 bits of room so no step overflows.
    const __int128 offset = (static_cast<__int128>(value_) - minimum_) / increment_ * increment_;
    __int128 next = minimum_ + offset + static_cast<__int128>(steps) * increment_;
    const __int128 top = minimum_ + (static_cast<__int128>(maximum_) - minimum_) / increment_ * increment_;
    next = std::clamp<__int128>(next, minimum_, top);
    setValue(static_cast<int64_t>(next));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled Int64SpinBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value_ > minimum_)
        enabled |= StepDownEnabled;
    // Up is offered only if a whole increment still fits below the maximum.
    if (value_ <= maximum_ - increment_)
        enabled |= StepUpEnabled;
    return enabled;
}

QValidator::State Int64SpinBox::validate(QString& input, int&) const {
    const std::optional<int64_t> parsed = parseInteger(withoutUnit(input), representation_);
    if (parsed && allowed(*parsed))
        return QValidator::Acceptable;
    // Never Invalid, since "1" must be typable on the way to "16".
    return QValidator::Intermediate;
}

// Replaces a text that cannot be accepted with the last valid value.
void Int64SpinBox::fixup(QString& input) const {
    input = textOf(value_);
}

} // namespace explorer::detail
