// CVardaSoftwareApp: the application object: prepares the program and runs the main window.
#include "shell/varda_software_app.h"

#include "shell/command_line.h"
#include "shell/varda_software_dlg.h"

namespace varda {

CVardaSoftwareApp::CVardaSoftwareApp(Producer& producer, MessageBoxes& boxes)
    : producer_(producer), boxes_(boxes) {}

int CVardaSoftwareApp::run(const QStringList& arguments) {
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.unregister)
        return 0;
    CVardaSoftwareDlg mainWindow(producer_, boxes_, !commandLine.embedding);
    // Run modally, yet block no other window: the camera windows are top-level windows of their own and
    // take input beside it. Window-modal without a parent blocks nothing.
    mainWindow.setWindowModality(Qt::WindowModal);
    mainWindow.exec();
    return 0;
}

} // namespace varda
