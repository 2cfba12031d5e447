// The wait window stays alive while the producer is slow: discovery and opening run their producer
// calls beside the GUI thread, which paints and animates the wait window and keeps requests out.
#include "support/shell_fixture.h"
#include "ui/window_messages.h"

#include <QApplication>
#include <QProgressBar>
#include <QThread>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace varda::testing {
namespace {

using namespace std::chrono_literals;

// Records the positions at which the wait window's bar was painted. GUI thread (an application event
// filter); the producer's thread reads the count.
class BarPaints final : public QObject {
public:
    BarPaints() { QApplication::instance()->installEventFilter(this); }
    ~BarPaints() override { QApplication::instance()->removeEventFilter(this); }

    std::size_t distinctPositions() const {
        const std::lock_guard lock(mutex_);
        return positions_.size();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("1065")) {
            if (const auto* bar = qobject_cast<QProgressBar*>(watched); bar != nullptr) {
                const std::lock_guard lock(mutex_);
                positions_.insert(bar->value());
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_; // guards positions_
    std::set<int> positions_;
};

struct SlowCallCase {
    const char* name;
    const char* slowCall; // blocks until the wait window has been painted at three bar positions
    bool opening;         // open the device (else: discover)
};

class SlowProducerTest : public ShellTest, public ::testing::WithParamInterface<SlowCallCase> {};

TEST_P(SlowProducerTest, WaitWindowPaintsAndAnimatesWhileTheCallBlocks) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    window().show();
    if (GetParam().opening)
        dlg->DiscoverDevices();

    const BarPaints paints;
    const std::thread::id guiThread = std::this_thread::get_id();
    std::atomic<bool> blockedBesideTheGui{false};
    std::atomic<bool> sawThreePositions{false};
    producer.onCall = [&](const std::string& call) {
        if (call != GetParam().slowCall || blockedBesideTheGui)
            return;
        blockedBesideTheGui = std::this_thread::get_id() != guiThread;
        // A request arriving meanwhile, as a queued message would, must not start the work again.
        runOnGuiThread([&] { postMessage(dlg.get(), WM_START_DISCOVERY); });
        // Slow like a discovery on a real network: until the GUI has painted the bar three times
        // (about 300 ms of animation), or 10 s when the GUI thread is stuck.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!(sawThreePositions = paints.distinctPositions() >= 3) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    };
    const int discoveriesBefore = producer.callCount("TLOpen");

    if (GetParam().opening)
        dlg->OpenSelectedDevice();
    else
        dlg->DiscoverDevices();

    EXPECT_TRUE(blockedBesideTheGui) << "the producer call ran on the GUI thread";
    EXPECT_TRUE(sawThreePositions) << "the wait window was not painted while the call blocked";
    QCoreApplication::processEvents();
    EXPECT_EQ(producer.callCount("TLOpen"), discoveriesBefore + (GetParam().opening ? 0 : 1))
        << "the discovery requested meanwhile ran once more";
    EXPECT_FALSE(dlg->busy());
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_NE(findItem(QStringLiteral("V::A::MAC000000000001")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Calls, SlowProducerTest,
                         ::testing::Values(SlowCallCase{"DiscoveryListing", "TLGetNumInterfaces", false},
                                           SlowCallCase{"DiscoveryProbe", "GCReadData", false},
                                           SlowCallCase{"Opening", "TLOpenDevice", true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ShellTest, CallsOutsideTheWorkRunOnTheCallersThread) {
    ResponsiveProducer responsive(producer);
    std::thread::id ranOn;
    producer.onCall = [&](const std::string&) { ranOn = std::this_thread::get_id(); };
    GcHandle handle = 0;
    EXPECT_EQ(responsive.TLOpen(handle), kGcSuccess);
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "no offloading outside a scope";
    {
        const ResponsiveProducer::OffloadScope scope(responsive);
        std::uint32_t count = 0;
        EXPECT_EQ(responsive.TLGetNumInterfaces(handle, count), kGcSuccess);
        EXPECT_NE(ranOn, std::this_thread::get_id()) << "inside a scope the call runs on the worker";
        int memory = 0;
        GcHandle buffer = 0;
        (void)responsive.DSAnnounceBuffer(1, &memory, sizeof memory, nullptr, buffer);
        EXPECT_EQ(ranOn, std::this_thread::get_id()) << "buffer bookkeeping waits on no device";
        (void)responsive.TLGetNumInterfaces(handle, count);
        std::thread other([&] {
            std::uint32_t again = 0;
            (void)responsive.TLGetNumInterfaces(handle, again);
            EXPECT_EQ(ranOn, std::this_thread::get_id()) << "a call from another thread is never offloaded";
        });
        other.join();
    }
}

} // namespace
} // namespace varda::testing
