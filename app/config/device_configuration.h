// Export and import of a device's writable features as a device configuration file (.dcf).
#pragma once

#include <GenApi/GenApi.h>
#include <QString>

class QWidget;

namespace varda {

class MessageBoxes;

// Both calls are made on the GUI thread by the camera window's commands; they return when the work is
// done. Meanwhile the progress window (CDevCfgExportImportDlg, a child of window) shows and paints and
// blocks input elsewhere, the feature reads and writes and the file run on a worker thread, and every
// message box comes up on the GUI thread, in order, through boxes with window as parent. The node map
// locks itself, so an acquisition thread may use it at the same time.

// Saves every read-write Integer, Boolean and Float feature of the device map (register nodes excluded),
// in node order, each by its string form. A feature that fails to read is shown in an "Error" box and
// left out. Replaces an existing file without asking. False, after an "Error" box, when the file cannot
// be written (an existing file then stays as it was).
bool ExportDeviceConfiguration(const QString& path, GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes,
                               QWidget* window);

// Sets each feature the file names, in the file's order, from the element's text with verification.
// A feature the map lacks or cannot write now is skipped; one warning at the end names every skipped
// one. The parameter lock (TLParamsLocked) is never written. Values the features refuse are reported
// after the last entry: one in an "Error" box of its own, several in one "Error" box that lists the
// first of them and counts the rest; the import goes on past each. True on
// completion: the window then releases and sets up its stream again. False, after an "Error" box, when
// the file cannot be read as XML (nothing written) or a child of its root is no element or has no
// "Name" (features before it keep their new values); the stream is then left as it is.
// The window offers this command only while no acquisition thread runs.
bool ImportDeviceConfiguration(const QString& path, GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes,
                               QWidget* window);

} // namespace varda
