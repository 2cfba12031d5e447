// Int64SpinBox: a spin box over the full 64-bit range, stepping by an increment, in a representation.
#pragma once

#include <GenApi/types.h>
#include <QAbstractSpinBox>
#include <cstdint>

namespace explorer::detail {

// Values are min + k * increment within [min, max]; text follows the representation (decimal, hex,
// IPv4, MAC). QSpinBox holds only 32 bits, too few for addresses and 64-bit counters.
class Int64SpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit Int64SpinBox(QWidget* parent = nullptr);

    void setLimits(int64_t minimum, int64_t maximum, int64_t increment);
    void setRepresentation(GenApi::ERepresentation representation);
    void setUnit(const QString& unit);
    void setValue(int64_t value);
    // The value of the text as typed, when it is one of the allowed values; otherwise the last valid one.
    int64_t value() const;
    // "16 to 1024 in steps of 4", in the representation.
    QString allowedValues() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    bool allowed(int64_t value) const;
    QString textOf(int64_t value) const;
    QString withoutUnit(const QString& text) const;

    int64_t minimum_ = INT64_MIN;
    int64_t maximum_ = INT64_MAX;
    int64_t increment_ = 1;
    int64_t value_ = 0;
    GenApi::ERepresentation representation_ = GenApi::PureNumber;
    QString unit_;
};

} // namespace explorer::detail
