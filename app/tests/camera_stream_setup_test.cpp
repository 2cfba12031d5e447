// SetupStream and ReleaseStream over a scripted producer: buffer counts, control privilege, frame limit,
// failures and their texts, the pixel-format warning and the heartbeat questions.
#include "support/stream_fixture.h"

#include <QString>

namespace varda::testing {
namespace {

using R = StreamRegisters;

// In these codes bits 16 to 23 give the bits per pixel: 0x08 is 8, 0x0C is 12, 0x10 is 16 and 0x18
// is 24. The payload sizes expected below follow from this field.
constexpr std::uint32_t kMono8 = 0x01080001;
constexpr std::uint32_t kMono12Packed = 0x010C0006;
constexpr std::uint32_t kBayerRG8 = 0x01080009;
constexpr std::uint32_t kMono16 = 0x01100007;
constexpr std::uint32_t kRgb8 = 0x02180014;
constexpr const char* kMtuText =
    "Video packet size exceeds maximum packet size (MTU) allowed by your network.\nPlease configure "
    "your network adapter or decrease the size configured for the device.";

// ---- Frame buffers from the budget ----------------------------------------------------------------

struct BudgetCase {
    // One row of the budget table: the frame and the budget in megabytes of 1048576 bytes go in,
    // the payload in bytes and the number of announced buffers come out.
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pixelFormat;
    std::uint32_t budgetMb;
    std::uint32_t payload;
    std::size_t buffers;
};

class BufferBudgetTest : public StreamTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(BufferBudgetTest, AnnouncesBudgetOverPayloadBuffersOfPayloadSize) {
    const BudgetCase& c = GetParam();
    // The image registers are written before the stream is made and set up, because SetupStream()
    // takes the frame size and the pixel format from the camera.
    setDeviceRegister(R::kWidth, c.width);
    setDeviceRegister(R::kHeight, c.height);
    setDeviceRegister(R::kPixelFormat, c.pixelFormat);
    CameraStream& s = makeStream();
    s.setBufferBudgetMb(c.budgetMb);
    // Setup succeeds even where the budget yields no buffer at all, and no box is shown. The count
    // is then compared both in the stream and in the producer.
    ASSERT_TRUE(s.SetupStream());
    EXPECT_TRUE(boxes.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(s.payloadSize(), c.payload);
    EXPECT_EQ(s.frameBufferCount(), c.buffers);
    EXPECT_EQ(producer.announcedBuffers(), c.buffers);
    // Queued only when playing starts.
    EXPECT_EQ(producer.callCount("DSQueueBuffer"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, BufferBudgetTest,
    ::testing::Values(BudgetCase{"Mono8Default", 640, 480, kMono8, 50, 307200, 170},
                      BudgetCase{"Mono8TenMegabytes", 640, 480, kMono8, 10, 307200, 34},
                      BudgetCase{"Mono12Packed", 640, 480, kMono12Packed, 50, 460800, 113},
                      // 12 MB frames do not fit a 10 MB budget: no buffer, and nothing is said.
                      BudgetCase{"FrameLargerThanBudget", 4096, 3072, kMono8, 10, 12582912, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Control privilege ------------------------------------------------------------------------------

struct PrivilegeCase {
    // One row of the privilege table: what the camera's privilege register holds, whether the
    // camera turns down a request for control, and whether the stream then ends up as a mere
    // listener.
    const char* name;
    std::optional<std::uint32_t> privilege; // none: the register cannot be read
    bool refuseControl;
    bool monitorOnly;
};

class PrivilegeTest : public StreamTest, public ::testing::WithParamInterface<PrivilegeCase> {};

TEST_P(PrivilegeTest, MonitorOnlyUnlessTheDeviceIsOurs) {
    const PrivilegeCase& c = GetParam();
    if (c.privilege)
        setDeviceRegister(R::kPrivilege, *c.privilege);
    else
        camera().registers.blocks.erase(R::kPrivilege);
    camera().refuseControl = c.refuseControl;
    CameraStream& s = prepare();
    EXPECT_EQ(s.monitorOnly(), c.monitorOnly);
    // Monitoring is a silent fallback: setup goes on and the user sees no box, even where control
    // was refused.
    EXPECT_TRUE(boxes.boxes.empty()) << ::testing::PrintToString(boxTexts());
}

// Value 2 appears twice because reading it is not enough: the stream also has to succeed in
// writing it back. When that write is refused, the same value leads to monitor-only mode.
// Exclusive access, 1, counts as ours straight away.
INSTANTIATE_TEST_SUITE_P(Values, PrivilegeTest,
                         ::testing::Values(PrivilegeCase{"Exclusive", 1u, false, false},
                                           PrivilegeCase{"ControlKept", 2u, false, false},
                                           PrivilegeCase{"ControlRefused", 2u, true, true},
                                           PrivilegeCase{"None", 0u, false, true},
                                           PrivilegeCase{"Unreadable", std::nullopt, false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StreamTest, ControlAccessIsWrittenBackBigEndian) {
    prepare();
    EXPECT_EQ(deviceRegister(R::kPrivilege), 2u);
    // Counts the four-byte writes to the privilege register. Reading back 2 alone would not show a
    // write, as the register may have held 2 before. A 2 in the wrong byte order would be
    // 0x02000000.
    int writes = 0;
    for (const auto& call : producer.dataCalls())
        writes += call.call == "GCWriteData" && call.address == R::kPrivilege && call.size == 4;
    EXPECT_EQ(writes, 1);
}

// ---- Frame limit ------------------------------------------------------------------------------------

struct FrameLimitCase {
    // One row of the frame limit table. The mode is the raw register value: 0 is Continuous, 1
    // SingleFrame and 2 MultiFrame.
    const char* name;
    const char* description;
    std::uint32_t mode;
    std::uint64_t limit;
};

class FrameLimitTest : public StreamTest, public ::testing::WithParamInterface<FrameLimitCase> {};

TEST_P(FrameLimitTest, FollowsTheAcquisitionMode) {
    const FrameLimitCase& c = GetParam();
    // The description is served before prepare(), because the stream's node maps are built from
    // it.
    serveDeviceDescription(c.description);
    setDeviceRegister(R::kAcquisitionMode, c.mode);
    // The count register holds 5 in every case, so a limit of 1 for SingleFrame shows that the
    // count is ignored in that mode.
    setDeviceRegister(R::kAcquisitionFrameCount, 5);
    EXPECT_EQ(prepare().frameLimit(), c.limit);
}

// 4294967295, the largest 32-bit value, stands for no limit. The last row sets the mode register
// to 1 but serves a description without the feature: the register is then not consulted and the
// limit stays open.
INSTANTIATE_TEST_SUITE_P(Modes, FrameLimitTest,
                         ::testing::Values(FrameLimitCase{"Continuous", "stream_device.xml", 0, 4294967295u},
                                           FrameLimitCase{"SingleFrame", "stream_device.xml", 1, 1},
                                           FrameLimitCase{"MultiFrame", "stream_device.xml", 2, 5},
                                           FrameLimitCase{"NoAcquisitionMode", "stream_device_minimal.xml", 1,
                                                          4294967295u}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Failures and their texts -------------------------------------------------------------------------

struct SetupFailureCase {
    // One row of the failure table: arrange breaks one thing in the camera or the producer, and
    // the other fields give the single box and the state that the failed setup leaves behind.
    const char* name;
    std::function<void(StreamTest&, FakeProducer&)> arrange;
    const char* text;
    const char* caption;
    std::size_t buffersLeft;
    bool streamCreated;
};

class SetupFailureTest : public StreamTest, public ::testing::WithParamInterface<SetupFailureCase> {};

TEST_P(SetupFailureTest, ShowsTheTextAndKeepsWhatWasDone) {
    const SetupFailureCase& c = GetParam();
    // Runs before the stream is made, since some rows swap the device description and others
    // change a register that setup reads.
    c.arrange(*this, producer);
    CameraStream& s = makeStream();
    EXPECT_FALSE(s.SetupStream());
    ASSERT_EQ(boxes.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), c.text);
    EXPECT_EQ(boxes.boxes[0].caption.toStdString(), c.caption);
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
    // A failed setup is not rolled back. Stream and producer have to agree on what remains,
    // because ReleaseStream() works from the stream's own record.
    EXPECT_EQ(s.frameBufferCount(), c.buffersLeft);
    EXPECT_EQ(producer.announcedBuffers(), c.buffersLeft);
    EXPECT_EQ(s.hasDataStream(), c.streamCreated);
    // Whatever the failure left, the release takes back exactly that.
    EXPECT_TRUE(s.ReleaseStream());
    EXPECT_FALSE(producer.streamOpen());
    // The count of boxes is still one, so releasing a half-finished setup adds no message of its
    // own.
    EXPECT_EQ(boxes.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
}

// The third argument of failCall() is the number of calls that succeed first: with 3, three
// buffers are announced and the fourth is refused, so three are left. The missing feature and the
// empty frame stop setup before a stream is created, hence no buffers and no handle.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetupFailureTest,
    ::testing::Values(
        SetupFailureCase{"MtuOnFirstAttempt",
                         [](StreamTest&, FakeProducer& p) { p.failCall("DevCreateDataStream", -7); },
                         kMtuText, "Varda-Software", 0, false},
        SetupFailureCase{"StreamCreationFailsTwice",
                         [](StreamTest&, FakeProducer& p) { p.failCall("DevCreateDataStream", -8); },
                         "Failed to create video stream: GC_ERR_TIMEOUT", "Error", 0, false},
        SetupFailureCase{"AnnouncementRefused",
                         [](StreamTest&, FakeProducer& p) { p.failCall("DSAnnounceBuffer", -2, 3); },
                         "Failed to announce buffer: GC_ERR_INVALID_HANDLE", "Error", 3, true},
        SetupFailureCase{"RequiredFeatureMissing",
                         [](StreamTest& test, FakeProducer&) {
                             test.serveDeviceDescription("device_port_named_device.xml");
                         },
                         "GenICam feature 'Height' is missing. Please update the XML file.", "Error", 0,
                         false},
        SetupFailureCase{"EmptyFrame",
                         [](StreamTest& test, FakeProducer&) { test.setDeviceRegister(R::kWidth, 0); },
                         "The device reports frames of 0 x 48 pixels with 8 bits per pixel (pixel format "
                         "0x01080001), which hold no data: no video stream can be set up.",
                         "Error", 0, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StreamTest, StreamCreationIsTriedOnceMoreAfterAnotherFailure) {
    // Fails the first creation and no later one: 0 calls pass before the failure, and it happens 1
    // time. The row StreamCreationFailsTwice above has no such end, so there the second attempt
    // fails as well.
    producer.failCall("DevCreateDataStream", -8, 0, 1);
    CameraStream& s = makeStream();
    EXPECT_TRUE(s.SetupStream()) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(producer.callCount("DevCreateDataStream"), 2);
    EXPECT_TRUE(s.hasDataStream());
    // The fixture's frame is 64 x 48 in Mono8, 3072 bytes, with a budget of 1 MB: 1048576 / 3072
    // is 341.33, cut to 341 buffers.
    EXPECT_EQ(s.frameBufferCount(), 1048576u / (64 * 48));
    EXPECT_TRUE(boxes.boxes.empty()) << ::testing::PrintToString(boxTexts());
}

// ---- Image format --------------------------------------------------------------------------------

TEST_F(StreamTest, SetupLaysTheWindowOutForTheImage) {
    setDeviceRegister(R::kWidth, 320);
    setDeviceRegister(R::kHeight, 240);
    setDeviceRegister(R::kPixelFormat, kBayerRG8);
    CameraStream& s = prepare();
    EXPECT_EQ(s.imageWidth(), 320u);
    EXPECT_EQ(s.imageHeight(), 240u);
    EXPECT_EQ(s.pixelFormat(), kBayerRG8);
    EXPECT_EQ(s.pixelFormatName(), "BayerRG8");
    ASSERT_EQ(host.formats.size(), 1u);
    EXPECT_EQ(host.formats[0].width, 320u);
    EXPECT_EQ(host.formats[0].height, 240u);
    // Bayer frames reach the window as colour with 3 bytes per pixel, though the camera sends 1.
    // This is why a conversion buffer has to exist, sized for 320 x 240 = 76800 pixels.
    EXPECT_EQ(host.formats[0].bytesPerPixel, 3u);
    EXPECT_EQ(host.prepared, 1);
    ASSERT_NE(s.workingBuffers().conversion(), nullptr);
    EXPECT_EQ(s.workingBuffers().pixels(), 320u * 240u);
}

class UnsupportedFormatTest : public StreamTest, public ::testing::WithParamInterface<std::uint32_t> {};

// Sets up the same stream twice with a release between. The warning does not stop the setup and is
// not remembered, so it comes back the second time.
TEST_P(UnsupportedFormatTest, WarnsAtEverySetupAndShowsGrey) {
    setDeviceRegister(R::kPixelFormat, GetParam());
    CameraStream& s = prepare();
    ASSERT_TRUE(s.ReleaseStream());
    ASSERT_TRUE(s.SetupStream());
    const std::string warning =
        "Selected pixel format is not supported\nVideo will be displayed as 8-bit mono";
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{warning, warning}));
    EXPECT_EQ(boxes.boxes[0].caption, QString("Varda-Software"));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Warning);
    EXPECT_TRUE(s.hasDataStream());
    // The stream goes on reporting the camera's real code; it is the display that falls back to
    // one grey byte per pixel, which needs no conversion buffer.
    EXPECT_EQ(s.pixelFormat(), GetParam());
    EXPECT_EQ(host.formats.back().bytesPerPixel, 1u);
    EXPECT_EQ(s.workingBuffers().conversion(), nullptr);
}

// The last is a code the description has no entry for: the current entry is then unknown.
INSTANTIATE_TEST_SUITE_P(Codes, UnsupportedFormatTest, ::testing::Values(kMono16, kRgb8, 0x01100099u));

// ---- Heartbeat ---------------------------------------------------------------------------------------

struct HeartbeatCase {
    // One row of the heartbeat table: the switch on each side, the user's answer, and what two
    // setups in a row show and leave behind.
    const char* name;
    const char* description;
    std::uint32_t grabber; // HeartBeatMgmt: 0 Disabled, 1 Enabled
    std::uint32_t device;  // HeartbeatMode: 0 Off, 1 Enabled
    BoxAnswer answer;
    // The boxes of both setups in one list, in order. A text that is listed once was therefore not
    // shown again by the other setup.
    std::vector<std::string> boxesOfTwoSetups;
    std::uint32_t grabberAfter;
};

const std::string kQuestion =
    "Grabber heartbeat is disabled, whereas device heartbeat is enabled\nThis may cause "
    "serious problems while working with the device\n\nDo you want to enable grabber "
    "heartbeat?\n";

class HeartbeatTest : public StreamTest, public ::testing::WithParamInterface<HeartbeatCase> {};

TEST_P(HeartbeatTest, AsksOrWarnsAsTheTwoSidesDisagree) {
    const HeartbeatCase& c = GetParam();
    serveDeviceDescription(c.description);
    // The two switches live on different sides: the grabber's is a register of the producer, the
    // device's a register of the camera.
    producer.registers.setRegister(R::kHeartBeatMgmt, c.grabber);
    setDeviceRegister(R::kHeartbeatMode, c.device);
    // Two answers are queued because a No leads to the question again at the second setup. After a
    // Yes the second answer stays unused.
    boxes.answers = {c.answer, c.answer};
    CameraStream& s = prepare();
    ASSERT_TRUE(s.ReleaseStream());
    ASSERT_TRUE(s.SetupStream());
    EXPECT_EQ(boxTexts(), c.boxesOfTwoSetups);
    for (const RecordedBox& box : boxes.boxes) {
        EXPECT_EQ(box.caption, QString("Varda-Software"));
        if (box.text.toStdString() == kQuestion) {
            EXPECT_EQ(box.icon, BoxIcon::Error);
            EXPECT_EQ(box.buttons, BoxButtons::YesNo);
        }
    }
    const auto& grabber = producer.registers.blocks.at(R::kHeartBeatMgmt);
    // The register is kept as big-endian bytes, so the last of the four holds the values 0 and 1.
    EXPECT_EQ(grabber[3], c.grabberAfter);
}

// The question comes back as long as the grabber side stays off, so No yields it twice, while Yes
// switches the register to 1 and the second setup is quiet. The plain notes that a side is
// disabled appear once over the two setups. A device without the feature leads to no box, even
// with the grabber off.
INSTANTIATE_TEST_SUITE_P(
    Sides, HeartbeatTest,
    ::testing::Values(
        HeartbeatCase{
            "GrabberOffDeviceOnNo", "stream_device.xml", 0, 1, BoxAnswer::No, {kQuestion, kQuestion}, 0},
        HeartbeatCase{"GrabberOffDeviceOnYes", "stream_device.xml", 0, 1, BoxAnswer::Yes, {kQuestion}, 1},
        HeartbeatCase{"BothOff",
                      "stream_device.xml",
                      0,
                      0,
                      BoxAnswer::Ok,
                      {"Grabber heartbeat is disabled", "Device heartbeat is disabled"},
                      0},
        HeartbeatCase{
            "DeviceOff", "stream_device.xml", 1, 0, BoxAnswer::Ok, {"Device heartbeat is disabled"}, 1},
        HeartbeatCase{"BothOn", "stream_device.xml", 1, 1, BoxAnswer::Ok, {}, 1},
        HeartbeatCase{"DeviceWithoutHeartbeat", "stream_device_minimal.xml", 0, 0, BoxAnswer::Ok, {}, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Release ---------------------------------------------------------------------------------------

TEST_F(StreamTest, ReleaseGivesEverythingBack) {
    CameraStream& s = prepare();
    // Without this check the zeros expected after the release would also hold for a stream that
    // never had a buffer.
    ASSERT_GT(s.frameBufferCount(), 0u);
    EXPECT_TRUE(s.ReleaseStream());
    EXPECT_EQ(producer.announcedBuffers(), 0u);
    EXPECT_FALSE(producer.streamOpen());
    EXPECT_FALSE(s.hasDataStream());
    EXPECT_EQ(s.frameBufferCount(), 0u);
    EXPECT_EQ(s.workingBuffers().unpack(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    // A new setup makes a new stream with new buffers.
    EXPECT_TRUE(s.SetupStream());
    // Compares the producer with the new count, so buffers left over from the first setup would
    // show up as a surplus.
    EXPECT_EQ(producer.announcedBuffers(), s.frameBufferCount());
}

TEST_F(StreamTest, RevokeFailureKeepsTheRemainingBuffersAndTheStream) {
    CameraStream& s = prepare();
    const std::size_t announced = s.frameBufferCount();
    // Two revocations succeed and the third fails, which is why exactly two buffers are missing
    // from both counts below.
    producer.failCall("DSRevokeBuffer", -4, 2);
    EXPECT_FALSE(s.ReleaseStream());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Failed to revoke buffer: GC_ERR_ACCESS_DENIED"});
    EXPECT_EQ(s.frameBufferCount(), announced - 2);
    EXPECT_EQ(producer.announcedBuffers(), announced - 2);
    // The stream stays open because buffers are still announced on it. Both the handle and the
    // remaining count are kept.
    EXPECT_TRUE(producer.streamOpen());
    EXPECT_TRUE(s.hasDataStream());
}

TEST_F(StreamTest, CloseFailureDropsTheHandle) {
    CameraStream& s = prepare();
    // Unlike a failed revocation, a failed close gives the handle up. The buffers were revoked
    // before the close, so none is left in the producer.
    producer.failCall("DSClose", -2);
    EXPECT_FALSE(s.ReleaseStream());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Failed to close stream: GC_ERR_INVALID_HANDLE"});
    EXPECT_FALSE(s.hasDataStream());
    EXPECT_EQ(producer.announcedBuffers(), 0u);
}

// ---- Statistics list ----------------------------------------------------------------------------------

TEST_F(StreamTest, StatisticsListHoldsTheProducersEntriesThenLostBuffersQueueFull) {
    CameraStream& s = makeStream();
    // The list needs no SetupStream(): the entries come from the producer's own description, and
    // the camera's stream plays no part.
    s.BuildStatisticsList();
    std::vector<std::pair<std::string, std::int32_t>> records;
    for (const StatisticsRecord& record : s.statistics())
        records.emplace_back(record.name, record.infoId);
    // The last entry is the stream's own and carries -1, as the producer has no id for it. Its
    // place at the end matters, since the statistics window's test looks for it in the last row.
    EXPECT_EQ(records, (std::vector<std::pair<std::string, std::int32_t>>{{"FramesDelivered", 0},
                                                                          {"FramesComplete", 1400},
                                                                          {"PacketsMissing", 1403},
                                                                          {"LostBuffersQueueFull", -1}}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StreamTest, StatisticsListWithoutStatsIdsShowsTheMissingFeature) {
    producer.url.clear();
    const std::string grabber = testDataFile("grabber.xml");
    // Cuts StatsIds out of the producer's description as text. The end is the first closing
    // Enumeration tag in the file, so this relies on StatsIds being the first enumeration in
    // grabber.xml.
    const std::string withoutStats = [&] {
        std::string text = grabber;
        const auto from = text.find("<Enumeration Name=\"StatsIds\">");
        const auto to = text.find("</Enumeration>") + std::string("</Enumeration>").size();
        text.erase(from, to - from);
        // The category's reference must go too, or the description would point to a node that no
        // longer exists.
        const auto feature = text.find("<pFeature>StatsIds</pFeature>");
        text.erase(feature, std::string("<pFeature>StatsIds</pFeature>").size());
        return text;
    }();
    char url[64];
    // Address and length in such a URL are hexadecimal: 20000 here is the 0x20000 used below, and
    // %zx prints the exact length of the text.
    std::snprintf(url, sizeof url, "local:g.xml;20000;%zx", withoutStats.size());
    producer.url = url;
    // The block is rounded up to whole 4-byte registers: a text of 1001 bytes gets (1001 + 3) / 4
    // * 4 = 1004. The URL keeps the true length, so the padding does not count as text.
    producer.registers.setText(0x20000, withoutStats, (withoutStats.size() + 3) / 4 * 4);
    CameraStream& s = makeStream();
    s.BuildStatisticsList();
    // With the enumeration missing the list stays empty altogether: not even the stream's own
    // LostBuffersQueueFull entry is added.
    EXPECT_TRUE(s.statistics().empty());
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"GenICam feature 'StatsIds' is missing. Please update the XML file."});
}

} // namespace
} // namespace varda::testing
