// CVardaSoftwareApp: the application object: prepares the program and runs the main window.
#pragma once

#include "device/producer.h"

#include <QStringList>

namespace varda {

class MessageBoxes;

class CVardaSoftwareApp {
public:
    CVardaSoftwareApp(Producer& producer, MessageBoxes& boxes);

    // Parses arguments (without the program's name), runs the main window modally and returns the
    // program's exit code. The unregister switch ends at once: there is no registration to remove here.
    int run(const QStringList& arguments);

private:
    Producer& producer_;
    MessageBoxes& boxes_;
};

} // namespace varda
