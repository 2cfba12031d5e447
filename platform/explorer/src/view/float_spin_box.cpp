// FloatSpinBox: notation-aware text of a double spin box.
#include "view/float_spin_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace explorer::detail {

namespace {
// QDoubleSpinBox rounds values to its decimals; this many keeps a double's digits.
constexpr int kAllDecimals = 15;
} // namespace

FloatSpinBox::FloatSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setAccelerated(true);
    setDecimals(kAllDecimals);
}

void FloatSpinBox::setNotation(GenApi::EDisplayNotation notation, int precision) {
    notation_ = notation;
    // A precision of 0 or less counts as unset and becomes 6.
    precision_ = precision > 0 ? precision : 6;
    setDecimals(notation == GenApi::fnFixed ? precision_ : kAllDecimals);
}

// The precision means decimals for 'f' and 'e' but significant digits for 'g'. With precision 3,
// 3.14159 shows as 3.142 in fixed notation and, because automatic never goes below 6 digits, as
// 3.14159 there.
QString FloatSpinBox::textFromValue(double value) const {
    switch (notation_) {
    case GenApi::fnFixed:
        return QString::number(value, 'f', precision_);
    case GenApi::fnScientific:
        return QString::number(value, 'e', precision_);
    default:
        return QString::number(value, 'g', std::max(precision_, 6));
    }
}

QString FloatSpinBox::bare(const QString& text) const {
    QString value = text.trimmed();
    // Comparing with the trimmed suffix accepts both "12 ms" and "12ms".
    if (!suffix().isEmpty() && value.endsWith(suffix().trimmed()))
        value.chop(suffix().trimmed().size());
    return value.trimmed();
}

double FloatSpinBox::valueFromText(const QString& text) const {
    return bare(text).toDouble();
}

QValidator::State FloatSpinBox::validate(QString& input, int&) const {
    bool ok = false;
    const double value = bare(input).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return QValidator::Intermediate;
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace explorer::detail
