// The set of open camera windows: each at most once, handed back on unregistering, all closed at once;
// a window's close and its request for another stream reach the registry and what the main window set.
#include "shell/camera_window_registry.h"
#include "support/fake_camera_window.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace varda {
namespace {

TEST(CameraWindowRegistryTest, HoldsEachWindowOnceAndHandsItBack) {
    CameraWindowRegistry registry;
    auto owned = std::make_unique<FakeCameraWindow>();
    CameraWindow* window = owned.get();
    EXPECT_EQ(registry.registerWindow(std::move(owned)), window);
    EXPECT_EQ(registry.count(), 1u);

    std::unique_ptr<CameraWindow> back = registry.unregisterWindow(window);
    EXPECT_EQ(back.get(), window);
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(registry.unregisterWindow(window), nullptr) << "a window is unregistered once";
}

TEST(CameraWindowRegistryTest, CloseAllEndsAndDestroysEveryWindowAndForgetsTheLastOpened) {
    CameraWindowRegistry registry;
    QPointer<CameraWindow> first = registry.registerWindow(std::make_unique<FakeCameraWindow>());
    QPointer<CameraWindow> second = registry.registerWindow(std::make_unique<FakeCameraWindow>());
    int rejected = 0;
    for (QDialog* window : {first.data(), second.data()}) {
        window->show();
        QObject::connect(window, &QDialog::rejected, [&rejected] { ++rejected; });
    }
    registry.setLastOpened(second);

    registry.closeAll();
    EXPECT_EQ(rejected, 2) << "each dialog ended with the cancel result";
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(registry.lastOpened(), nullptr);
}

TEST(CameraWindowRegistryTest, AClosedWindowLeavesTheSetAndGoesOnceItsCloseIsHandled) {
    CameraWindowRegistry registry;
    int closedCalls = 0;
    registry.setClosedHandler([&closedCalls] { ++closedCalls; });
    QPointer<CameraWindow> kept =
        registry.registerWindow(std::make_unique<FakeCameraWindow>(QStringLiteral("A")));
    QPointer<CameraWindow> closed =
        registry.registerWindow(std::make_unique<FakeCameraWindow>(QStringLiteral("B")));
    registry.setLastOpened(closed);

    registry.cameraWindowClosed(*closed);
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(registry.findByTitle(QStringLiteral("B")), nullptr);
    EXPECT_EQ(registry.findByTitle(QStringLiteral("A")), kept.data());
    EXPECT_EQ(registry.lastOpened(), nullptr);
    EXPECT_EQ(closedCalls, 1);
    ASSERT_FALSE(closed.isNull()) << "not destroyed inside its own close";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_FALSE(kept.isNull());
}

TEST(CameraWindowRegistryTest, AStreamRequestReachesTheOpenerWithItsCaller) {
    CameraWindowRegistry registry;
    CameraWindow* window = registry.registerWindow(std::make_unique<FakeCameraWindow>(QStringLiteral("A")));
    registry.openStreamWindow(*window, 1); // no opener yet: nothing happens
    std::vector<std::pair<const CameraWindow*, std::uint32_t>> requests;
    registry.setStreamOpener([&requests](const CameraWindow& caller, std::uint32_t streamIndex) {
        requests.emplace_back(&caller, streamIndex);
    });

    registry.openStreamWindow(*window, 3);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, window);
    EXPECT_EQ(requests[0].second, 3u);
}

} // namespace
} // namespace varda
