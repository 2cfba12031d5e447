// Export and import of a device's writable features as a device configuration file (.dcf).
#pragma once

#include <GenApi/GenApi.h>
#include <QString>
#include <string>
#include <vector>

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

// The same export and import on a text in memory, run on the calling thread (never the GUI thread: they
// read and write the device) with no window and no box: a camera window keeps its camera's
// configuration this way, to write it back once the camera returns. The node map locks itself.

struct ConfigurationText {
    std::string text;                  // the document a file export would write
    std::vector<std::string> failures; // the texts of the features that failed to read (left out)
};
ConfigurationText ExportDeviceConfigurationText(GenApi::CNodeMapRef& deviceMap);

// Writes text into the device by the file import's rules; problems receives, in order, the texts the
// file import would show in its boxes. The result is the file import's.
bool ImportDeviceConfigurationText(const std::string& text, GenApi::CNodeMapRef& deviceMap,
                                   std::vector<std::string>& problems);

} // namespace varda
