// A camera stream over a scripted producer, recording message boxes and a recording window, for the
// tests of stream setup and acquisition.
#include "support/stream_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace varda::testing {

namespace {

constexpr std::uint64_t kXmlAddress = 0x10000;
constexpr std::uint32_t kMono8 = 0x01080001;

std::string localUrl(const std::string& text) {
    char url[64];
    std::snprintf(url, sizeof url, "local:d.xml;%llx;%zx", static_cast<unsigned long long>(kXmlAddress),
                  text.size());
    return url;
}

void serve(FakeRegisterSpace& space, std::string& url, const std::string& xml) {
    url = localUrl(xml);
    space.setText(kXmlAddress, xml, (xml.size() + 3) / 4 * 4);
}

} // namespace

std::string testDataFile(const std::string& name) {
    std::ifstream file(std::string(VARDA_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void StreamTest::SetUp() {
    const std::string deviceXml = testDataFile("stream_device.xml");
    const std::string grabberXml = testDataFile("stream_grabber.xml");
    ASSERT_FALSE(deviceXml.empty() || grabberXml.empty()) << "test data not found in " << VARDA_TEST_DATA;
    producer.interfaces = {FakeInterface{"GigE Vision\\lo", {FakeDevice{"Dev::Cam::MAC001122334455"}}}};
    serve(camera().registers, camera().url, deviceXml);
    serve(producer.registers, producer.url, grabberXml);
    using R = StreamRegisters;
    for (const auto& [address, value] : {std::pair{R::kWidth, 64u},
                                         {R::kHeight, 48u},
                                         {R::kPixelFormat, kMono8},
                                         {R::kAcquisitionMode, 0u},
                                         {R::kAcquisitionFrameCount, 5u},
                                         {R::kAcquisitionStart, 0u},
                                         {R::kAcquisitionStop, 0u},
                                         {R::kParamsLocked, 0u},
                                         {R::kHeartbeatMode, 1u},
                                         {R::kDestination, 0u},
                                         {R::kPrivilege, 2u},
                                         {std::uint64_t{0x904}, 1u}})
        camera().registers.setRegister(address, value);
    producer.registers.setRegister(R::kStatsIds, 0);
    producer.registers.setRegister(R::kHeartBeatMgmt, 1);
    ASSERT_EQ(producer.TLOpen(producerHandle), 0);
    GcHandle interfaceHandle = 0;
    ASSERT_EQ(producer.TLOpenInterface(producerHandle, "GigE Vision\\lo", interfaceHandle), 0);
    ASSERT_EQ(producer.TLOpenDevice(interfaceHandle, "Dev::Cam::MAC001122334455", 1, device), 0);
}

std::uint32_t StreamTest::deviceRegister(std::uint64_t address) const {
    const auto& bytes = producer.interfaces[0].devices[0].registers.blocks.at(address);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           bytes[3];
}

void StreamTest::setDeviceRegister(std::uint64_t address, std::uint32_t value) {
    camera().registers.setRegister(address, value);
}

void StreamTest::serveDeviceDescription(const std::string& file) {
    const std::string xml = testDataFile(file);
    ASSERT_FALSE(xml.empty()) << file;
    serve(camera().registers, camera().url, xml);
}

CameraStream& StreamTest::makeStream() {
    maps = std::make_unique<NodeMaps>(producer, producerHandle, device);
    std::string failure;
    const bool loaded = maps->LoadNodeMaps([&failure](const std::string& text) { failure = text; });
    EXPECT_TRUE(loaded) << failure;
    stream = std::make_unique<CameraStream>(producer, boxes, nullptr, producerHandle, device, 0, *maps, host);
    // A small budget keeps the scripted producer's buffer tables short; tests of the budget set their own.
    stream->setBufferBudgetMb(1);
    return *stream;
}

CameraStream& StreamTest::prepare() {
    CameraStream& made = makeStream();
    EXPECT_TRUE(made.SetupStream()) << ::testing::PrintToString(boxTexts());
    return made;
}

bool StreamTest::eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool StreamTest::deliver(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bytes) {
    // The frame is delivered once a buffer is queued and the thread listens: before that the fake has
    // nowhere to put it.
    return eventually([&] { return producer.eventRegistered() && producer.queuedBuffers() > 0; }) &&
           producer.deliverFrame(width, height, bytes);
}

std::vector<std::string> StreamTest::boxTexts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& box : boxes.boxes)
        texts.push_back(box.text.toStdString());
    return texts;
}

} // namespace varda::testing
