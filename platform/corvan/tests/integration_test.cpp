// The producer against simulated cameras on loopback: discovery, privilege and heartbeat, verified
// streaming in several formats and packet sizes, resend under loss, multicast, frame limits, events,
// a camera that vanishes, and closing in any order.
#include "corvan.h"
#include "support/grabber.h"
#include "support/producer_session.h"
#include "support/test_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <wire/unique_fd.h>

namespace corvan {
namespace {

using namespace std::chrono;
using Features = camsim::Simulator::FeatureAddresses;
using test::Grabber;
using test::ProducerSession;

std::string macFor(uint32_t address) {
    char mac[13];
    std::snprintf(mac, sizeof mac, "02C0%08X", address);
    return mac;
}

camsim::CameraOptions cameraOptions(uint32_t width, uint32_t height, const char* pixelFormat, double fps) {
    camsim::CameraOptions o;
    o.width = width;
    o.height = height;
    o.pixelFormat = pixelFormat;
    o.fps = fps;
    return o;
}

// StreamReceivePath and StreamRingPermitted in the producer's register space.
constexpr uint32_t kReceivePathRegister = 0x002C;
constexpr uint32_t kRingPermittedRegister = 0x0030;
enum class Path : uint32_t { Auto = 0, Socket = 1, Ring = 2 };

bool ringPermitted() {
    TL_HANDLE tl = 0;
    if (TLOpen(&tl) != GC_ERR_SUCCESS) {
        return false;
    }
    uint32_t permitted = 0;
    const bool read = test::readRegister(tl, kRingPermittedRegister, permitted) == GC_ERR_SUCCESS;
    (void)TLClose(tl);
    return read && permitted == 1;
}

class CamsimTest : public testing::Test {
protected:
    void startCamera(camsim::CameraOptions options = {}) {
        if (options.width == 1280) {
            const auto small = cameraOptions(320, 240, "Mono8", 200);
            options.width = small.width;
            options.height = small.height;
            options.pixelFormat = small.pixelFormat;
            options.fps = small.fps;
        }
        sim_ = test::withFreeTestAddress([&](uint32_t address) {
            options.address = test::dotted(address);
            options.mac = macFor(address);
            options.serial = "SN" + std::to_string(address & 0xFFFF);
            auto sim = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{options});
            sim->start();
            address_ = address;
            return sim;
        });
    }
    void SetUp() override { startCamera(); }
    std::unique_ptr<ProducerSession> openSession() {
        auto s = std::make_unique<ProducerSession>(test::dotted(address_));
        if (receivePath_ != Path::Auto) {
            EXPECT_EQ(test::writeRegister(s->tl, kReceivePathRegister, static_cast<uint32_t>(receivePath_)),
                      GC_ERR_SUCCESS);
        }
        return s;
    }
    // Streams of this test's producers take the receive path `path`; skips when the process may not
    // open a packet-socket ring and `path` asks for one.
    void usePath(Path path) {
        if (path == Path::Ring && !ringPermitted()) {
            GTEST_SKIP() << "the packet-socket ring needs CAP_NET_RAW";
        }
        receivePath_ = path;
    }
    // The stream runs on the path the test asked for.
    void expectPath(DS_HANDLE ds) const {
        if (receivePath_ != Path::Auto) {
            EXPECT_EQ(test::streamInfo(ds, CORVAN_STREAM_INFO_RECEIVE_PATH),
                      static_cast<uint64_t>(receivePath_));
        }
    }
    // A producer with the camera open (control unless told otherwise).
    std::unique_ptr<ProducerSession> openCamera(int32_t flags = CORVAN_ACCESS_CONTROL) {
        auto s = openSession();
        const std::string name = s->findByMac(macFor(address_));
        EXPECT_FALSE(name.empty()) << "camera not discovered";
        EXPECT_EQ(s->open(name, flags), GC_ERR_SUCCESS);
        return s;
    }
    uint32_t payloadSize(DEV_HANDLE device) {
        uint32_t v = 0;
        EXPECT_EQ(test::readRegister(device, Features::kPayloadSize, v), GC_ERR_SUCCESS);
        return v;
    }
    void verifyPattern(const test::Frame& f, uint32_t pixelFormat) {
        camsim::FrameGeometry g;
        g.pixelFormat = pixelFormat;
        g.width = static_cast<uint32_t>(f.width);
        g.height = static_cast<uint32_t>(f.height);
        const uint64_t bytes = camsim::payloadSize(g);
        ASSERT_EQ(f.filled, bytes);
        const auto mismatch = camsim::findPatternMismatch(g, f.blockId, {f.data, bytes});
        EXPECT_FALSE(mismatch) << "block " << f.blockId << " differs at byte " << mismatch.value_or(0);
    }

    uint32_t address_{0};
    Path receivePath_{Path::Auto};
    std::unique_ptr<camsim::Simulator> sim_;
};

// Stream tests run on both receive paths.
class StreamTest : public CamsimTest, public testing::WithParamInterface<Path> {
protected:
    void SetUp() override {
        usePath(GetParam());
        if (!IsSkipped()) {
            startCamera();
        }
    }
};

const auto kBothPaths = testing::Values(Path::Socket, Path::Ring);
std::string pathName(const testing::TestParamInfo<Path>& info) {
    return info.param == Path::Ring ? "Ring" : "Socket";
}

TEST_F(CamsimTest, DiscoveryListsTheCameraWithItsNameAndInformation) {
    auto s = openSession();
    const std::string name = s->findByMac(macFor(address_));
    ASSERT_EQ(name, "Camsim::Simulated GigE Camera::MAC" + macFor(address_));
    ASSERT_EQ(s->open(name), GC_ERR_SUCCESS);
    const auto info = [&](int32_t id) {
        char text[256];
        uint32_t size = sizeof text;
        EXPECT_EQ(DevGetInfo(s->device, id, nullptr, text, &size), GC_ERR_SUCCESS);
        return std::string(text);
    };
    EXPECT_EQ(info(CORVAN_DEV_INFO_VENDOR), "Camsim");
    EXPECT_EQ(info(CORVAN_DEV_INFO_SERIAL), "SN" + std::to_string(address_ & 0xFFFF));
    EXPECT_EQ(info(CORVAN_DEV_INFO_IP_ADDRESS), test::dotted(address_));
    EXPECT_EQ(info(CORVAN_DEV_INFO_MAC_ADDRESS), macFor(address_));
    char url[2048];
    uint32_t size = sizeof url;
    ASSERT_EQ(GCGetURL(s->device, url, &size, CORVAN_URL_DESCRIPTION), GC_ERR_SUCCESS);
    EXPECT_EQ(std::string(url), sim_->descriptionUrl(0));
    // The serial number register read as the application does it, four bytes at a time.
    std::string serial;
    for (uint32_t a = 0xD8; a < 0xE8; a += 4) {
        char part[4];
        uint32_t n = 4;
        ASSERT_EQ(GCReadData(s->device, a, part, &n), GC_ERR_SUCCESS);
        serial.append(part, 4);
    }
    EXPECT_EQ(std::string(serial.c_str()), "SN" + std::to_string(address_ & 0xFFFF));
}

TEST_F(CamsimTest, DescriptionTextReadsWholeThroughItsLocalUrl) {
    auto s = openCamera();
    char url[2048];
    uint32_t size = sizeof url;
    ASSERT_EQ(GCGetURL(s->device, url, &size, CORVAN_URL_DESCRIPTION), GC_ERR_SUCCESS);
    unsigned address = 0;
    unsigned length = 0;
    const char* semicolon = std::strchr(url, ';');
    ASSERT_NE(semicolon, nullptr);
    ASSERT_EQ(std::sscanf(semicolon, ";%x;%x", &address, &length), 2) << url;
    std::string text((length + 3) & ~3u, '\0');
    uint32_t n = static_cast<uint32_t>(text.size());
    ASSERT_EQ(GCReadData(s->device, address, text.data(), &n), GC_ERR_SUCCESS);
    EXPECT_EQ(n, text.size());
    EXPECT_EQ(text.substr(0, length), sim_->description(0).substr(0, length));
}

TEST_F(CamsimTest, SecondProducerMonitorsWhileTheFirstHoldsControl) {
    auto a = openCamera();
    EXPECT_EQ(sim_->readRegister(0, 0x0A00), 2u);
    auto b = openCamera();
    uint32_t value = 0;
    EXPECT_EQ(test::readRegister(b->device, 0x0A00, value), GC_ERR_SUCCESS);
    EXPECT_EQ(test::writeRegister(b->device, 0x0A00, 2), GC_ERR_ACCESS_DENIED) << "control is held elsewhere";
    EXPECT_EQ(test::writeRegister(b->device, Features::kWidth, 64), GC_ERR_ACCESS_DENIED);
    EXPECT_EQ(test::writeRegister(a->device, 0x0A00, 2), GC_ERR_SUCCESS);
    ASSERT_EQ(DevClose(a->device), GC_ERR_SUCCESS);
    a->device = 0;
    EXPECT_EQ(sim_->readRegister(0, 0x0A00), 0u) << "DevClose gives control back";
}

class HeartbeatTest : public CamsimTest {
protected:
    void SetUp() override {
        camsim::CameraOptions o;
        o.heartbeatTimeoutMs = 500;
        startCamera(o);
    }
};

TEST_F(HeartbeatTest, EnabledHeartbeatKeepsControlAndDisabledLosesIt) {
    auto s = openCamera();
    std::this_thread::sleep_for(milliseconds(1300));
    EXPECT_EQ(sim_->readRegister(0, 0x0A00), 2u) << "heartbeat every third of 500 ms";
    ASSERT_EQ(test::writeRegister(s->tl, 0x0004, 0), GC_ERR_SUCCESS); // HeartBeatMgmt = Disabled
    std::this_thread::sleep_for(milliseconds(1300));
    EXPECT_EQ(sim_->readRegister(0, 0x0A00), 0u) << "no heartbeat: the device drops control";
}

TEST_F(CamsimTest, HeartbeatFollowsANewDeviceTimeout) {
    auto s = openCamera(); // the camera's heartbeat time-out is 3000 ms: a beat every second
    ASSERT_EQ(test::writeRegister(s->device, 0x0938, 500), GC_ERR_SUCCESS);
    std::this_thread::sleep_for(milliseconds(1300));
    EXPECT_EQ(sim_->readRegister(0, 0x0A00), 2u) << "beats every third of the new 500 ms";
}

struct StreamCase {
    const char* name;
    const char* pixelFormat;
    uint32_t width;
    uint32_t height;
    uint32_t packetSize;
    bool extendedIds;
};

class VerifiedStream : public CamsimTest, public testing::WithParamInterface<std::tuple<StreamCase, Path>> {
protected:
    void SetUp() override {
        usePath(std::get<1>(GetParam()));
        if (!IsSkipped()) {
            startCamera(cameraOptions(c().width, c().height, c().pixelFormat, 200));
        }
    }
    const StreamCase& c() const { return std::get<0>(GetParam()); }
};

TEST_P(VerifiedStream, EveryFrameArrivesCompleteAndByteExact) {
    auto s = openCamera();
    ASSERT_EQ(test::writeRegister(s->device, 0x0D04, c().packetSize), GC_ERR_SUCCESS);
    if (c().extendedIds) {
        ASSERT_EQ(test::writeRegister(s->device, 0x0960, 0x40000000), GC_ERR_SUCCESS);
    }
    const uint32_t pixelFormat = *camsim::pixelFormatFromName(c().pixelFormat);
    Grabber g(s->device, 0, 6, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    for (int i = 0; i < 12; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f) << "frame " << i;
        EXPECT_EQ(f->incomplete, 0u);
        EXPECT_EQ(f->width, c().width);
        EXPECT_EQ(f->height, c().height);
        EXPECT_EQ(f->pixelFormat, pixelFormat);
        verifyPattern(*f, pixelFormat);
        g.requeue(*f);
    }
    g.stop();
    expectPath(g.ds);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_FRAMES_INCOMPLETE), 0u);
    EXPECT_GE(test::streamInfo(g.ds, CORVAN_STREAM_INFO_FRAMES_COMPLETE), 12u);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_MISSING), 0u);
    // How many payloads went straight into place depends on how far the receiver lags (a frame that
    // arrives whole in one batch is staged), so it is recorded, not asserted.
    RecordProperty("packets_placed_directly",
                   std::to_string(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY)));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VerifiedStream,
    testing::Combine(testing::Values(StreamCase{"mono8_1500", "Mono8", 320, 240, 1500, false},
                                     StreamCase{"mono12packed_576", "Mono12Packed", 160, 120, 576, false},
                                     StreamCase{"bayerrg12_jumbo", "BayerRG12", 320, 240, 8192, false},
                                     StreamCase{"rgb8_extended_ids", "RGB8", 200, 100, 1500, true}),
                     kBothPaths),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) +
               (std::get<1>(param.param) == Path::Ring ? "_Ring" : "_Socket");
    });

TEST_P(StreamTest, WithoutDirectPlacementFramesComeThroughStagingUnchanged) {
    auto s = openCamera();
    ASSERT_EQ(test::writeRegister(s->tl, 0x0028, 0), GC_ERR_SUCCESS); // StreamDirectPlacement = 0
    Grabber g(s->device, 0, 4, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    for (int i = 0; i < 5; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->incomplete, 0u);
        verifyPattern(*f, camsim::pfnc::Mono8);
        g.requeue(*f);
    }
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY), 0u);
}

class LossyStream : public StreamTest {
protected:
    void SetUp() override {
        usePath(GetParam());
        if (IsSkipped()) {
            return;
        }
        camsim::CameraOptions o = cameraOptions(640, 480, "Mono8", 100);
        o.packetLossPermille = 10;
        o.reorderPermille = 5;
        o.duplicatePermille = 5;
        o.seed = 7;
        startCamera(o);
    }
};

TEST_P(LossyStream, ResendRecoversEveryFrameAtOnePercentLoss) {
    auto s = openCamera();
    Grabber g(s->device, 0, 8, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    for (int i = 0; i < 30; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f) << "frame " << i;
        EXPECT_EQ(f->incomplete, 0u) << "block " << f->blockId;
        verifyPattern(*f, camsim::pfnc::Mono8);
        g.requeue(*f);
    }
    g.stop();
    EXPECT_GT(test::streamInfo(g.ds, CORVAN_STREAM_INFO_RESEND_REQUESTS), 0u);
    EXPECT_GT(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_RECOVERED), 0u);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_MISSING), 0u);
    EXPECT_GT(sim_->streamCounters(0).resentPackets, 0u);
    const uint64_t direct = test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY);
    EXPECT_LT(direct, test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED))
        << "losses and reordering mispredict some places: those packets were copied, and frames still match";
}

TEST_P(LossyStream, WithoutResendLostPacketsLeaveFramesMarkedIncomplete) {
    auto s = openCamera();
    ASSERT_EQ(test::writeRegister(s->tl, 0x0010, 0), GC_ERR_SUCCESS); // StreamResendEnabled = 0
    Grabber g(s->device, 0, 8, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    int incomplete = 0;
    for (int i = 0; i < 20; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f);
        if (f->incomplete != 0) {
            ++incomplete;
            EXPECT_LT(f->filled, 640u * 480u);
            EXPECT_GT(test::bufferInfo(g.ds, f->buffer, CORVAN_BUFFER_INFO_PACKETS_MISSING), 0u);
        }
        g.requeue(*f);
    }
    g.stop();
    EXPECT_GT(incomplete, 0);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_RESEND_REQUESTS), 0u);
    EXPECT_GT(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_MISSING), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, LossyStream, kBothPaths, pathName);

TEST_P(StreamTest, FrameCountEndsDeliveryAndEventIsReadableExactlyWhilePending) {
    auto s = openCamera();
    Grabber g(s->device, 0, 6, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    EXPECT_FALSE(g.readable());
    g.start(3);
    std::this_thread::sleep_for(milliseconds(400)); // 200 fps: far more than three frames sent
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_BUFFERS_AWAITING), 3u);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY), 0u)
        << "frames after the count are not lost";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(g.readable()) << "pending: " << 3 - i;
        ASSERT_TRUE(g.next(0));
    }
    EXPECT_FALSE(g.readable()) << "nothing pending";
    BUFFER_HANDLE none = 0;
    uint32_t size = sizeof none;
    EXPECT_EQ(GCGetEventData(g.event, &none, &size), GC_ERR_NO_DATA);
}

// The application's Play, Stop, Play on one prepared stream: each play queues every announced buffer
// again, whether the last run left it queued, filled and pending, or taken.
TEST_P(StreamTest, StopReturnsEveryBufferSoTheNextPlayCanQueueThemAll) {
    auto s = openCamera();
    Grabber g(s->device, 0, 4, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    for (int run = 0; run < 2; ++run) {
        g.queueAll();
        g.start();
        const auto f = g.next();
        ASSERT_TRUE(f) << "run " << run;
        g.requeue(*f);
        ASSERT_TRUE(g.readable(3000)) << "a second frame is pending in run " << run;
        g.stop();
        EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_BUFFERS_QUEUED), 0u) << "run " << run;
        EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_BUFFERS_AWAITING), 0u) << "run " << run;
        EXPECT_FALSE(g.readable()) << "nothing pending after a stop, run " << run;
    }
}

// An eventfd that comes in readable (left so by an earlier registration) says nothing is pending until
// a buffer is, and one registered while buffers are pending is readable at once.
TEST_P(StreamTest, ARegisteredEventIsReadableExactlyWhileBuffersArePending) {
    auto s = openCamera();
    Grabber g(s->device, 0, 2, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    ASSERT_EQ(GCUnregisterEvent(g.event, CORVAN_EVENT_NEW_BUFFER), GC_ERR_SUCCESS);
    const int efd = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(efd, 0);
    const auto readable = [efd] {
        pollfd p{efd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    EVENT_HANDLE event = 0;
    ASSERT_EQ(GCRegisterEvent(g.ds, CORVAN_EVENT_NEW_BUFFER, efd, &event), GC_ERR_SUCCESS);
    EXPECT_FALSE(readable()) << "nothing is pending";
    g.queueAll();
    g.start();
    for (int i = 0; i < 300 && test::streamInfo(g.ds, CORVAN_STREAM_INFO_BUFFERS_AWAITING) == 0; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_GT(test::streamInfo(g.ds, CORVAN_STREAM_INFO_BUFFERS_AWAITING), 0u);
    EXPECT_TRUE(readable()) << "a buffer is pending";
    ASSERT_EQ(GCUnregisterEvent(event, CORVAN_EVENT_NEW_BUFFER), GC_ERR_SUCCESS);
    uint64_t counter = 0;
    ASSERT_EQ(::read(efd, &counter, sizeof counter), static_cast<ssize_t>(sizeof counter));
    ASSERT_EQ(GCRegisterEvent(g.ds, CORVAN_EVENT_NEW_BUFFER, efd, &g.event), GC_ERR_SUCCESS);
    EXPECT_TRUE(readable()) << "buffers filled before the registration are pending";
    g.stop();
    EXPECT_FALSE(readable());
    ::close(efd);
}

TEST_P(StreamTest, FramesWithoutAQueuedBufferAreCountedAsLost) {
    auto s = openCamera();
    Grabber g(s->device, 0, 1, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    ASSERT_TRUE(g.next()); // not re-queued
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_GT(test::streamInfo(g.ds, CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY), 5u);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_FRAMES_DELIVERED), 1u);
}

TEST_F(CamsimTest, BufferInfoSizesAndBufferStateErrors) {
    auto s = openCamera();
    Grabber g(s->device, 0, 2, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    uint32_t small = 4;
    uint32_t base32 = 0;
    EXPECT_EQ(DSGetBufferInfo(g.ds, g.buffers[0], CORVAN_BUFFER_INFO_BASE, nullptr, &base32, &small),
              GC_ERR_INVALID_BUFFER_SIZE);
    EXPECT_EQ(small, sizeof(void*)) << "a base address does not fit in 4 bytes on this platform";
    uint64_t v = 0;
    uint32_t size = sizeof v;
    EXPECT_EQ(DSGetBufferInfo(g.ds, g.buffers[0], 99, nullptr, &v, &size), GC_ERR_INVALID_ID);
    EXPECT_EQ(DSGetStreamInfo(g.ds, 12345, nullptr, &v, &size), GC_ERR_INVALID_ID);
    EXPECT_EQ(test::bufferInfo(g.ds, g.buffers[0], CORVAN_BUFFER_INFO_SIZE), payloadSize(s->device));
    EXPECT_EQ(DSQueueBuffer(g.ds, g.buffers[0]), GC_ERR_SUCCESS);
    EXPECT_EQ(DSQueueBuffer(g.ds, g.buffers[0]), GC_ERR_INVALID_PARAMETER) << "queued twice";
    EXPECT_EQ(DSStartAcquisition(g.ds, 0, 0), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(DSStartAcquisition(g.ds, 1, CORVAN_ACQUIRE_UNLIMITED), GC_ERR_INVALID_PARAMETER);
    EVENT_HANDLE second = 0;
    EXPECT_EQ(GCRegisterEvent(g.ds, 0, 0, &second), GC_ERR_ACCESS_DENIED) << "one event per stream";
    EXPECT_EQ(GCRegisterEvent(g.ds, 1, 0, &second), GC_ERR_INVALID_ID);
    // A buffer handle of another stream is not this stream's.
    DS_HANDLE other = 0;
    EXPECT_EQ(DevCreateDataStream(s->device, 0, &other), GC_ERR_ACCESS_DENIED) << "stream 0 is open";
    EXPECT_EQ(DSQueueBuffer(g.ds, g.event), GC_ERR_INVALID_HANDLE);
    uint32_t channels = 0;
    ASSERT_EQ(test::readRegister(s->device, 0x0904, channels), GC_ERR_SUCCESS);
    EXPECT_EQ(DevCreateDataStream(s->device, channels, &other), GC_ERR_INVALID_ID);
}

TEST_P(StreamTest, MulticastStreamReachesTheControllerAndAMonitor) {
    auto a = openCamera();
    const uint32_t group = 0xEFFF0000u | (address_ & 0xFFFF); // 239.255.x.y
    ASSERT_EQ(test::writeRegister(a->device, 0x0D18, group), GC_ERR_SUCCESS);
    const uint32_t bytes = payloadSize(a->device);
    Grabber controller(a->device, 0, 8, bytes);
    if (controller.created == GC_ERR_ERROR) {
        GTEST_SKIP() << "the kernel refused to join " << test::dotted(group) << " on lo";
    }
    ASSERT_EQ(controller.created, GC_ERR_SUCCESS);
    uint32_t destination = 0;
    ASSERT_EQ(test::readRegister(a->device, 0x0D18, destination), GC_ERR_SUCCESS);
    EXPECT_EQ(destination, group) << "a multicast destination is left as it is";
    // Two watchers on this host, each with a producer session of its own, as two programs would be.
    auto b = openCamera();
    auto c = openCamera();
    // Room for every frame read below, so that none waits for a buffer while another grabber is read.
    Grabber monitor(b->device, 0, 8, bytes);
    Grabber second(c->device, 0, 8, bytes);
    ASSERT_EQ(monitor.created, GC_ERR_SUCCESS);
    ASSERT_EQ(second.created, GC_ERR_SUCCESS);
    controller.queueAll();
    monitor.queueAll();
    second.queueAll();
    monitor.start(CORVAN_ACQUIRE_UNLIMITED, false);
    second.start(CORVAN_ACQUIRE_UNLIMITED, false);
    controller.start();
    for (Grabber* g : {&controller, &monitor, &second}) {
        const char* who = g == &controller ? "controller" : g == &monitor ? "monitor" : "second monitor";
        uint64_t previous = 0;
        for (int i = 0; i < 5; ++i) {
            const auto f = g->next();
            ASSERT_TRUE(f) << who << " frame " << i;
            EXPECT_EQ(f->incomplete, 0u) << who;
            verifyPattern(*f, camsim::pfnc::Mono8);
            // Every frame, none skipped: the group's datagrams reach each member on the host.
            EXPECT_TRUE(i == 0 || f->blockId == previous + 1)
                << who << ": " << previous << " then " << f->blockId;
            previous = f->blockId;
            g->requeue(*f);
        }
    }
}

// Starts the grab and takes its first frame, complete, handing its buffer back.
void startWithAFirstFrame(Grabber& g) {
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    const auto first = g.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->incomplete, 0u);
    g.requeue(*first);
}

// With the camera gone, a control call times out within its tries and the stream stops at once.
void expectPromptEndsWithoutTheCamera(DEV_HANDLE device, DS_HANDLE ds) {
    const auto start = steady_clock::now();
    uint32_t value = 0;
    EXPECT_EQ(test::readRegister(device, 0x0A00, value), GC_ERR_TIMEOUT);
    EXPECT_LT(steady_clock::now() - start, milliseconds(1500));
    const auto stopStart = steady_clock::now();
    EXPECT_EQ(DSStopAcquisition(ds, 0), GC_ERR_SUCCESS);
    EXPECT_LT(steady_clock::now() - stopStart, milliseconds(500));
}

TEST_P(StreamTest, CameraThatVanishesEndsInTimeoutsNotHangs) {
    auto s = openCamera();
    Grabber g(s->device, 0, 4, payloadSize(s->device));
    ASSERT_NO_FATAL_FAILURE(startWithAFirstFrame(g));
    sim_->stop();
    // Frames in flight are delivered incomplete by the frame time-out, or not at all; nothing waits forever.
    while (const auto f = g.next(1200)) {
        g.requeue(*f);
    }
    expectPromptEndsWithoutTheCamera(s->device, g.ds);
}

// A camera in a child process, so that it can die as a real one does: at once, in the middle of a frame.
// The child runs the simulator only; the producer stays in this process.
class ChildCamera {
public:
    ChildCamera() = default;
    ChildCamera(const ChildCamera&) = delete;
    ChildCamera& operator=(const ChildCamera&) = delete;
    ~ChildCamera() { kill(); }

    // True once the camera runs at options.address; false when that address is taken (a parallel test's).
    bool start(const camsim::CameraOptions& options) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2: " << std::strerror(errno);
            return false;
        }
        const wire::UniqueFd readEnd(ends[0]);
        wire::UniqueFd writeEnd(ends[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            char verdict = 'f';
            try {
                camsim::Simulator sim({options});
                sim.start();
                verdict = 'r';
                (void)!::write(writeEnd.get(), &verdict, 1);
                for (;;) {
                    ::pause(); // until the parent kills it
                }
            } catch (const camsim::AddressInUse&) {
                verdict = 'b';
            } catch (...) {
            }
            (void)!::write(writeEnd.get(), &verdict, 1);
            ::_exit(1);
        }
        writeEnd.reset();
        char verdict = 0;
        const bool told = pid_ > 0 && ::read(readEnd.get(), &verdict, 1) == 1;
        if (told && verdict == 'r') {
            return true;
        }
        kill();
        if (verdict != 'b') {
            ADD_FAILURE() << "the camera process did not start";
        }
        return false;
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_{-1};
};

// The camera's link is so slow that sending one frame takes nearly its whole period: a kill once a
// frame has begun cuts it in half.
class KilledCameraTest : public CamsimTest {
protected:
    void SetUp() override {
        camsim::CameraOptions o = cameraOptions(640, 480, "Mono8", 4);
        o.linkSpeedMbit = 10; // 307200 bytes: about 250 ms on the wire
        for (int attempt = 0; attempt < 8 && address_ == 0; ++attempt) {
            const uint32_t address = test::uniqueTestAddress();
            o.address = test::dotted(address);
            o.mac = macFor(address);
            if (camera_.start(o)) {
                address_ = address;
            }
        }
        ASSERT_NE(address_, 0u) << "no free test address for the camera process";
    }
    ChildCamera camera_;
};

TEST_F(KilledCameraTest, FrameCutByTheKillIsDeliveredIncompleteAndNothingHangs) {
    auto s = openCamera();
    Grabber g(s->device, 0, 4, payloadSize(s->device));
    ASSERT_NO_FATAL_FAILURE(startWithAFirstFrame(g));
    // Kill once the next frame is a few packets under way.
    const uint64_t seen = test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED);
    const auto waitLimit = steady_clock::now() + seconds(2);
    while (test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED) < seen + 10 &&
           steady_clock::now() < waitLimit) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_GE(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED), seen + 10)
        << "no next frame began";
    camera_.kill();

    // The frame time-out (1 s) ends the cut frame; its missing packets are counted, not waited for.
    const auto cut = g.next(3000);
    ASSERT_TRUE(cut) << "the frame cut by the kill was never delivered";
    EXPECT_NE(cut->incomplete, 0u);
    EXPECT_LT(cut->filled, 640u * 480u);
    EXPECT_GT(test::bufferInfo(g.ds, cut->buffer, CORVAN_BUFFER_INFO_PACKETS_MISSING), 0u);
    g.requeue(*cut);
    EXPECT_FALSE(g.next(1500)) << "a frame from a dead camera";
    expectPromptEndsWithoutTheCamera(s->device, g.ds);
}

// Names of this process's threads, for the message of a failed count.
std::string threadNames() {
    std::string names;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            char comm[64] = {};
            if (FILE* f = std::fopen((std::string("/proc/self/task/") + e->d_name + "/comm").c_str(), "r")) {
                if (std::fgets(comm, sizeof comm, f))
                    names += std::string(e->d_name) + ":" + comm;
                std::fclose(f);
            }
        }
        ::closedir(d);
    }
    return names;
}

size_t countEntries(const char* dir) {
    size_t n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (::readdir(d)) {
            ++n;
        }
        ::closedir(d);
    }
    return n;
}

// Sends datagrams to the stream's port from a socket bound to `from` (any port).
class Intruder {
public:
    explicit Intruder(uint32_t from) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    ~Intruder() { ::close(fd_); }
    void send(uint16_t port, const std::vector<uint8_t>& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001);
        to.sin_port = htons(port);
        (void)::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd_;
};

TEST_P(StreamTest, ForeignAndMalformedPacketsAreDroppedAndCounted) {
    auto s = openCamera();
    Grabber g(s->device, 0, 6, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    uint32_t port = 0;
    ASSERT_EQ(test::readRegister(s->device, 0x0D00, port), GC_ERR_SUCCESS);
    g.queueAll();
    g.start();
    const auto first = g.next();
    ASSERT_TRUE(first);
    g.requeue(*first);
    const Intruder stranger(test::uniqueTestAddress()); // another sender altogether
    const Intruder sameHost(address_);                  // the camera's address, not its GVSP output
    // For each of the next blocks the camera will send: a bodiless leader, a 3-byte packet 1, a packet
    // of an unknown format, something shorter than a header and an extended id without its ids.
    size_t sent = 0;
    for (uint64_t block = first->blockId + 1; block < first->blockId + 40; ++block) {
        const auto hi = static_cast<uint8_t>(block >> 8);
        const auto lo = static_cast<uint8_t>(block);
        const std::vector<std::vector<uint8_t>> packets{{0, 0, hi, lo, 0x01, 0, 0, 0},
                                                        {0, 0, hi, lo, 0x03, 0, 0, 1, 0xFF, 0xFF, 0xFF},
                                                        {0, 0, hi, lo, 0x07, 0, 0, 1},
                                                        {1, 2, 3},
                                                        {0, 0, hi, lo, 0x83, 0, 0, 1, 0, 0}};
        for (const auto& p : packets) {
            stranger.send(static_cast<uint16_t>(port), p);
            sameHost.send(static_cast<uint16_t>(port), p);
            sent += 2;
        }
    }
    for (int i = 0; i < 10; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->incomplete, 0u);
        verifyPattern(*f, camsim::pfnc::Mono8);
        g.requeue(*f);
    }
    expectPath(g.ds);
    if (GetParam() == Path::Ring) {
        // The ring's kernel filter passes the camera's address only, so the other sender's datagrams never
        // reach the producer; the camera address's are dropped by the producer until the filter has
        // learnt the camera's source port as well, and by the kernel after.
        EXPECT_LE(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_DROPPED), sent / 2);
    } else {
        EXPECT_GE(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKETS_DROPPED), sent / 2)
            << "every foreign datagram, and the camera address's malformed ones, at least";
    }
}

TEST_F(CamsimTest, ClosingWhileAnotherThreadUsesTheHandlesIsSafe) {
    auto s = openCamera();
    std::vector<uint8_t> memory(payloadSize(s->device));
    for (int round = 0; round < 10; ++round) {
        DS_HANDLE ds = 0;
        ASSERT_EQ(DevCreateDataStream(s->device, 0, &ds), GC_ERR_SUCCESS);
        BUFFER_HANDLE b = 0;
        ASSERT_EQ(DSAnnounceBuffer(ds, memory.data(), static_cast<uint32_t>(memory.size()), nullptr, &b),
                  GC_ERR_SUCCESS);
        std::atomic<bool> closed{false};
        std::thread user([&] {
            // Until it sees the stream gone, this thread keeps calling on it; every result must be one of
            // these. A stream that stays usable after its close ends the loop with a failure, not a hang.
            std::optional<steady_clock::time_point> giveUp;
            while (true) {
                if (closed && !giveUp) {
                    giveUp = steady_clock::now() + seconds(5);
                }
                if (giveUp && steady_clock::now() > *giveUp) {
                    ADD_FAILURE() << "the stream still takes calls 5 s after DSClose returned";
                    break;
                }
                const GC_ERROR results[] = {DSQueueBuffer(ds, b),
                                            DSStartAcquisition(ds, 0, CORVAN_ACQUIRE_UNLIMITED),
                                            DSStopAcquisition(ds, 0)};
                for (const GC_ERROR e : results) {
                    EXPECT_TRUE(e == GC_ERR_SUCCESS || e == GC_ERR_INVALID_HANDLE ||
                                e == GC_ERR_INVALID_PARAMETER || e == GC_ERR_ACCESS_DENIED)
                        << GCErrorName(e);
                }
                if (closed && results[1] == GC_ERR_INVALID_HANDLE) {
                    break;
                }
            }
        });
        std::this_thread::sleep_for(milliseconds(5 + round));
        EXPECT_EQ(DSClose(ds), GC_ERR_SUCCESS);
        closed = true;
        user.join();
    }
    // Opening a stream while the device closes on another thread leaves no stream behind.
    const DEV_HANDLE device = s->device;
    std::thread creator([device] {
        DS_HANDLE ds = 0;
        const GC_ERROR e = DevCreateDataStream(device, 0, &ds);
        EXPECT_TRUE(e == GC_ERR_SUCCESS || e == GC_ERR_INVALID_HANDLE) << GCErrorName(e);
    });
    EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
    creator.join();
    s->device = 0;
    for (int i = 0; i < 100 && threadNames().find("corvan-rx") != std::string::npos; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(threadNames().find("corvan-rx"), std::string::npos) << threadNames();
}

TEST_F(CamsimTest, OneStreamChannelOpensOnceEvenWhenTwoThreadsAskAtOnce) {
    auto s = openCamera();
    for (int round = 0; round < 5; ++round) {
        std::array<DS_HANDLE, 2> streams{};
        std::array<GC_ERROR, 2> results{};
        std::atomic<int> ready{0};
        std::vector<std::thread> callers;
        for (size_t i = 0; i < streams.size(); ++i) {
            callers.emplace_back([&, i] {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                results[i] = DevCreateDataStream(s->device, 0, &streams[i]);
            });
        }
        for (auto& t : callers) {
            t.join();
        }
        EXPECT_EQ(std::count(results.begin(), results.end(), GC_ERR_SUCCESS), 1)
            << "round " << round << ": " << GCErrorName(results[0]) << ", " << GCErrorName(results[1]);
        EXPECT_EQ(std::count(results.begin(), results.end(), GC_ERR_ACCESS_DENIED), 1) << "round " << round;
        for (size_t i = 0; i < streams.size(); ++i) {
            if (results[i] == GC_ERR_SUCCESS) {
                EXPECT_EQ(DSClose(streams[i]), GC_ERR_SUCCESS);
            }
        }
    }
}

// Handles to close, in order; whatever is not named is closed by the producer's TLClose at the end.
struct CloseOrder {
    const char* name;
    std::vector<char> order; // 'E' event, 'S' stream, 'D' device, 'I' interface, 'T' producer
};

class ClosingInAnyOrder : public CamsimTest, public testing::WithParamInterface<CloseOrder> {
protected:
    void closeInOrder(bool measure);
};

// A grab shorter than a second still reports its rates, and the two agree with each other: the
// bandwidth is the frame rate times the payload.
TEST_P(StreamTest, AShortGrabReportsItsFrameRateAndBandwidth) {
    auto s = openCamera();
    const uint32_t bytes = payloadSize(s->device);
    Grabber g(s->device, 0, 4, bytes);
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    g.queueAll();
    const auto start = steady_clock::now();
    g.start();
    for (int i = 0; i < 6; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f) << "frame " << i;
        g.requeue(*f);
    }
    g.stop();
    if (steady_clock::now() - start >= milliseconds(900)) {
        GTEST_SKIP() << "the camera was too slow here for the grab to stay under a second";
    }
    const uint64_t fps = test::streamInfo(g.ds, CORVAN_STREAM_INFO_FRAME_RATE);
    const uint64_t mbps = test::streamInfo(g.ds, CORVAN_STREAM_INFO_BANDWIDTH_MBPS);
    ASSERT_GT(fps, 0u) << "a grab of 6 frames has a rate";
    EXPECT_LE(fps, 2u * 200u) << "the camera sends 200 frames per second";
    const double expected = static_cast<double>(fps) * bytes * 8 / 1e6;
    EXPECT_NEAR(static_cast<double>(mbps), expected, expected * 0.2 + 1);
}

// Drops CAP_NET_RAW from the calling thread's effective set (capabilities are per thread): what a
// process started without the capability sees. False when the kernel refuses.
bool dropNetRawForThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) {
        return false;
    }
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

// Without CAP_NET_RAW, Auto streams through the socket and Ring is refused with a clear code; the
// producer's StreamRingPermitted says so beforehand.
TEST_F(CamsimTest, WithoutCapNetRawAutoFallsBackToTheSocketAndRingIsRefused) {
    std::thread unprivileged([&] {
        ASSERT_TRUE(dropNetRawForThisThread());
        auto s = openCamera();
        uint32_t permitted = 1;
        ASSERT_EQ(test::readRegister(s->tl, kRingPermittedRegister, permitted), GC_ERR_SUCCESS);
        EXPECT_EQ(permitted, 0u);
        {
            Grabber g(s->device, 0, 4, payloadSize(s->device));
            ASSERT_EQ(g.created, GC_ERR_SUCCESS);
            g.queueAll();
            g.start();
            for (int i = 0; i < 3; ++i) {
                const auto f = g.next();
                ASSERT_TRUE(f) << "frame " << i;
                EXPECT_EQ(f->incomplete, 0u);
                verifyPattern(*f, camsim::pfnc::Mono8);
                g.requeue(*f);
            }
            EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_RECEIVE_PATH),
                      static_cast<uint64_t>(Path::Socket));
        }
        ASSERT_EQ(test::writeRegister(s->tl, kReceivePathRegister, static_cast<uint32_t>(Path::Ring)),
                  GC_ERR_SUCCESS);
        Grabber g(s->device, 0, 1, payloadSize(s->device));
        ASSERT_EQ(g.created, GC_ERR_SUCCESS);
        EXPECT_EQ(DSStartAcquisition(g.ds, 0, CORVAN_ACQUIRE_UNLIMITED), GC_ERR_ACCESS_DENIED);
        uint64_t grabbing = 1;
        uint32_t size = sizeof grabbing;
        EXPECT_EQ(DSGetStreamInfo(g.ds, CORVAN_STREAM_INFO_IS_GRABBING, nullptr, &grabbing, &size),
                  GC_ERR_SUCCESS);
        EXPECT_EQ(grabbing, 0u) << "a refused start leaves the stream stopped";
    });
    unprivileged.join();
}

INSTANTIATE_TEST_SUITE_P(Paths, StreamTest, kBothPaths, pathName);

TEST_P(ClosingInAnyOrder, FreesEveryThreadAndSocket) {
    // A first round lets the camera make whatever it makes lazily; the second is the one measured.
    for (int round = 0; round < 2; ++round) {
        closeInOrder(round == 1);
    }
}

void ClosingInAnyOrder::closeInOrder(bool measure) {
    const size_t threads = countEntries("/proc/self/task");
    const size_t fds = countEntries("/proc/self/fd");
    const int efd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        ProducerSession s(test::dotted(address_));
        const std::string name = s.findByMac(macFor(address_));
        ASSERT_EQ(s.open(name), GC_ERR_SUCCESS);
        DS_HANDLE ds = 0;
        ASSERT_EQ(DevCreateDataStream(s.device, 0, &ds), GC_ERR_SUCCESS);
        std::vector<uint8_t> memory(payloadSize(s.device));
        BUFFER_HANDLE b = 0;
        ASSERT_EQ(DSAnnounceBuffer(ds, memory.data(), static_cast<uint32_t>(memory.size()), nullptr, &b),
                  GC_ERR_SUCCESS);
        ASSERT_EQ(DSQueueBuffer(ds, b), GC_ERR_SUCCESS);
        EVENT_HANDLE event = 0;
        ASSERT_EQ(GCRegisterEvent(ds, 0, efd, &event), GC_ERR_SUCCESS);
        ASSERT_EQ(DSStartAcquisition(ds, 0, CORVAN_ACQUIRE_UNLIMITED), GC_ERR_SUCCESS);
        ASSERT_EQ(test::writeRegister(s.device, Features::kAcquisitionStart, 1), GC_ERR_SUCCESS);
        std::this_thread::sleep_for(milliseconds(50));
        EXPECT_NE(threadNames().find("corvan-rx"), std::string::npos);
        EXPECT_NE(threadNames().find("corvan-beat"), std::string::npos);
        for (const char what : GetParam().order) {
            switch (what) {
            case 'E':
                EXPECT_EQ(GCUnregisterEvent(event, 0), GC_ERR_SUCCESS);
                break;
            case 'S':
                EXPECT_EQ(DSClose(ds), GC_ERR_SUCCESS);
                break;
            case 'D':
                EXPECT_EQ(DevClose(s.device), GC_ERR_SUCCESS);
                break;
            case 'I':
                EXPECT_EQ(TLCloseInterface(s.iface), GC_ERR_SUCCESS);
                break;
            case 'T':
                EXPECT_EQ(TLClose(s.tl), GC_ERR_SUCCESS);
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(TLClose(s.tl), GetParam().order.back() == 'T' ? GC_ERR_INVALID_HANDLE : GC_ERR_SUCCESS);
        // Everything below the producer is gone with it.
        EXPECT_EQ(DSQueueBuffer(ds, b), GC_ERR_INVALID_HANDLE);
        EXPECT_EQ(GCUnregisterEvent(event, 0), GC_ERR_INVALID_HANDLE);
        EXPECT_EQ(DevClose(s.device), GC_ERR_INVALID_HANDLE);
        EXPECT_EQ(TLCloseInterface(s.iface), GC_ERR_INVALID_HANDLE);
        s.tl = s.iface = s.device = 0;
    }
    ::close(efd);
    // A joined thread's /proc entry can outlive pthread_join by a moment while the kernel reaps it.
    for (int i = 0; i < 100 && threadNames().find("corvan-") != std::string::npos; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(threadNames().find("corvan-"), std::string::npos) << threadNames();
    if (measure) {
        EXPECT_EQ(countEntries("/proc/self/task"), threads) << threadNames();
        EXPECT_EQ(countEntries("/proc/self/fd"), fds);
    }
    EXPECT_EQ(sim_->readRegister(0, 0x0A00), 0u) << "control given back";
}

INSTANTIATE_TEST_SUITE_P(Orders, ClosingInAnyOrder,
                         testing::Values(CloseOrder{"producer_only", {'T'}},
                                         CloseOrder{"device_then_producer", {'D', 'T'}},
                                         CloseOrder{"interface_first", {'I', 'E', 'S', 'T'}},
                                         CloseOrder{"bottom_up", {'E', 'S', 'D', 'I', 'T'}},
                                         CloseOrder{"stream_with_event_registered", {'S', 'T'}}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(CamsimTest, EveryStatsIdsEntryIsAStreamInformationId) {
    auto s = openCamera();
    char url[256];
    uint32_t size = sizeof url;
    ASSERT_EQ(GCGetURL(s->tl, url, &size, CORVAN_URL_DESCRIPTION), GC_ERR_SUCCESS);
    unsigned address = 0;
    unsigned length = 0;
    ASSERT_EQ(std::sscanf(url, "local:corvan.xml;%x;%x", &address, &length), 2);
    std::string xml((length + 3) & ~3u, '\0');
    uint32_t n = static_cast<uint32_t>(xml.size());
    ASSERT_EQ(GCReadData(s->tl, address, xml.data(), &n), GC_ERR_SUCCESS);
    const size_t begin = xml.find("<Enumeration Name=\"StatsIds\">");
    const size_t end = xml.find("</Enumeration>", begin);
    ASSERT_NE(begin, std::string::npos);
    Grabber g(s->device, 0, 1, payloadSize(s->device));
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    size_t entries = 0;
    for (size_t at = xml.find("<Value>", begin); at < end; at = xml.find("<Value>", at + 1)) {
        const int32_t id = std::atoi(xml.c_str() + at + 7);
        uint64_t value = 0;
        uint32_t valueSize = sizeof value;
        EXPECT_EQ(DSGetStreamInfo(g.ds, id, nullptr, &value, &valueSize), GC_ERR_SUCCESS)
            << "StatsIds value " << id;
        ++entries;
    }
    EXPECT_GE(entries, 9u);
    uint64_t value = 0;
    uint32_t valueSize = sizeof value;
    EXPECT_EQ(DSGetStreamInfo(g.ds, CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY, nullptr, &value, &valueSize),
              GC_ERR_SUCCESS)
        << "info 3, the application's LostBuffersQueueFull";
}

class TwoStreams : public StreamTest {
protected:
    void SetUp() override {
        usePath(GetParam());
        if (IsSkipped()) {
            return;
        }
        camsim::CameraOptions o = cameraOptions(320, 240, "Mono8", 200);
        o.streams = 2;
        startCamera(o);
    }
};

TEST_P(TwoStreams, AcquisitionThreadsAndTheUserInterfaceThreadCallAtOnce) {
    auto s = openCamera();
    const uint32_t bytes = payloadSize(s->device);
    Grabber first(s->device, 0, 4, bytes);
    Grabber second(s->device, 1, 4, bytes);
    ASSERT_EQ(first.created, GC_ERR_SUCCESS);
    ASSERT_EQ(second.created, GC_ERR_SUCCESS);
    std::atomic<bool> done{false};
    std::thread ui([&] {
        while (!done) {
            uint32_t value = 0;
            EXPECT_EQ(test::readRegister(s->device, 0x0A00, value), GC_ERR_SUCCESS);
            (void)test::streamInfo(first.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED);
        }
    });
    const auto grab = [&](Grabber& g) {
        for (int i = 0; i < 10; ++i) {
            const auto f = g.next();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->incomplete, 0u);
            verifyPattern(*f, camsim::pfnc::Mono8);
            g.requeue(*f);
        }
    };
    first.queueAll();
    second.queueAll();
    first.start();
    second.start(CORVAN_ACQUIRE_UNLIMITED, false); // the camera's AcquisitionStart runs every channel
    std::thread a([&] { grab(first); });
    std::thread b([&] { grab(second); });
    a.join();
    b.join();
    done = true;
    ui.join();
}

// A program that exits with its device open and streaming, never calling TLClose, ends cleanly.
void openEverythingAndExit() {
    std::string address;
    std::string mac;
    const auto sim = test::withFreeTestAddress([&](uint32_t a) {
        camsim::CameraOptions o = cameraOptions(160, 120, "Mono8", 200);
        address = o.address = test::dotted(a);
        mac = o.mac = macFor(a);
        auto started = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
        started->start();
        return started;
    });
    // Constructed before the producer's first call, so destroyed after the producer's own exit cleanup:
    // the buffer must outlive the stream it is announced to.
    static std::vector<uint8_t> memory(160 * 120);
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    ::setenv("CORVAN_DISCOVERY_ADDRESSES", address.c_str(), 1);
    TL_HANDLE tl = 0;
    IF_HANDLE iface = 0;
    DEV_HANDLE device = 0;
    DS_HANDLE ds = 0;
    char name[128];
    uint32_t size = sizeof name;
    if (TLOpen(&tl) != 0 || TLGetInterfaceName(tl, 0, name, &size) != 0 ||
        TLOpenInterface(tl, name, &iface) != 0 ||
        TLOpenDevice(iface, mac.c_str(), CORVAN_ACCESS_CONTROL, &device) != 0 ||
        DevCreateDataStream(device, 0, &ds) != 0) {
        std::_Exit(3);
    }
    BUFFER_HANDLE b = 0;
    (void)DSAnnounceBuffer(ds, memory.data(), static_cast<uint32_t>(memory.size()), nullptr, &b);
    (void)DSQueueBuffer(ds, b);
    (void)DSStartAcquisition(ds, 0, CORVAN_ACQUIRE_UNLIMITED);
    (void)test::writeRegister(device, Features::kAcquisitionStart, 1);
    std::this_thread::sleep_for(milliseconds(100));
    std::exit(0); // static destruction with every producer object still open
}

INSTANTIATE_TEST_SUITE_P(Paths, TwoStreams, kBothPaths, pathName);

TEST(ProcessExit, ExitingWithoutClosingEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openEverythingAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace corvan
