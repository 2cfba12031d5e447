// The "OK" and "Cancel" row every option dialog ends with.
#pragma once

class QDialog;
class QDialogButtonBox;

namespace varda {

// "OK" calls the dialog's accept() (where a dialog checks its fields), "Cancel" its reject().
QDialogButtonBox* okCancelButtons(QDialog& dialog);

} // namespace varda
