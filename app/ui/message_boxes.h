// The seam every message box of the application goes through, so that tests can record and answer them.
#pragma once

#include <QString>

class QWidget;

namespace varda {

enum class BoxIcon { None, Information, Warning, Question, Error };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Shows one modal message box and returns the button the user chose. Used on the GUI thread only.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                           BoxButtons buttons) = 0;

protected:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = default;
    MessageBoxes& operator=(const MessageBoxes&) = default;
};

// The application's name, the caption of its warnings and questions.
inline constexpr const char* kApplicationName = "Varda-Software";

// A failure: caption "Error", the error icon, an OK button. The wait window is hidden first.
void showError(MessageBoxes& boxes, QWidget* parent, const QString& text);

// A question with Yes and No under the application's name; true for Yes.
bool askYesNo(MessageBoxes& boxes, QWidget* parent, const QString& text);

} // namespace varda
