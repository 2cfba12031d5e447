// Entry of VardaSoftware: the Qt application, the real producer and message boxes, the application object.
#include "shell/about_dlg.h"
#include "shell/varda_software_app.h"
#include "ui/program_threads.h"
#include "ui/qt_message_boxes.h"

#include <QApplication>
#include <client/corvan_producer.h>
#include <kit_version.h>

int main(int argc, char* argv[]) {
    if (kit::printVersionIfAsked(argc, argv, "VardaSoftware"))
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varda-Software"));
    QApplication::setApplicationVersion(QString::fromLatin1(varda::kVersionText));

    int code = 0;
    {
        client::CorvanProducer producer;
        varda::QtMessageBoxes boxes;
        varda::CVardaSoftwareApp app(producer, boxes);
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        code = app.run(arguments);
    }
    // What the closed windows handed on (a recording's file, a series' last files) ends while Qt is here.
    varda::ProgramThreads::instance().waitForAll();
    return code;
}
