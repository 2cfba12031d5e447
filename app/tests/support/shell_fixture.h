// A main window over a scripted producer and recording message boxes, for the shell's GUI tests.
#pragma once

#include "shell/device_tree.h"
#include "shell/varda_software_dlg.h"
#include "support/fake_producer.h"
#include "support/recording_message_boxes.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace varda::testing {

class ShellTest : public ::testing::Test {
public:
    // A device whose bootstrap registers answer a probe: serial at 0xD8, privilege at 0xA00.
    static FakeDevice device(const std::string& name, std::uint32_t privilege = 0,
                             const std::string& serial = "SN1");

    // Runs work on the GUI thread and returns when it is done: directly there, queued from another thread
    // (a producer call that discovery or opening runs beside the GUI thread).
    static void runOnGuiThread(const std::function<void()>& work);

protected:
    // The window is made on demand so that each test can script the producer first.
    CVardaSoftwareDlg& window(bool startDiscovery = false);
    // Clicks a task link through the page's own anchor signal.
    void clickLink(const char* id);
    // One line per item, depth first: "<depth>:<image>:<text>"; the root's text is shown as "*".
    std::vector<std::string> treeLines() const;
    QTreeWidgetItem* findItem(const QString& text) const;

    FakeProducer producer;
    RecordingMessageBoxes boxes;
    std::unique_ptr<CVardaSoftwareDlg> dlg;
};

} // namespace varda::testing
