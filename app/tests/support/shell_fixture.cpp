// A main window over a scripted producer and recording message boxes, for the shell's GUI tests.
#include "support/shell_fixture.h"

#include "shell/task_page.h"

#include <QCoreApplication>
#include <QThread>
#include <QTreeWidgetItemIterator>
#include <QUrl>

namespace varda::testing {

CVardaSoftwareDlg& ShellTest::window(bool startDiscovery) {
    if (!dlg)
        dlg = std::make_unique<CVardaSoftwareDlg>(producer, boxes, startDiscovery);
    return *dlg;
}

void ShellTest::clickLink(const char* id) {
    Q_EMIT window().page().anchorClicked(QUrl(QStringLiteral("#") + QString::fromLatin1(id)));
}

std::vector<std::string> ShellTest::treeLines() const {
    std::vector<std::string> lines;
    for (QTreeWidgetItemIterator it(&dlg->tree()); *it != nullptr; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent())
            ++depth;
        const std::string text = depth == 0 ? "*" : (*it)->text(0).toStdString();
        lines.push_back(std::to_string(depth) + ":" +
                        std::to_string(static_cast<int>(DeviceTree::image(*it))) + ":" + text);
    }
    return lines;
}

QTreeWidgetItem* ShellTest::findItem(const QString& text) const {
    const auto found = dlg->tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ShellTest::runOnGuiThread(const std::function<void()>& work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}

FakeDevice ShellTest::device(const std::string& name, std::uint32_t privilege, const std::string& serial) {
    FakeDevice made;
    made.name = name;
    made.url = "local:cam.xml;10000;100";
    made.registers.setText(0xD8, serial, 16);
    made.registers.setRegister(0xA00, privilege);
    return made;
}

} // namespace varda::testing
