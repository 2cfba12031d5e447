// The "&Device configuration" commands of a camera window: a file dialog, then the export or import.
#pragma once

#include <GenApi/GenApi.h>

class QWidget;

namespace varda {

class MessageBoxes;

// GUI thread. The file dialogs filter on "Device configuration files (*.dcf)" and add ".dcf" to a
// name without an extension; "Cancel" ends the command. window is the parent of the dialogs, the
// progress window and every message box, which goes through boxes.

// 32836 "&Export...": a save dialog that replaces an existing file without a question, then
// ExportDeviceConfiguration. Harmless while the window plays.
void runExportCommand(GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes, QWidget* window);

// 32837 "&Import...": an open dialog for existing files, then ImportDeviceConfiguration. True when the
// import completed: the window then releases and sets up its stream again (as on 2025). The window
// offers this command only while no acquisition thread runs.
bool runImportCommand(GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes, QWidget* window);

} // namespace varda
