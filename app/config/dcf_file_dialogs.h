// The file dialogs of the configuration export and import commands.
#pragma once

#include <QString>

class QWidget;

namespace varda {

// Modal, GUI thread; both filter on "Device configuration files (*.dcf)" and add ".dcf" to a name
// without an extension. Empty when the user cancels.

// A save dialog that replaces an existing file without a question.
QString askExportPath(QWidget* parent);
// An open dialog that accepts existing files only.
QString askImportPath(QWidget* parent);

} // namespace varda
