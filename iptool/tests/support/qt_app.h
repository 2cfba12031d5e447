// One QApplication per test program (offscreen platform, set by CTest), and a message seam that records.
#pragma once

#include "ui/message_boxes.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wendal::test {

class QtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "wendal_gui_test";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QApplication>(argc, argv);
        }
    }
    static void TearDownTestSuite() { app_.reset(); }

private:
    static inline std::unique_ptr<QApplication> app_;
};

// Appends "Message <text>" to a shared log (the fake network's), so boxes and traffic share one order.
class RecordingBoxes final : public MessageBoxes {
public:
    explicit RecordingBoxes(std::vector<std::string>& log) : log_(log) {}
    void show(QWidget*, MessageIcon icon, const QString& text) override {
        icons.push_back(icon);
        texts.push_back(text);
        log_.push_back("Message " + text.toStdString());
        if (whileShown) {
            whileShown(); // what a user could do while a modal box runs its own event loop
        }
    }
    std::vector<MessageIcon> icons;
    std::vector<QString> texts;
    std::function<void()> whileShown;

private:
    std::vector<std::string>& log_;
};

} // namespace wendal::test
