// A camera stream over a scripted producer, recording message boxes and a recording window, for the
// tests of stream setup and acquisition.
#pragma once

#include "camera/stream/camera_stream.h"
#include "device/node_maps.h"
#include "support/fake_producer.h"
#include "support/recording_message_boxes.h"
#include "support/recording_stream_host.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace varda::testing {

// Register addresses of tests/data/stream_device.xml and stream_grabber.xml.
struct StreamRegisters {
    static constexpr std::uint64_t kWidth = 0x100;
    static constexpr std::uint64_t kHeight = 0x104;
    static constexpr std::uint64_t kPixelFormat = 0x108;
    static constexpr std::uint64_t kAcquisitionMode = 0x10C; // 0 Continuous, 1 SingleFrame, 2 MultiFrame
    static constexpr std::uint64_t kAcquisitionFrameCount = 0x110;
    static constexpr std::uint64_t kAcquisitionStart = 0x114;
    static constexpr std::uint64_t kAcquisitionStop = 0x118;
    static constexpr std::uint64_t kParamsLocked = 0x11C;
    static constexpr std::uint64_t kHeartbeatMode = 0x120; // 0 Off, 1 Enabled
    static constexpr std::uint64_t kDestination = 0x124;
    static constexpr std::uint64_t kPrivilege = 0x0A00;
    // In the producer's register space.
    static constexpr std::uint64_t kStatsIds = 0x100;
    static constexpr std::uint64_t kHeartBeatMgmt = 0x104; // 0 Disabled, 1 Enabled
};

// A Mono8 device of 64 x 48 under control access, heartbeat enabled on both sides.
class StreamTest : public ::testing::Test {
public:
    // Scripting the device, also from the arrange step of a table of cases.
    FakeDevice& camera() { return producer.interfaces[0].devices[0]; }
    std::uint32_t deviceRegister(std::uint64_t address) const;
    void setDeviceRegister(std::uint64_t address, std::uint32_t value);
    // Serves another description of tests/data instead of stream_device.xml.
    void serveDeviceDescription(const std::string& file);

protected:
    void SetUp() override;

    // Loads the node maps (asserting that they load) and makes the stream.
    CameraStream& makeStream();
    // makeStream, then SetupStream, which must succeed.
    CameraStream& prepare();

    // Whether done() holds within the time-out, checked every millisecond.
    static bool eventually(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Waits for the thread to run the acquisition, then delivers one frame.
    bool deliver(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bytes);
    bool deliver(std::uint32_t width, std::uint32_t height) {
        return deliver(width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 0x80));
    }
    // The boxes' texts, in order.
    std::vector<std::string> boxTexts() const;

    FakeProducer producer;
    RecordingMessageBoxes boxes;
    RecordingStreamHost host;
    GcHandle producerHandle = 0;
    GcHandle device = 0;
    std::unique_ptr<NodeMaps> maps;
    std::unique_ptr<CameraStream> stream;
};

// The text of one file of tests/data; empty when it cannot be read.
std::string testDataFile(const std::string& name);

} // namespace varda::testing
