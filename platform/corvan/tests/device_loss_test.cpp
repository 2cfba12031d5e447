// A camera that vanishes, restarts or stalls, in a private network namespace through the real producer:
// the heartbeat notices and the device event says why, a lost handle fails at once, PENDING_ACK and long
// reads are bounded, one refused send is tried again, and control another application took once ours
// expired counts as lost.
#include "corvan.h"
#include "support/producer_session.h"

#include <arpa/inet.h>
#include <camsim/simulator.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wire/bootstrap.h>
#include <wire/byte_io.h>
#include <wire/gvcp_command.h>
#include <wire/unique_fd.h>

namespace corvan {
namespace {

using namespace std::chrono;
using Clock = steady_clock;

constexpr const char* kCameraAddress = "127.0.0.2";
constexpr const char* kCameraMac = "02C0DD000002";
constexpr uint32_t kHeartbeatTimeoutMs = 1000;
constexpr uint64_t kAcquisitionStart = 0x10000000;
constexpr uint64_t kHeartBeatMgmt = 0x0004;           // the producer's register
constexpr const char* kProducerAddress = "127.0.0.1"; // the producer's side of lo (CORVAN_INTERFACES=lo)
constexpr const char* kOtherAddress = "127.0.0.3";

camsim::CameraOptions cameraOptions() {
    camsim::CameraOptions o;
    o.address = kCameraAddress;
    o.mac = kCameraMac;
    o.width = 320;
    o.height = 240;
    o.pixelFormat = "Mono8";
    o.fps = 50;
    o.heartbeatTimeoutMs = kHeartbeatTimeoutMs;
    return o;
}

// Another application on the host, talking GVCP from its own socket on another loopback address: it
// watches with reads, or takes control and keeps it with a read of the privilege every 200 ms.
class OtherApplication {
public:
    OtherApplication() {
        fd_.reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, kOtherAddress, &local.sin_addr);
        sockaddr_in camera{};
        camera.sin_family = AF_INET;
        camera.sin_port = htons(wire::gvcp::kPort);
        ::inet_pton(AF_INET, kCameraAddress, &camera.sin_addr);
        const timeval wait{0, 200000};
        if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&camera), sizeof camera) != 0 ||
            ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
            throw std::runtime_error(std::string("other application's socket: ") + std::strerror(errno));
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
    }
    uint16_t port() const { return port_; }
    // nullopt when the read failed.
    std::optional<uint32_t> read(uint32_t address) {
        const uint32_t addresses[] = {address};
        const auto answer = transact(wire::gvcp::makeReadReg(nextId(), addresses));
        if (!answer || answer->size() < 4) {
            return std::nullopt;
        }
        return wire::loadBe32(answer->data());
    }
    // Takes control and keeps it until destroyed.
    bool takeControl() {
        const uint32_t addresses[] = {wire::bootstrap::kControlChannelPrivilege};
        const uint32_t values[] = {wire::bootstrap::kPrivilegeControl};
        if (!transact(wire::gvcp::makeWriteReg(nextId(), addresses, values))) {
            return false;
        }
        beat_ = std::jthread([this](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                (void)read(wire::bootstrap::kControlChannelPrivilege);
                std::this_thread::sleep_for(milliseconds(200));
            }
        });
        return true;
    }

private:
    uint16_t nextId() { return ++id_; }
    // The payload of a successful acknowledge of `command`; nullopt on a failure or no answer.
    std::optional<std::vector<uint8_t>> transact(const wire::gvcp::CommandBuffer& command) {
        const uint16_t id = wire::loadBe16(&command.bytes[6]);
        if (::send(fd_.get(), command.bytes.data(), command.size, 0) != static_cast<ssize_t>(command.size)) {
            return std::nullopt;
        }
        uint8_t datagram[600];
        for (;;) {
            const ssize_t n = ::recv(fd_.get(), datagram, sizeof datagram, 0);
            if (n < 0) {
                return std::nullopt;
            }
            const auto ack = wire::gvcp::parseAck({datagram, static_cast<size_t>(n)});
            if (ack && ack->header.ackId == id) {
                if (ack->header.status != 0) {
                    return std::nullopt;
                }
                return std::vector<uint8_t>(ack->payload.begin(), ack->payload.end());
            }
        }
    }

    wire::UniqueFd fd_;
    uint16_t port_{0};
    uint16_t id_{0};    // the beat's once it runs
    std::jthread beat_; // last: stops before the socket closes
};

uint32_t ipv4(const char* dotted) {
    in_addr a{};
    ::inet_pton(AF_INET, dotted, &a);
    return ntohl(a.s_addr);
}

class DeviceLoss : public testing::Test {
public: // the loss cases below act on the camera
    void SetUp() override {
        if (::unshare(CLONE_NEWNET) != 0) {
            GTEST_SKIP() << "cannot make a network namespace (needs CAP_SYS_ADMIN): " << std::strerror(errno);
        }
        if (std::system("ip link set lo up >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "cannot configure loopback in the namespace (ip from iproute2 missing?)";
        }
        startCamera();
        session_ = std::make_unique<test::ProducerSession>(kCameraAddress);
        const std::string name = session_->findByMac(kCameraMac);
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(session_->open(name), GC_ERR_SUCCESS);
        eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ASSERT_GE(eventFd_, 0);
        ASSERT_EQ(GCRegisterEvent(session_->device, CORVAN_EVENT_MODULE, eventFd_, &event_), GC_ERR_SUCCESS);
    }
    void TearDown() override {
        if (stream_ != 0) {
            EXPECT_EQ(DSClose(stream_), GC_ERR_SUCCESS);
        }
        session_.reset();
        sim_.reset();
        if (eventFd_ >= 0) {
            ::close(eventFd_);
        }
    }
    void startCamera() {
        sim_ = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{cameraOptions()});
        sim_->start();
    }
    // A running stream with frames arriving.
    void startStreaming() {
        ASSERT_EQ(DevCreateDataStream(session_->device, 0, &stream_), GC_ERR_SUCCESS);
        buffers_.assign(4, std::vector<uint8_t>(320 * 240));
        for (auto& memory : buffers_) {
            BUFFER_HANDLE b = 0;
            ASSERT_EQ(
                DSAnnounceBuffer(stream_, memory.data(), static_cast<uint32_t>(memory.size()), nullptr, &b),
                GC_ERR_SUCCESS);
            ASSERT_EQ(DSQueueBuffer(stream_, b), GC_ERR_SUCCESS);
        }
        ASSERT_EQ(DSStartAcquisition(stream_, 0, CORVAN_ACQUIRE_UNLIMITED), GC_ERR_SUCCESS);
        ASSERT_EQ(test::writeRegister(session_->device, kAcquisitionStart, 1), GC_ERR_SUCCESS);
        const auto until = Clock::now() + seconds(3);
        while (streamInfo(CORVAN_STREAM_INFO_FRAMES_DELIVERED) == 0 && Clock::now() < until) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        ASSERT_GT(streamInfo(CORVAN_STREAM_INFO_FRAMES_DELIVERED), 0u) << "no frame before the loss";
    }
    uint64_t streamInfo(int32_t id) const {
        uint64_t value = 0;
        uint32_t size = sizeof value;
        EXPECT_EQ(DSGetStreamInfo(stream_, id, nullptr, &value, &size), GC_ERR_SUCCESS);
        return value;
    }
    // Waits for the device event; false when none came in `limit`.
    bool waitForLoss(milliseconds limit, CORVAN_DEVICE_EVENT_DATA& data) {
        pollfd p{eventFd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        uint32_t size = sizeof data;
        return GCGetEventData(event_, &data, &size) == GC_ERR_SUCCESS && size == sizeof data;
    }
    void disableHeartbeat() {
        ASSERT_EQ(test::writeRegister(session_->tl, kHeartBeatMgmt, 0), GC_ERR_SUCCESS);
    }
    void enableHeartbeat() {
        ASSERT_EQ(test::writeRegister(session_->tl, kHeartBeatMgmt, 1), GC_ERR_SUCCESS);
    }
    // The privilege as the producer reads it from the camera.
    uint32_t privilege() {
        uint32_t value = 0xFFFFFFFF;
        EXPECT_EQ(test::readRegister(session_->device, 0x0A00, value), GC_ERR_SUCCESS);
        return value;
    }

    std::unique_ptr<camsim::Simulator> sim_;
    std::unique_ptr<test::ProducerSession> session_;
    int eventFd_{-1};
    EVENT_HANDLE event_{0};
    DS_HANDLE stream_{0};
    std::vector<std::vector<uint8_t>> buffers_;
};

// How the camera goes, what the event says, and by when (from the moment it went) the producer knows:
// a camera off the network within its heartbeat time-out plus one failed beat's tries (3 x 200 ms); one
// that restarted (and so forgot us) within two beats (a third of the time-out each) and their tries.
struct LossCase {
    const char* name;
    std::function<void(DeviceLoss&)> lose;
    uint32_t reason;
    GC_ERROR code;
    const char* text;
    milliseconds within;
};

class NoticedLoss : public DeviceLoss, public testing::WithParamInterface<LossCase> {};

TEST_P(NoticedLoss, TheEventSaysWhyAndTheStreamEnds) {
    startStreaming();
    // A second window of the device has its own registration, and hears of the loss too.
    const int secondFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(secondFd, 0);
    EVENT_HANDLE second = 0;
    ASSERT_EQ(GCRegisterEvent(session_->device, CORVAN_EVENT_MODULE, secondFd, &second), GC_ERR_SUCCESS);
    const auto rated = Clock::now() + seconds(3);
    while (streamInfo(CORVAN_STREAM_INFO_FRAME_RATE) == 0 && Clock::now() < rated) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_GT(streamInfo(CORVAN_STREAM_INFO_FRAME_RATE), 0u) << "the rate is known before the loss";
    CORVAN_DEVICE_EVENT_DATA data{};
    uint32_t size = sizeof data;
    EXPECT_EQ(GCGetEventData(event_, &data, &size), GC_ERR_NO_DATA) << "nothing is pending before the loss";

    const auto lostAt = Clock::now();
    GetParam().lose(*this);
    ASSERT_TRUE(waitForLoss(GetParam().within + milliseconds(2000), data)) << "the loss was never noticed";
    const auto noticed = Clock::now() - lostAt;
    EXPECT_LT(noticed, GetParam().within) << duration_cast<milliseconds>(noticed).count() << " ms";
    EXPECT_EQ(data.iEventId, uint32_t{CORVAN_DEVICE_EVENT_LOST});
    EXPECT_EQ(data.iReason, GetParam().reason);
    EXPECT_EQ(data.iCode, GetParam().code);
    EXPECT_STREQ(data.sText, GetParam().text);
    EXPECT_EQ(streamInfo(CORVAN_STREAM_INFO_IS_GRABBING), 0u) << "the stream's acquisition ended";
    EXPECT_EQ(streamInfo(CORVAN_STREAM_INFO_FRAME_RATE), 0u) << "no frame for two frame periods";
    EXPECT_EQ(streamInfo(CORVAN_STREAM_INFO_BANDWIDTH_MBPS), 0u);
    CORVAN_DEVICE_EVENT_DATA other{};
    uint32_t otherSize = sizeof other;
    EXPECT_EQ(GCGetEventData(second, &other, &otherSize), GC_ERR_SUCCESS);
    EXPECT_EQ(other.iReason, GetParam().reason);
    EXPECT_EQ(GCUnregisterEvent(second, CORVAN_EVENT_MODULE), GC_ERR_SUCCESS);
    ::close(secondFd);
    size = sizeof data;
    EXPECT_EQ(GCGetEventData(event_, &data, &size), GC_ERR_NO_DATA) << "one loss, one event";
    pollfd p{eventFd_, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the event fd is drained with the last event";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NoticedLoss,
    testing::Values(LossCase{"off_the_network",
                             [](DeviceLoss& fixture) { fixture.sim_->setOffline(0, true); },
                             CORVAN_DEVICE_LOST_NOT_ANSWERING, GC_ERR_TIMEOUT, "device not answering",
                             milliseconds(kHeartbeatTimeoutMs + 3 * 200 + 200)},
                    LossCase{"restarted_with_the_same_mac",
                             [](DeviceLoss& fixture) {
                                 fixture.sim_.reset();
                                 fixture.startCamera();
                             },
                             CORVAN_DEVICE_LOST_CONTROL, GC_ERR_ACCESS_DENIED, "control lost",
                             milliseconds(2 * kHeartbeatTimeoutMs / 3 + 3 * 200 + 200)}),
    [](const auto& c) { return std::string(c.param.name); });

// Our beats stop for longer than the camera's heartbeat time-out (HeartBeatMgmt off here; a stopped process
// or a suspended host does the same), the camera drops our control and another application takes it. The
// privilege then reads "control held" as before: the camera's word on who holds it tells the loss, within
// a beat and its second try.
TEST_F(DeviceLoss, ControlAnotherApplicationTookAfterOursExpiredIsLost) {
    startStreaming();
    disableHeartbeat();
    // Watched from the camera's side: any command of ours would count as a beat.
    const auto expiry = Clock::now() + milliseconds(kHeartbeatTimeoutMs + 2000);
    while (sim_->readRegister(0, wire::bootstrap::kControlChannelPrivilege) != 0 && Clock::now() < expiry) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_EQ(sim_->readRegister(0, wire::bootstrap::kControlChannelPrivilege), 0u)
        << "the camera dropped our control";
    OtherApplication other;
    ASSERT_TRUE(other.takeControl());
    ASSERT_EQ(privilege(), 2u) << "control reads held, as if it were still ours";

    const auto resumed = Clock::now();
    enableHeartbeat();
    CORVAN_DEVICE_EVENT_DATA data{};
    const milliseconds within(kHeartbeatTimeoutMs / 3 + 3 * 200 + 200);
    ASSERT_TRUE(waitForLoss(within + milliseconds(2000), data)) << "the other application's control was ours";
    const auto noticed = Clock::now() - resumed;
    EXPECT_LT(noticed, within) << duration_cast<milliseconds>(noticed).count() << " ms";
    EXPECT_EQ(data.iReason, uint32_t{CORVAN_DEVICE_LOST_CONTROL});
    EXPECT_EQ(data.iCode, GC_ERR_ACCESS_DENIED);
    EXPECT_STREQ(data.sText, "control lost");
    EXPECT_EQ(streamInfo(CORVAN_STREAM_INFO_IS_GRABBING), 0u) << "the stream's acquisition ended";
    // The lost handle gives nothing back: the other application keeps its control.
    EXPECT_EQ(sim_->readRegister(0, wire::bootstrap::kPrimaryApplicationPort), other.port());
    EXPECT_EQ(sim_->readRegister(0, wire::bootstrap::kPrimaryApplicationIp), ipv4(kOtherAddress));
    EXPECT_EQ(other.read(wire::bootstrap::kControlChannelPrivilege), 2u);
}

// Nothing changed hands: beats held up for less than the time-out, and another application watching with
// reads all along, leave our control ours and the device unlost.
TEST_F(DeviceLoss, OurOwnControlIsNeverTakenForAnother) {
    startStreaming();
    OtherApplication watcher;
    ASSERT_EQ(watcher.read(wire::bootstrap::kControlChannelPrivilege), 2u);
    disableHeartbeat();
    std::this_thread::sleep_for(milliseconds(kHeartbeatTimeoutMs / 2));
    enableHeartbeat();
    const auto until = Clock::now() + milliseconds(3 * kHeartbeatTimeoutMs);
    CORVAN_DEVICE_EVENT_DATA data{};
    while (Clock::now() < until) {
        EXPECT_TRUE(watcher.read(wire::bootstrap::kPrimaryApplicationPort).has_value());
        EXPECT_FALSE(waitForLoss(milliseconds(100), data)) << "lost: " << data.sText;
    }
    EXPECT_EQ(sim_->readRegister(0, wire::bootstrap::kPrimaryApplicationIp), ipv4(kProducerAddress));
    EXPECT_EQ(privilege(), 2u);
    EXPECT_EQ(test::writeRegister(session_->device, kAcquisitionStart, 1), GC_ERR_SUCCESS)
        << "writes still go through: control is ours";
    EXPECT_EQ(streamInfo(CORVAN_STREAM_INFO_IS_GRABBING), 1u);
}

TEST_F(DeviceLoss, EveryCallOnALostHandleFailsAtOnce) {
    startStreaming();
    sim_->setOffline(0, true);
    CORVAN_DEVICE_EVENT_DATA data{};
    ASSERT_TRUE(waitForLoss(seconds(4), data));
    ASSERT_EQ(DSStopAcquisition(stream_, 0), GC_ERR_SUCCESS);

    struct Call {
        const char* name;
        std::function<GC_ERROR()> run;
    };
    uint8_t bytes[2048] = {};
    const std::vector<Call> calls{
        {"GCReadData register",
         [&] {
             uint32_t value = 0;
             return test::readRegister(session_->device, 0x0934, value);
         }},
        {"GCReadData memory",
         [&] {
             uint32_t size = sizeof bytes;
             return GCReadData(session_->device, 0x0200, bytes, &size);
         }},
        {"GCWriteData", [&] { return test::writeRegister(session_->device, kAcquisitionStart, 1); }},
        {"GCGetURL",
         [&] {
             char url[512];
             uint32_t size = sizeof url;
             return GCGetURL(session_->device, url, &size, CORVAN_URL_DESCRIPTION);
         }},
        {"DevCreateDataStream",
         [&] {
             DS_HANDLE other = 0;
             return DevCreateDataStream(session_->device, 0, &other);
         }},
        {"DSStartAcquisition", [&] { return DSStartAcquisition(stream_, 0, CORVAN_ACQUIRE_UNLIMITED); }},
    };
    for (const Call& call : calls) {
        const auto start = Clock::now();
        EXPECT_EQ(call.run(), GC_ERR_TIMEOUT) << call.name;
        // Below one command try (200 ms): a call that sent anything would wait at least that long.
        EXPECT_LT(Clock::now() - start, milliseconds(150)) << call.name << " waited for the lost device";
    }
    char mac[32] = {};
    uint32_t size = sizeof mac;
    EXPECT_EQ(DevGetInfo(session_->device, CORVAN_DEV_INFO_MAC_ADDRESS, nullptr, mac, &size), GC_ERR_SUCCESS);
    EXPECT_STREQ(mac, kCameraMac) << "the identity stays readable, to find the camera again";
    const auto closing = Clock::now();
    EXPECT_EQ(DSClose(stream_), GC_ERR_SUCCESS);
    stream_ = 0;
    EXPECT_EQ(DevClose(session_->device), GC_ERR_SUCCESS);
    session_->device = 0;
    EXPECT_LT(Clock::now() - closing, milliseconds(180)) << "closing a lost device waits for nothing";
}

// The camera comes back (here on the same address; discovery finds it by MAC wherever it is): it opens
// again with control while the lost handle is still open, and streams.
TEST_F(DeviceLoss, ACameraBackFromALossOpensAgainBesideTheLostHandle) {
    sim_->setOffline(0, true);
    CORVAN_DEVICE_EVENT_DATA data{};
    ASSERT_TRUE(waitForLoss(seconds(4), data));
    sim_->setOffline(0, false);
    std::this_thread::sleep_for(milliseconds(1100)); // the next count discovers afresh
    const std::string name = session_->findByMac(kCameraMac);
    ASSERT_FALSE(name.empty()) << "found again";
    DEV_HANDLE again = 0;
    ASSERT_EQ(TLOpenDevice(session_->iface, name.c_str(), CORVAN_ACCESS_CONTROL, &again), GC_ERR_SUCCESS);
    uint32_t privilege = 0;
    EXPECT_EQ(test::readRegister(again, 0x0A00, privilege), GC_ERR_SUCCESS);
    EXPECT_EQ(privilege & 2u, 2u) << "control again";
    DEV_HANDLE third = 0;
    EXPECT_EQ(TLOpenDevice(session_->iface, name.c_str(), CORVAN_ACCESS_CONTROL, &third),
              GC_ERR_ACCESS_DENIED)
        << "a live handle still keeps a second open out";
    EXPECT_EQ(DevClose(again), GC_ERR_SUCCESS);
}

TEST_F(DeviceLoss, AnEventRegisteredAfterTheLossIsPending) {
    ASSERT_EQ(GCUnregisterEvent(event_, CORVAN_EVENT_MODULE), GC_ERR_SUCCESS);
    sim_->setOffline(0, true);
    std::this_thread::sleep_for(milliseconds(kHeartbeatTimeoutMs + 3 * 200 + 300));
    ASSERT_EQ(GCRegisterEvent(session_->device, CORVAN_EVENT_MODULE, eventFd_, &event_), GC_ERR_SUCCESS);
    uint32_t size = 0;
    EXPECT_EQ(GCGetEventData(event_, nullptr, &size), GC_ERR_SUCCESS);
    EXPECT_EQ(size, sizeof(CORVAN_DEVICE_EVENT_DATA));
    CORVAN_DEVICE_EVENT_DATA data{};
    EXPECT_TRUE(waitForLoss(milliseconds(0), data));
    EXPECT_EQ(data.iReason, uint32_t{CORVAN_DEVICE_LOST_NOT_ANSWERING});
}

// A rogue device that answers every command with PENDING_ACK (100 ms announced) and never finishes one.
// The heartbeat is off, so that only the bounds under test end the calls.
TEST_F(DeviceLoss, PendingAckForeverEndsInATimeOut) {
    disableHeartbeat();
    sim_->setAlwaysPending(0, 100);
    uint32_t value = 0;
    const auto start = Clock::now();
    EXPECT_EQ(test::readRegister(session_->device, 0x0934, value), GC_ERR_TIMEOUT);
    EXPECT_LT(Clock::now() - start, milliseconds(3 * (100 + 200) + 500));
}

// A slow device finishes every command, but only 200 ms after asking for that time with PENDING_ACK. The
// description is read in 512-byte pieces, so that piece by piece it would hold the caller for 200 ms a
// piece (about half a minute for this one); the read as a whole ends by 3 s plus 20 ms a piece.
TEST_F(DeviceLoss, ADescriptionReadHasAnOverallDeadline) {
    disableHeartbeat();
    char url[512] = {};
    uint32_t urlSize = sizeof url;
    ASSERT_EQ(GCGetURL(session_->device, url, &urlSize, CORVAN_URL_DESCRIPTION), GC_ERR_SUCCESS);
    // "local:<name>;<address hex>;<length hex>"
    const std::string text = url;
    const size_t second = text.rfind(';');
    const size_t first = text.rfind(';', second - 1);
    ASSERT_NE(first, std::string::npos) << text;
    const uint64_t address = std::stoull(text.substr(first + 1, second - first - 1), nullptr, 16);
    const uint64_t length = std::stoull(text.substr(second + 1), nullptr, 16);
    const uint64_t pieces = (length + 511) / 512;
    ASSERT_GT(pieces, 10u) << "a description of many pieces";

    ASSERT_GT(pieces * 200, 3000 + 20 * pieces + 5000) << "the case shows the deadline";
    sim_->setAlwaysPending(0, 200, true);
    std::vector<uint8_t> bytes((length + 3) & ~uint64_t{3});
    auto size = static_cast<uint32_t>(bytes.size());
    const auto start = Clock::now();
    EXPECT_EQ(GCReadData(session_->device, address, bytes.data(), &size), GC_ERR_TIMEOUT);
    const auto waited = Clock::now() - start;
    EXPECT_LT(waited, milliseconds(3000 + 20 * pieces + 1000));
    EXPECT_GE(waited, milliseconds(3000)) << "the floor of the deadline is kept";
}

// A route rule refuses sends to the camera (EACCES) until it is taken away 100 ms later: the command
// uses its next try instead of failing.
TEST_F(DeviceLoss, ARefusedSendIsTriedAgain) {
    disableHeartbeat();
    // Rules ahead of the local table need it moved back first (in this namespace only).
    if (std::system("ip rule add pref 100 lookup local && ip rule del pref 0 && "
                    "ip rule add pref 10 to 127.0.0.2 prohibit") != 0) {
        GTEST_SKIP() << "cannot add routing rules in the namespace";
    }
    std::thread lift([] {
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(std::system("ip rule del pref 10"), 0);
    });
    uint32_t value = 0;
    const auto start = Clock::now();
    EXPECT_EQ(test::readRegister(session_->device, 0x0934, value), GC_ERR_SUCCESS);
    EXPECT_GE(Clock::now() - start, milliseconds(100)) << "the first send was refused";
    EXPECT_NE(value, 0u);
    lift.join();
}

} // namespace
} // namespace corvan
