// NumberField: an edit field that takes digits only, with the up-down control attached to it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

class QLineEdit;
class QToolButton;

namespace varda {

class MessageBoxes;

// The up-down control of an edit field: its arrows, and the Up and Down keys in the field, step the
// field's number by one within the range (they stop at its ends) and write it back without thousands
// separators. A field that holds no number, or one outside the range, steps from the nearest end.
// GUI thread only.
class UpDownControl final : public QWidget {
    Q_OBJECT
public:
    UpDownControl(QLineEdit& buddy, QWidget* parent);

    void setRange(std::uint32_t minimum, std::uint32_t maximum);
    std::uint32_t minimum() const { return minimum_; }
    std::uint32_t maximum() const { return maximum_; }
    // One step up (+1) or down (-1), as an arrow click does.
    void stepBy(int steps);

    QToolButton& upArrow() const { return *up_; }
    QToolButton& downArrow() const { return *down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& buddy_;
    QToolButton* up_;
    QToolButton* down_;
    std::uint32_t minimum_ = 0;
    std::uint32_t maximum_ = 100;
};

// The edit field (objectName editId) and its up-down control (updownId) side by side.
class NumberField final : public QWidget {
    Q_OBJECT
public:
    NumberField(const QString& editId, const QString& updownId, std::uint32_t minimum, std::uint32_t maximum,
                QWidget* parent);

    void setValue(std::uint32_t value);
    // The field's number; empty when the field holds none or one above 32 bits.
    std::optional<std::uint32_t> value() const;

    QLineEdit& edit() const { return *edit_; }
    UpDownControl& upDown() const { return *upDown_; }

    // The check an "OK" makes: the number when it lies within the range; otherwise the platform's
    // message for unsigned numbers (warning, the application's caption), the field selected for
    // correction, and empty.
    std::optional<std::uint32_t> acceptedValue(MessageBoxes& boxes, QWidget* dialog) const;

private:
    QLineEdit* edit_;
    UpDownControl* upDown_;
};

} // namespace varda
