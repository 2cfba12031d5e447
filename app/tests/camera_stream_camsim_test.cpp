// The camera stream against simulated cameras over loopback through the real producer: setup, play and
// stop, the frame limits, a camera held by another application, and a camera that vanishes mid-stream.
#include "camera/stream/camera_stream.h"
#include "device/node_maps.h"
#include "device/require_feature.h"
#include "support/camsim_device.h"
#include "support/gvcp_capture.h"
#include "support/holding_helper.h"
#include "support/recording_message_boxes.h"
#include "support/recording_stream_host.h"

#include <algorithm>
#include <camsim/simulator.h>
#include <client/corvan_producer.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <thread>
#include <wire/gvcp_header.h>

namespace varda::testing {
namespace {

using namespace std::chrono_literals;

// Cameras of these tests live in 127.12.<block>.1; each test has its own block, since the tests run in
// parallel, each in its own process.
camsim::CameraOptions camera(int block, const std::string& pixelFormat = "Mono8") {
    camsim::CameraOptions options = camsimCamera(12, block, "Stream Camera");
    options.width = 640;
    options.height = 480;
    options.pixelFormat = pixelFormat;
    options.fps = 50;
    return options;
}

// Polls done every 5 ms on the calling thread, so done must be able to read its values while the
// stream's own thread runs. The condition is asked before the clock: one that already holds
// returns at once, and one that comes true during the last sleep still counts. Only a failed check
// past the deadline gives false.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A test calls start(), leaves if that skipped, then calls open(). The two are apart so that a
// test can let another application take the camera, or begin a capture, before this program opens
// the device. No stream is prepared yet after open(): SetupStream() is left to the test.
class CamsimStreamTest : public ::testing::Test {
protected:
    // Takes down in the reverse order of open(): the stream was built on the node maps and the
    // device handle, and the maps on the handle, so the device is closed last. After a skipped
    // start both pointers are null, which reset() allows, and both handles are still 0 when
    // closeCamsimDevice() gets them.
    void TearDown() override {
        stream_.reset();
        maps_.reset();
        closeCamsimDevice(producer_, producerHandle_, device_);
    }

    // Starts the simulated camera and opens it through the producer (control access where it is free).
    void start(const camsim::CameraOptions& options) {
        options_ = options;
        if (const std::string failure = startCamsim(simulator_, options); !failure.empty())
            VARDA_CAMSIM_CANNOT_START(failure);
    }

    void open() {
        openCamsimDevice(producer_, options_, producerHandle_, device_);
        // A fatal assertion inside a helper ends only that helper. Without this check the node
        // maps would be built on a device that was never opened.
        if (HasFatalFailure())
            return;
        maps_ = std::make_unique<NodeMaps>(producer_, producerHandle_, device_);
        std::string failure;
        ASSERT_TRUE(maps_->LoadNodeMaps([&failure](const std::string& text) { failure = text; })) << failure;
        stream_ = std::make_unique<CameraStream>(producer_, boxes_, nullptr, producerHandle_, device_, 0,
                                                 *maps_, host_);
    }

    // Writes the camera's features through the node map, so it needs open() first and has to come
    // before SetupStream(), after which the limit test reads frameLimit(). The count is written
    // for both modes: 1 for SingleFrame, 3 for MultiFrame.
    void setAcquisitionMode(const char* mode, std::int64_t frames) {
        GenApi::CEnumerationPtr acquisitionMode = RequireFeature(maps_->deviceMap(), "AcquisitionMode");
        acquisitionMode->FromString(mode);
        GenApi::CIntegerPtr frameCount = RequireFeature(maps_->deviceMap(), "AcquisitionFrameCount");
        frameCount->SetValue(frames);
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& box : boxes_.boxes)
            texts.push_back(box.text.toStdString());
        return texts;
    }

    // Counts under the host's lock because the stream may record a draw from its own thread at the
    // same moment. Direct reads of host_.draws are left until after StopThread().
    std::size_t draws() {
        const auto guard = host_.lock();
        return host_.draws.size();
    }

    camsim::CameraOptions options_;
    std::optional<camsim::Simulator> simulator_;
    client::CorvanProducer producer_;
    GcHandle producerHandle_ = 0;
    GcHandle device_ = 0;
    RecordingMessageBoxes boxes_;
    RecordingStreamHost host_;
    // The maps and the stream are declared last, so they are destroyed before the producer, the
    // boxes and the host they refer to.
    std::unique_ptr<NodeMaps> maps_;
    std::unique_ptr<CameraStream> stream_;
};

TEST_F(CamsimStreamTest, SetsUpTheStreamOfTheCamera) {
    start(camera(1));
    if (IsSkipped())
        return;
    open();
    ASSERT_TRUE(stream_->SetupStream()) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(boxes_.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_FALSE(stream_->monitorOnly());
    EXPECT_EQ(stream_->imageWidth(), 640u);
    EXPECT_EQ(stream_->imageHeight(), 480u);
    // Bits 16 to 23 of the code hold the bits per pixel, here 0x08. That agrees with the payload
    // below: 640 x 480 pixels of one byte are 307200 bytes.
    EXPECT_EQ(stream_->pixelFormat(), 0x01080001u);
    EXPECT_EQ(stream_->pixelFormatName(), "Mono8");
    EXPECT_EQ(stream_->payloadSize(), 307200u);
    EXPECT_EQ(stream_->frameBufferCount(), 170u);
    std::uint64_t announced = 0;
    std::uint32_t size = sizeof announced;
    ASSERT_EQ(producer_.DSGetStreamInfo(stream_->dataStream(), 1, &announced, size), 0);
    EXPECT_EQ(announced, 170u);
    EXPECT_TRUE(stream_->ReleaseStream());
}

TEST_F(CamsimStreamTest, PlaysBayerVideoAndStops) {
    start(camera(2, "BayerRG8"));
    if (IsSkipped())
        return;
    open();
    ASSERT_TRUE(stream_->SetupStream()) << ::testing::PrintToString(boxTexts());
    ASSERT_TRUE(stream_->StartPlaying());
    // Twenty frames take about 400 ms at 50 per second, long enough for the limit on draws to
    // leave some frames undrawn, which the comparison of draws with frames below needs.
    ASSERT_TRUE(eventually([&] { return stream_->frameCount() >= 20; }));
    EXPECT_TRUE(stream_->StopThread());
    EXPECT_FALSE(stream_->playing());
    EXPECT_TRUE(host_.errors.empty()) << ::testing::PrintToString(host_.errors);
    EXPECT_EQ(host_.stopCommands, 1);
    // 50 frames per second drawn at most 30 times a second.
    EXPECT_GT(draws(), 0u);
    EXPECT_LT(draws(), stream_->frameCount());
    EXPECT_NEAR(stream_->frameRate(), 50.0, 10.0);
    ASSERT_FALSE(host_.draws.empty());
    // A BayerRG8 frame arrives with one byte per pixel; three per pixel here show that the host
    // was given the converted colour picture.
    EXPECT_EQ(host_.draws[0].bytesPerPixel, 3u);
    EXPECT_EQ(simulator_->readRegister(0, camsim::Simulator::FeatureAddresses::kTLParamsLocked), 0u);
}

struct CamsimLimitCase {
    const char* name;
    const char* mode;
    std::uint32_t frames;
};

class CamsimFrameLimitTest : public CamsimStreamTest,
                             public ::testing::WithParamInterface<CamsimLimitCase> {};

TEST_P(CamsimFrameLimitTest, EndsByItselfAfterTheFrames) {
    // Each case gets a camera of its own, since cases run in parallel: one frame gives block 4,
    // three give block 6. A new case of 7, 8 or 9 frames would land on block 10, 11 or 12, which
    // other tests here use.
    start(camera(3 + static_cast<int>(GetParam().frames)));
    if (IsSkipped())
        return;
    open();
    setAcquisitionMode(GetParam().mode, GetParam().frames);
    ASSERT_TRUE(stream_->SetupStream()) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(stream_->frameLimit(), GetParam().frames);
    ASSERT_TRUE(stream_->StartPlaying());
    ASSERT_TRUE(eventually([&] { return !stream_->playing(); }));
    EXPECT_EQ(stream_->frameCount(), GetParam().frames);
    EXPECT_EQ(host_.stopCommands, 1);
    EXPECT_TRUE(host_.errors.empty()) << ::testing::PrintToString(host_.errors);
    EXPECT_TRUE(stream_->StopThread());
    // The stream stays prepared: it plays again.
    ASSERT_TRUE(stream_->StartPlaying());
    ASSERT_TRUE(eventually([&] { return !stream_->playing(); }));
    // The second run counts from zero again: MultiFrame ends at 3, not at 6.
    EXPECT_EQ(stream_->frameCount(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Modes, CamsimFrameLimitTest,
                         ::testing::Values(CamsimLimitCase{"SingleFrame", "SingleFrame", 1},
                                           CamsimLimitCase{"MultiFrame", "MultiFrame", 3}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CamsimStreamTest, CameraHeldByAnotherApplicationIsOnlyMonitored) {
    const auto options = camera(10);
    start(options);
    if (IsSkipped())
        return;
    HoldingHelper other;
    // Control has to be taken before open(), so that the producer finds it gone and opens the
    // camera without it.
    ASSERT_TRUE(other.hold(options.address)) << "the helper could not take control of " << options.address;
    open();
    // Without control the stream cannot be pointed at this host; a unicast stream is the holder's.
    EXPECT_FALSE(stream_->SetupStream());
    EXPECT_TRUE(stream_->monitorOnly());
    const std::string unwatchable = "This camera is controlled by another application that does not stream "
                                    "to a multicast group: its video cannot be watched from here.";
    EXPECT_EQ(boxTexts(), std::vector<std::string>{unwatchable});
    EXPECT_FALSE(stream_->hasDataStream());
    // Play says the same, not that the packets are too large for the network.
    EXPECT_FALSE(stream_->StartPlaying());
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[1].text.toStdString(), unwatchable);
    EXPECT_EQ(boxes_.boxes[1].caption, "Can not start playing");
}

// Another application controls the camera and has it stream to a multicast group: this window watches
// the video without writing to the camera, and so does a second watcher at the same time.
TEST_F(CamsimStreamTest, CameraStreamingToAGroupIsWatchedWithoutWritingToIt) {
    const auto options = camera(12);
    start(options);
    if (IsSkipped())
        return;
    // The capture runs before the helper takes control, because the wire check below knows the
    // holder by the first write it sees.
    GvcpCapture capture(options.address);
    HoldingHelper other;
    ASSERT_TRUE(other.hold(options.address, "239.255.12.12:20212"))
        << "the helper could not stream " << options.address << " to its group";
    open();
    ASSERT_TRUE(stream_->SetupStream()) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(stream_->monitorOnly());

    // A second watcher with a producer of its own, as another engineer's program would be.
    client::CorvanProducer secondProducer;
    GcHandle secondSystem = 0;
    GcHandle secondDevice = 0;
    openCamsimDevice(secondProducer, options_, secondSystem, secondDevice);
    ASSERT_FALSE(HasFatalFailure());
    NodeMaps secondMaps(secondProducer, secondSystem, secondDevice);
    std::string failure;
    ASSERT_TRUE(secondMaps.LoadNodeMaps([&failure](const std::string& text) { failure = text; })) << failure;
    RecordingMessageBoxes secondBoxes;
    RecordingStreamHost secondHost;
    // Held by pointer so that it can be destroyed before closeCamsimDevice() closes the device
    // under it, the order TearDown() keeps for the first watcher.
    auto second = std::make_unique<CameraStream>(secondProducer, secondBoxes, nullptr, secondSystem,
                                                 secondDevice, 0, secondMaps, secondHost);
    ASSERT_TRUE(second->SetupStream());

    ASSERT_TRUE(stream_->StartPlaying());
    ASSERT_TRUE(second->StartPlaying());
    EXPECT_TRUE(eventually([&] { return stream_->frameCount() >= 20 && second->frameCount() >= 20; }, 30s))
        << stream_->frameCount() << " and " << second->frameCount() << " frames";
    EXPECT_TRUE(stream_->StopThread());
    EXPECT_TRUE(second->StopThread());
    EXPECT_TRUE(boxes_.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(secondBoxes.boxes.empty());
    second.reset();
    closeCamsimDevice(secondProducer, secondSystem, secondDevice);

    if (!capture.unavailable().empty())
        GTEST_SKIP() << "frames arrived; the wire check needs a capture: " << capture.unavailable();
    // The holder took control first: its privilege write is the first write on the wire. Every other
    // sender only reads.
    const std::vector<CapturedCommand> commands = capture.commands();
    const auto writes = [](const CapturedCommand& c) {
        return c.command == wire::gvcp::command::WriteReg || c.command == wire::gvcp::command::WriteMem;
    };
    const auto firstWrite = std::find_if(commands.begin(), commands.end(), writes);
    ASSERT_NE(firstWrite, commands.end()) << "the capture saw no write of the holder";
    const std::uint16_t holder = firstWrite->sourcePort;
    std::set<std::uint16_t> watchers;
    for (const CapturedCommand& c : commands) {
        // Senders are told apart by source port. Discovery commands are passed over: they are no
        // register access, and their port would otherwise be counted among the watchers.
        if (c.sourcePort == holder || c.command == wire::gvcp::command::Discovery)
            continue;
        watchers.insert(c.sourcePort);
        EXPECT_FALSE(writes(c)) << "a watcher (port " << c.sourcePort << ") wrote to the camera at 0x"
                                << std::hex << c.address;
    }
    // Without this the loop above would also pass on a capture that saw no watcher at all.
    EXPECT_GE(watchers.size(), 2u) << "both watchers read the camera over the wire";
}

TEST_F(CamsimStreamTest, CameraThatVanishesPostsTheTimeOut) {
    start(camera(11));
    if (IsSkipped())
        return;
    open();
    stream_->setTimeoutOn(true);
    stream_->setImageTimeoutMs(1000);
    ASSERT_TRUE(stream_->SetupStream()) << ::testing::PrintToString(boxTexts());
    ASSERT_TRUE(stream_->StartPlaying());
    // A few frames first, so that the time-out tested is that of a running stream losing its
    // camera, not of one that never started. After 1000 ms without an image the stream ends by
    // itself; StopThread() is called only once playing() is false.
    ASSERT_TRUE(eventually([&] { return stream_->frameCount() >= 5; }));
    simulator_->stop();
    ASSERT_TRUE(eventually([&] { return !stream_->playing(); }, 30s));
    EXPECT_EQ(host_.errors, std::vector<std::string>{"Time out waiting for image"});
    EXPECT_EQ(host_.stopCommands, 1);
    // The window stays usable: the ended thread is collected, the stream released.
    EXPECT_TRUE(stream_->StopThread());
    EXPECT_TRUE(stream_->ReleaseStream()) << ::testing::PrintToString(boxTexts());
}

} // namespace
} // namespace varda::testing
