// FloatSpinBox: a double spin box that shows its value in the feature's display notation.
#pragma once

#include <GenApi/types.h>
#include <QDoubleSpinBox>

namespace explorer::detail {

// Fixed notation uses the display precision as decimals; scientific and automatic notations keep every
// digit of the value, so that setting the editor never rounds what the device holds.
class FloatSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit FloatSpinBox(QWidget* parent = nullptr);
    void setNotation(GenApi::EDisplayNotation notation, int precision);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    QString bare(const QString& text) const;

    GenApi::EDisplayNotation notation_ = GenApi::fnAutomatic;
    int precision_ = 6;
};

} // namespace explorer::detail
