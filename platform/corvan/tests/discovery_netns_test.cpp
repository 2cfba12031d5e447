// Broadcast discovery and streaming over a real (virtual) Ethernet link: the producer in one private
// network namespace, the simulated camera in another, joined by a veth pair with link-local addresses.
#include "corvan.h"
#include "support/grabber.h"
#include "support/producer_session.h"

#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace corvan {
namespace {

// Runs the producer's public API against a simulated camera, each side in a network namespace of
// its own. The order of steps is fixed: the test thread unshares, the camera thread unshares and
// publishes its thread id, the fixture makes the link into that namespace, and then the camera
// thread configures its end and starts the simulator. The two threads meet through one mutex, one
// condition variable and a small state machine. Environment variables choose the adapters and are
// set before TLOpen. The last test needs no camera and adds and removes an adapter under an open
// producer.
constexpr const char* kCameraAddress = "169.254.77.2";
// Given to the simulator, not to the veth device, so the tests recognise the camera by what it
// reports about itself.
constexpr const char* kCameraMac = "02C0BB000002";

// The camera's namespace lives in a thread of its own: it unshares, and the simulator's threads it
// starts inherit that namespace.
class CameraNamespace {
public:
    // Returns once the thread has left Starting, so the caller finds either a usable tid() or a
    // failure. The predicate is checked under the mutex, so a change made before the wait begins
    // is not missed.
    CameraNamespace() {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return state_ != State::Starting; });
    }
    // stop_ ends whichever wait run() is in, before or after the link was made. If unshare failed,
    // the thread has already returned and join() comes back at once.
    ~CameraNamespace() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Reads state_ without the lock. That works between the constructor and startCamera(), when
    // the thread is parked and changes nothing; later the state is Running or Failed and this
    // returns false.
    bool ready() const { return state_ == State::Unshared; }
    // Written before the state becomes Unshared, so it is visible to whoever saw that state under
    // the mutex. It stays 0 if unshare failed.
    long tid() const { return tid_; }
    // Configures the camera's end of the link and starts the camera; false with `why` on failure.
    bool startCamera(std::string& why) {
        {
            // The caller must have created cvb by now: this flag lets run() go on, and its first
            // act is to configure that device.
            std::lock_guard lock(mutex_);
            linkMade_ = true;
        }
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return state_ == State::Running || state_ == State::Failed; });
        why = why_;
        return state_ == State::Running;
    }

private:
    // Goes from Starting through Unshared to Running. Failed is reached from Starting when unshare
    // fails, or from Unshared when the link or the simulator does not come up.
    enum class State { Starting, Unshared, Running, Failed };
    // State and reason change under one lock, so a waiter that wakes on Failed reads the reason
    // that belongs to it.
    void set(State s, std::string why = {}) {
        std::lock_guard lock(mutex_);
        state_ = s;
        why_ = std::move(why);
        changed_.notify_all();
    }
    void run() {
        // Unsharing the network namespace affects the calling thread alone; the test's own thread
        // stays where it is.
        if (::unshare(CLONE_NEWNET) != 0) {
            set(State::Failed, std::strerror(errno));
            return;
        }
        // The kernel's thread id, not the process id: the process id would lead ip to the main
        // thread's namespace.
        tid_ = ::syscall(SYS_gettid);
        set(State::Unshared);
        {
            std::unique_lock lock(mutex_);
            // Also wakes on stop_, for a fixture that skips because the veth pair could not be
            // made; no simulator is started then.
            changed_.wait(lock, [&] { return linkMade_ || stop_; });
            if (stop_)
                return;
        }
        // Declared outside the try block so the camera outlives it and runs until stop_ is set.
        std::unique_ptr<camsim::Simulator> sim;
        // system() forks from this thread, so ip acts on the camera's namespace.
        if (std::system(
                "ip link set lo up && ip addr add 169.254.77.2/16 brd + dev cvb && ip link set cvb up") !=
            0) {
            set(State::Failed, "cannot configure the camera's end of the link");
        } else {
            try {
                camsim::CameraOptions o;
                // Must be the address that the ip command above put on cvb.
                o.address = kCameraAddress;
                o.mac = kCameraMac;
                o.width = 320;
                o.height = 240;
                o.pixelFormat = "Mono8";
                o.fps = 100;
                sim = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
                sim->start();
                set(State::Running);
            } catch (const std::exception& e) {
                set(State::Failed, e.what());
            }
        }
        // A failed start waits here too, until the destructor asks for the end.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_; });
        // The simulator is taken down without holding the mutex.
        lock.unlock();
        sim.reset();
    }

    std::mutex mutex_; // guards everything below but the thread
    std::condition_variable changed_;
    State state_{State::Starting};
    std::string why_;
    bool linkMade_{false};
    bool stop_{false};
    long tid_{0};
    std::thread thread_;
};

// A missing privilege or tool skips the test. Once the link exists, a camera that does not start
// is a failure.
class VethLink : public testing::Test {
protected:
    void SetUp() override {
        // Each SetUp moves the test thread into a new, empty namespace, so the next test can use
        // the same device names and addresses again.
        if (::unshare(CLONE_NEWNET) != 0) {
            GTEST_SKIP() << "cannot make a network namespace (needs CAP_SYS_ADMIN): " << std::strerror(errno);
        }
        camera_ = std::make_unique<CameraNamespace>();
        if (!camera_->ready()) {
            GTEST_SKIP() << "cannot make the camera's network namespace";
        }
        // The peer is born inside the camera's namespace, which is why that thread must exist
        // first. With a /16 prefix, "brd +" gives the broadcast address 169.254.255.255.
        const std::string link =
            "ip link add cva type veth peer name cvb netns " + std::to_string(camera_->tid()) +
            " && ip addr add 169.254.77.1/16 brd + dev cva && ip link set cva up && ip link set lo up";
        if (std::system((link + " >/dev/null 2>&1").c_str()) != 0) {
            GTEST_SKIP() << "cannot create a veth pair (iproute2 or veth support missing)";
        }
        std::string why;
        ASSERT_TRUE(camera_->startCamera(why)) << why;
        ::setenv("CORVAN_INTERFACES", "cva", 1);
        ::unsetenv("CORVAN_DISCOVERY_ADDRESSES"); // broadcast only
    }
    // Also runs after a skip, when camera_ may still be null.
    void TearDown() override { camera_.reset(); }
    std::unique_ptr<CameraNamespace> camera_;
};

TEST_F(VethLink, BroadcastDiscoveryFindsTheCameraAndFramesCrossTheLink) {
    TL_HANDLE tl = 0;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    uint32_t count = 0;
    ASSERT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
    // Loopback is up as well, but CORVAN_INTERFACES names just cva.
    ASSERT_EQ(count, 1u);
    const std::string ifName = test::interfaceName(tl, 0);
    EXPECT_EQ(ifName, "GigE Vision\\cva 169.254.77.1/16");
    IF_HANDLE iface = 0;
    ASSERT_EQ(TLOpenInterface(tl, ifName.c_str(), &iface), GC_ERR_SUCCESS);
    ASSERT_EQ(TLGetNumDevices(iface, &count), GC_ERR_SUCCESS);
    ASSERT_EQ(count, 1u) << "subnet and limited broadcast answers merge into one device";
    EXPECT_EQ(test::deviceName(iface, 0), std::string("Camsim::Simulated GigE Camera::MAC") + kCameraMac);
    DEV_HANDLE device = 0;
    ASSERT_EQ(TLOpenDevice(iface, kCameraMac, CORVAN_ACCESS_CONTROL, &device), GC_ERR_SUCCESS);
    {
        // Sized for one Mono8 frame, 320 * 240 = 76800 bytes. The inner scope ends the grabber
        // before TLClose.
        test::Grabber g(device, 0, 4, 320 * 240);
        ASSERT_EQ(g.created, GC_ERR_SUCCESS);
        g.queueAll();
        g.start();
        for (int i = 0; i < 5; ++i) {
            const auto f = g.next();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->incomplete, 0u);
            camsim::FrameGeometry geometry;
            geometry.pixelFormat = camsim::pfnc::Mono8;
            geometry.width = 320;
            geometry.height = 240;
            // The expected pattern depends on the block id, so this also catches the right bytes
            // under the wrong frame number. It is checked before requeue(), after which the buffer
            // may be filled again.
            EXPECT_FALSE(camsim::findPatternMismatch(geometry, f->blockId, {f->data, 320 * 240}));
            g.requeue(*f);
        }
    }
    EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
}

TEST_F(VethLink, WithoutBroadcastOnlyTheListedAddressesAreAsked) {
    struct Case {
        const char* listed;
        uint32_t devices;
    };
    ::setenv("CORVAN_DISCOVERY_BROADCAST", "0", 1);
    for (const Case c : {Case{nullptr, 0}, Case{"169.254.77.9", 0}, Case{kCameraAddress, 1}}) {
        SCOPED_TRACE(c.listed ? c.listed : "nothing listed");
        if (c.listed)
            ::setenv("CORVAN_DISCOVERY_ADDRESSES", c.listed, 1);
        else
            ::unsetenv("CORVAN_DISCOVERY_ADDRESSES");
        TL_HANDLE tl = 0;
        ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
        uint32_t count = 0;
        ASSERT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
        IF_HANDLE iface = 0;
        ASSERT_EQ(TLOpenInterface(tl, test::interfaceName(tl, 0).c_str(), &iface), GC_ERR_SUCCESS);
        ASSERT_EQ(TLGetNumDevices(iface, &count), GC_ERR_SUCCESS);
        EXPECT_EQ(count, c.devices);
        EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
    }
    ::unsetenv("CORVAN_DISCOVERY_BROADCAST");
}

// CORVAN_INTERFACES names cvx before it exists, so the count on one open producer goes 1, 2, 1 as
// the adapter comes and goes.
TEST(AdapterList, AnAdapterThatComesOrGoesShowsInTheCount) {
    if (::unshare(CLONE_NEWNET) != 0) {
        GTEST_SKIP() << "cannot make a network namespace (needs CAP_SYS_ADMIN): " << std::strerror(errno);
    }
    ::setenv("CORVAN_INTERFACES", "lo,cvx", 1);
    if (std::system("ip link set lo up >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cannot configure loopback in the namespace";
    }
    TL_HANDLE tl = 0;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    uint32_t count = 0;
    ASSERT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
    EXPECT_EQ(count, 1u);
    // The peer cvy stays in this namespace but is not listed, so it adds nothing to the count.
    if (std::system("ip link add cvx type veth peer name cvy && ip addr add 169.254.88.1/16 dev cvx && "
                    "ip link set cvx up >/dev/null 2>&1") != 0) {
        (void)TLClose(tl);
        GTEST_SKIP() << "cannot create a veth pair";
    }
    ASSERT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
    ASSERT_EQ(count, 2u) << "the new adapter shows without reopening the producer";
    const std::string name = test::interfaceName(tl, 1);
    EXPECT_EQ(name, "GigE Vision\\cvx 169.254.88.1/16");
    IF_HANDLE iface = 0;
    ASSERT_EQ(TLOpenInterface(tl, name.c_str(), &iface), GC_ERR_SUCCESS);
    // Deleted while its interface handle is open, which the close below depends on.
    ASSERT_EQ(std::system("ip link del cvx"), 0);
    ASSERT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
    EXPECT_EQ(count, 1u) << "and a removed one goes";
    EXPECT_EQ(TLCloseInterface(iface), GC_ERR_SUCCESS) << "an interface opened before stays a valid handle";
    EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
}

} // namespace
} // namespace corvan
