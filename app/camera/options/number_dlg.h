// NumberDlg: an option dialog that asks for one number within a range.
#pragma once

#include <QDialog>
#include <cstdint>

namespace varda {

class MessageBoxes;
class NumberField;

// What tells one such dialog from another.
struct NumberDlgTemplate {
    const char* id; // the template number, as objectName
    const char* caption;
    const char* editId;   // objectName of the edit field
    const char* updownId; // and of its up-down control
    const char* unit;     // the label after the field
    std::uint32_t minimum;
    std::uint32_t maximum;
};

// The edit field with its up-down control and unit, "OK" and "Cancel". "OK" keeps the dialog open,
// with the range message, unless the number is in range. GUI thread, modal.
class NumberDlg : public QDialog {
    Q_OBJECT
public:
    void accept() override;

    // The confirmed number; the initial one until the dialog is accepted.
    std::uint32_t number() const { return number_; }
    NumberField& field() const { return *field_; }

protected:
    NumberDlg(MessageBoxes& boxes, QWidget* parent, const NumberDlgTemplate& form, std::uint32_t number);

private:
    MessageBoxes& boxes_;
    NumberField* field_;
    std::uint32_t number_;
};

} // namespace varda
