// The acquisition thread over a scripted producer: play and stop, frame limits, time-outs, failures and
// their texts, the display filter and display-rate rule, statistics, a stalled thread and the pixel
// formats converted as Pixmill converts them.
#include "support/stream_fixture.h"

#include <pixmill.h>
#include <random>
#include <thread>

namespace varda::testing {
namespace {

using R = StreamRegisters;
using namespace std::chrono_literals;

// In these pixel format codes bits 16 to 23 hold the bits per pixel: 0x08 here, which is one byte
// per pixel.
constexpr std::uint32_t kMono8 = 0x01080001;

// Counts the writes the producer received at one register address. Each comparison yields 0 or 1
// and is added up, so calls of another kind or to another address add nothing.
int writesTo(const FakeProducer& producer, std::uint64_t address) {
    int writes = 0;
    for (const auto& call : producer.dataCalls())
        writes += call.call == "GCWriteData" && call.address == address;
    return writes;
}

// Shared steps for the tests below. The acquisition runs on its own thread, so progress is awaited
// by polling with eventually(), and what the host recorded is read under its lock or after the
// thread has ended.
class AcquisitionTest : public StreamTest {
protected:
    // Prepared and playing, drawing every frame (display interval 0.1 ms).
    CameraStream& play() {
        CameraStream& s = prepare();
        s.setMaximumDisplayRate(10000);
        // An EXPECT, since an ASSERT can't be used in a function that returns a value. After a
        // failed start the test goes on with a stream that is not playing.
        EXPECT_TRUE(s.StartPlaying());
        return s;
    }
    // Delivers a frame and waits until the thread has counted it. The pause first keeps two frames further
    // apart than the display interval, however quickly the thread takes them, so each one is drawn.
    void frame(CameraStream& s, std::uint32_t width, std::uint32_t height) {
        // The count is taken before the delivery: the thread may count the new frame at once, and
        // a value read afterwards could already include it, leaving the wait below without an end.
        const std::uint32_t before = s.frameCount();
        std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(deliver(width, height));
        ASSERT_TRUE(eventually([&] { return s.frameCount() == before + 1; }));
    }
    // The acquisition thread appends to the same list while it draws, so the size is read under
    // the host's lock.
    std::size_t draws() {
        const auto guard = host.lock();
        return host.draws.size();
    }
    bool ended(CameraStream& s) {
        return eventually([&] { return !s.playing(); });
    }
};

TEST_F(AcquisitionTest, PlaysCountsDrawsAndStops) {
    CameraStream& s = play();
    EXPECT_TRUE(s.playing());
    for (int i = 0; i < 3; ++i)
        frame(s, 64, 48);
    EXPECT_EQ(s.frameCount(), 3u);
    EXPECT_EQ(draws(), 3u);
    EXPECT_GT(s.frameRate(), 0.0);
    EXPECT_EQ(deviceRegister(R::kParamsLocked), 1u);

    EXPECT_TRUE(s.StopThread());
    EXPECT_FALSE(s.playing());
    // The host is told once that playing has stopped, also when the stop was asked for from
    // outside; the frame-limit and failure tests expect the same count when the thread ends by
    // itself.
    EXPECT_EQ(host.stopCommands, 1);
    EXPECT_TRUE(host.errors.empty()) << ::testing::PrintToString(host.errors);
    EXPECT_EQ(writesTo(producer, R::kAcquisitionStart), 1);
    EXPECT_EQ(writesTo(producer, R::kAcquisitionStop), 1);
    EXPECT_EQ(deviceRegister(R::kParamsLocked), 0u);
    // The explorer is locked once at the start and unlocked once at the end, in step with the
    // device's own lock register checked above.
    EXPECT_EQ(host.explorerLocks, (std::vector<bool>{true, false}));
    EXPECT_EQ(producer.callCount("DSStopAcquisition"), 1);
    EXPECT_FALSE(producer.eventRegistered());
    // A second stop finds no thread.
    EXPECT_FALSE(s.StopThread());
    {
        // Both frame pointers belong to the state guarded by the frame lock, so they are compared
        // under one hold of it.
        const wire::RecursiveMutexLock lock(s.frameLock());
        EXPECT_NE(s.lastShownFrame(), nullptr);
        EXPECT_EQ(s.lastShownFrame(), s.lastRawFrame()); // Mono8 is drawn from the delivered buffer
    }
}

TEST_F(AcquisitionTest, PlaysAgainAfterAStop) {
    CameraStream& s = play();
    frame(s, 64, 48);
    ASSERT_TRUE(s.StopThread());
    ASSERT_TRUE(s.StartPlaying());
    // The count starts again at 0 with each Play. No frame has been delivered yet, so the value
    // can't change during the check.
    EXPECT_EQ(s.frameCount(), 0u);
    frame(s, 64, 48);
    EXPECT_EQ(s.frameCount(), 1u);
    EXPECT_TRUE(s.StopThread());
    EXPECT_TRUE(boxes.boxes.empty()) << ::testing::PrintToString(boxTexts());
}

TEST_F(AcquisitionTest, PlayWithoutStreamShowsTheMtuTextUnderItsOwnCaption) {
    // With no data stream, SetupStream fails and shows the first box. StartPlaying then fails too
    // and shows the second, which repeats the text and changes only the caption.
    producer.failCall("DevCreateDataStream", -7);
    CameraStream& s = makeStream();
    ASSERT_FALSE(s.SetupStream());
    EXPECT_FALSE(s.StartPlaying());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, boxes.boxes[0].text);
    EXPECT_EQ(boxes.boxes[1].caption, QString("Can not start playing"));
    EXPECT_EQ(boxes.boxes[1].icon, BoxIcon::Error);
    EXPECT_FALSE(s.playing());
}

TEST_F(AcquisitionTest, QueueFailureOnPlayStartsNothingAndPlayCanBeTriedAgain) {
    CameraStream& s = prepare();
    // The arguments after the code are the number of calls let through and the number that fail:
    // four buffers are queued, the fifth is refused, and later calls succeed again. That single
    // failure is what lets the second StartPlaying work.
    producer.failCall("DSQueueBuffer", -2, 4, 1);
    EXPECT_FALSE(s.StartPlaying());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Failed to queue buffer: GC_ERR_INVALID_HANDLE"});
    EXPECT_FALSE(s.playing());
    EXPECT_EQ(producer.queuedBuffers(), 0u) << "the buffers queued before the failure are taken back";
    EXPECT_EQ(producer.callCount("DSStartAcquisition"), 0);

    ASSERT_TRUE(s.StartPlaying()) << ::testing::PrintToString(boxTexts());
    // All buffers must be in the queue after the retry. Had the four from the first attempt not
    // been taken back, they would be queued twice or be left out of the count.
    EXPECT_EQ(producer.queuedBuffers(), s.frameBufferCount());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    ASSERT_TRUE(deliver(64, 48));
    EXPECT_TRUE(eventually([&] { return s.frameCount() == 1; }));
    EXPECT_TRUE(s.StopThread());
}

TEST_F(AcquisitionTest, DestroyingAPlayingStreamStopsAndGivesEverythingBack) {
    CameraStream& s = play();
    frame(s, 64, 48);
    // Destroys the stream while its thread is running, so the destructor itself has to stop the
    // thread before it closes the data stream. The reference s is dangling from here on and must
    // not be used.
    stream.reset();
    EXPECT_FALSE(producer.streamOpen());
    EXPECT_EQ(host.stopCommands, 1);
}

// ---- Failures on the thread ----------------------------------------------------------------------

struct ThreadFailureCase {
    const char* name;
    const char* call;
    GcError code;
    int skip;   // successful calls before the failure; -1: as many as there are frame buffers
    int frames; // delivered before the failure shows
    const char* text;
};

// Each case makes one producer call fail and names the text that must reach the host. The call is
// chosen by its name and by how many calls of that name succeed first.
class ThreadFailureTest : public AcquisitionTest, public ::testing::WithParamInterface<ThreadFailureCase> {};

TEST_P(ThreadFailureTest, PostsTheTextAfterStoppingAndLeavesTheWindowUsable) {
    const ThreadFailureCase& c = GetParam();
    ASSERT_TRUE(makeStream().SetupStream());
    // The failure is set up after SetupStream, so calls made there do not use up the skip. For -1,
    // StartPlaying queues every buffer once, which consumes exactly frameBufferCount() successes;
    // the next DSQueueBuffer is then the first one made by the thread.
    producer.failCall(c.call, c.code, c.skip < 0 ? static_cast<int>(stream->frameBufferCount()) : c.skip);
    // Starting succeeds even when DSStartAcquisition or GCRegisterEvent is set to fail, because
    // those calls are made on the thread. Their errors show up only through the host.
    ASSERT_TRUE(stream->StartPlaying());
    for (int i = 0; i < c.frames; ++i)
        ASSERT_TRUE(deliver(64, 48)) << "frame " << i;
    ASSERT_TRUE(ended(*stream));
    EXPECT_EQ(host.errors, std::vector<std::string>{c.text});
    EXPECT_EQ(host.stopCommands, 1);
    // Holds for every case, including the one in which DSStartAcquisition itself failed: the
    // thread goes through the same closing steps wherever it broke off.
    EXPECT_EQ(producer.callCount("DSStopAcquisition"), 1);
    EXPECT_FALSE(producer.acquiring());
    EXPECT_TRUE(boxes.boxes.empty()) << "the thread shows nothing itself";
    // The posted Stop then finds the ended thread; the stream stays prepared.
    EXPECT_TRUE(stream->StopThread());
    EXPECT_TRUE(stream->hasDataStream());
}

// The three DSGetBufferInfo cases rest on the order in which the thread asks: base address, width,
// height. Skipping 0, 1 or 2 calls picks the query that fails, so a changed order would produce
// the wrong text here.
INSTANTIATE_TEST_SUITE_P(
    Steps, ThreadFailureTest,
    ::testing::Values(ThreadFailureCase{"StartAcquisition", "DSStartAcquisition", -6, 0, 0,
                                        "Failed to start acquisition: GC_ERR_ERROR"},
                      ThreadFailureCase{"RegisterEvent", "GCRegisterEvent", -6, 0, 0,
                                        "Failed to register acquisition event: GC_ERR_ERROR"},
                      ThreadFailureCase{"NoData", "GCGetEventData", -5, 0, 1, "Error acquiring image"},
                      ThreadFailureCase{"BaseAddress", "DSGetBufferInfo", -3, 0, 1,
                                        "Failed to get buffer base address: GC_ERR_INVALID_ID"},
                      ThreadFailureCase{"Width", "DSGetBufferInfo", -3, 1, 1,
                                        "Failed to get image width: GC_ERR_INVALID_ID"},
                      ThreadFailureCase{"Height", "DSGetBufferInfo", -3, 2, 1,
                                        "Failed to get image height: GC_ERR_INVALID_ID"},
                      // The first frame is shown and its buffer kept; the second hands a buffer back,
                      // its own or (when it is shown too) the kept one.
                      ThreadFailureCase{"Requeue", "DSQueueBuffer", -2, -1, 2,
                                        "Failed to queue buffer: GC_ERR_INVALID_HANDLE"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AcquisitionTest, StopFailureIsPostedAndEverythingElseStillRuns) {
    CameraStream& s = play();
    producer.failCall("DSStopAcquisition", -6);
    // The stop still counts as done although the producer refuses it. The error is posted to the
    // host, and the later steps, such as clearing the lock register, are carried out all the same.
    ASSERT_TRUE(s.StopThread());
    EXPECT_EQ(host.errors, std::vector<std::string>{"Failed to stop acquisition: GC_ERR_ERROR"});
    EXPECT_EQ(host.stopCommands, 1);
    EXPECT_EQ(deviceRegister(R::kParamsLocked), 0u);
}

TEST_F(AcquisitionTest, EventErrorCountsAndRequeuesTheFrameWithoutShowingIt) {
    CameraStream& s = play();
    // Error -6 from the event query fails just this one frame: it is counted, not drawn, and the
    // thread goes on. Error -5 from the same call ends the thread, as the NoData case above
    // expects.
    producer.failCall("GCGetEventData", -6, 0, 1);
    frame(s, 64, 48);
    EXPECT_EQ(draws(), 0u);
    frame(s, 64, 48);
    EXPECT_EQ(draws(), 1u);
    EXPECT_TRUE(s.StopThread());
    EXPECT_TRUE(host.errors.empty()) << ::testing::PrintToString(host.errors);
}

// ---- Frame limit -----------------------------------------------------------------------------------

struct LimitCase {
    const char* name;
    std::uint32_t mode;
    std::uint32_t frames;
};

// Runs the same test for a mode that implies one frame and for one that takes its number from the
// frame-count register.
class FrameLimitPlayTest : public AcquisitionTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FrameLimitPlayTest, EndsByItselfAfterTheLimit) {
    // Both registers are written before play(), so the limit is in place when the stream is
    // prepared and started.
    setDeviceRegister(R::kAcquisitionMode, GetParam().mode);
    setDeviceRegister(R::kAcquisitionFrameCount, GetParam().frames);
    CameraStream& s = play();
    for (std::uint32_t i = 0; i < GetParam().frames; ++i)
        ASSERT_TRUE(deliver(64, 48));
    // Nobody has called StopThread yet, so the thread must end by its own count. The frame count
    // then equals the limit exactly, 1 or 3.
    ASSERT_TRUE(ended(s));
    EXPECT_EQ(s.frameCount(), GetParam().frames);
    EXPECT_EQ(host.stopCommands, 1);
    EXPECT_TRUE(host.errors.empty()) << ::testing::PrintToString(host.errors);
    EXPECT_FALSE(producer.acquiring());
    EXPECT_TRUE(s.StopThread());  // the posted Stop
    EXPECT_FALSE(s.StopThread()); // and a second one
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameLimitPlayTest,
                         ::testing::Values(LimitCase{"SingleFrame", 1, 1}, LimitCase{"MultiFrame", 2, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Time-out ----------------------------------------------------------------------------------------

TEST_F(AcquisitionTest, TimeOutUnderFullControlEndsWithItsText) {
    CameraStream& s = makeStream();
    s.setTimeoutOn(true);
    // No frame is delivered in this test, so the first wait of 500 ms runs out and ends the thread
    // with an error.
    s.setImageTimeoutMs(500);
    ASSERT_TRUE(s.SetupStream());
    ASSERT_TRUE(s.StartPlaying());
    ASSERT_TRUE(ended(s));
    EXPECT_EQ(host.errors, std::vector<std::string>{"Time out waiting for image"});
    EXPECT_EQ(host.stopCommands, 1);
}

TEST_F(AcquisitionTest, TimeOutWhileMonitoringCountsTowardTheLimitSilently) {
    // Privilege 0 makes the stream monitor only, and mode 1 sets a limit of one frame. The first
    // 500 ms time-out counts as that one, so the thread ends without an error while frameCount()
    // stays 0.
    setDeviceRegister(R::kPrivilege, 0);
    setDeviceRegister(R::kAcquisitionMode, 1);
    CameraStream& s = makeStream();
    s.setTimeoutOn(true);
    s.setImageTimeoutMs(500);
    ASSERT_TRUE(s.SetupStream());
    ASSERT_TRUE(s.monitorOnly());
    ASSERT_TRUE(s.StartPlaying());
    ASSERT_TRUE(ended(s));
    EXPECT_TRUE(host.errors.empty()) << ::testing::PrintToString(host.errors);
    EXPECT_EQ(host.stopCommands, 1);
    EXPECT_EQ(s.frameCount(), 0u);
    // Another application runs the camera: it is neither started nor stopped from here.
    EXPECT_EQ(writesTo(producer, R::kAcquisitionStart), 0);
    EXPECT_EQ(writesTo(producer, R::kAcquisitionStop), 0);
}

TEST_F(AcquisitionTest, WithoutTimeOutWaitsUntilStopped) {
    CameraStream& s = makeStream();
    s.setImageTimeoutMs(500);
    ASSERT_TRUE(s.SetupStream());
    ASSERT_TRUE(s.StartPlaying());
    // 1200 ms is longer than two of the 500 ms image time-outs. The thread must outlast them,
    // because setTimeoutOn was not called and the time alone ends nothing.
    std::this_thread::sleep_for(1200ms);
    EXPECT_TRUE(s.playing());
    EXPECT_TRUE(s.StopThread());
    EXPECT_FALSE(s.playing());
    EXPECT_TRUE(host.errors.empty()) << ::testing::PrintToString(host.errors);
}

// ---- Display filter and display-rate rule --------------------------------------------------------

TEST_F(AcquisitionTest, FramesUnder48PixelsAreCountedButNeverShown) {
    // The stream is made large enough that 40 x 480 and 640 x 40 both fit. Each is held back only
    // because one side is under 48, which the oversize count of 0 confirms.
    setDeviceRegister(R::kWidth, 640);
    setDeviceRegister(R::kHeight, 480);
    CameraStream& s = play();
    frame(s, 40, 480);
    frame(s, 640, 40);
    EXPECT_EQ(draws(), 0u);
    EXPECT_EQ(s.oversizeFrames(), 0u);
    // A frame of full size afterwards shows that the two small ones were passed over one by one
    // and did not stop the drawing.
    frame(s, 640, 480);
    EXPECT_EQ(draws(), 1u);
    EXPECT_TRUE(s.StopThread());
}

TEST_F(AcquisitionTest, ANewFrameSizeLaysTheWindowOutAgain) {
    CameraStream& s = play();
    ::testing::internal::CaptureStderr();
    // 48 x 48 is the smallest size that is still shown, as only sides under 48 are filtered. The
    // message gives each new side with the old one in brackets: the width went from 64 to 48, the
    // height stayed 48.
    frame(s, 48, 48);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VardaSoftware: Current image size: 48(64) X 48(48)\n");
    EXPECT_EQ(s.imageWidth(), 48u);
    EXPECT_EQ(s.imageHeight(), 48u);
    EXPECT_TRUE(s.StopThread());
    // The first format comes from preparing the 64 x 48 stream, the second from the new frame
    // size. The thread has been stopped by now, so the host's lists are read without its lock.
    ASSERT_EQ(host.formats.size(), 2u);
    EXPECT_EQ(host.formats[1].width, 48u);
    EXPECT_EQ(host.formats[1].height, 48u);
    EXPECT_EQ(host.formats[1].pixelFormat, kMono8);
    ASSERT_EQ(host.draws.size(), 1u);
    EXPECT_EQ(host.draws[0].width, 48u);
}

TEST_F(AcquisitionTest, AFrameLargerThanTheStreamIsSkippedAndCounted) {
    CameraStream& s = play();
    // 128 x 96 exceeds the 64 x 48 the stream was prepared for. The frame still adds to
    // frameCount(), which the helper waits for, and also to oversizeFrames().
    frame(s, 128, 96);
    EXPECT_EQ(draws(), 0u);
    EXPECT_EQ(s.oversizeFrames(), 1u);
    EXPECT_EQ(s.imageWidth(), 64u); // no new layout for a frame that is not shown
    frame(s, 64, 48);
    EXPECT_EQ(draws(), 1u);
    EXPECT_TRUE(s.StopThread());
    EXPECT_TRUE(host.errors.empty()) << ::testing::PrintToString(host.errors);
}

TEST_F(AcquisitionTest, DrawsOnlyOnceADisplayIntervalHasPassed) {
    CameraStream& s = prepare();
    s.setMaximumDisplayRate(1);
    // The interval is the ticks of a second divided by the rate, so a rate of 1 gives the full
    // kTicksPerSecond.
    EXPECT_EQ(s.displayInterval(), CameraStream::kTicksPerSecond);
    ASSERT_TRUE(s.StartPlaying());
    for (int i = 0; i < 5; ++i)
        frame(s, 64, 48);
    EXPECT_EQ(s.frameCount(), 5u);
    EXPECT_EQ(draws(), 1u);
    // The five frames above come a few milliseconds apart, so only the first is drawn. After 1100
    // ms the one-second interval is over and the next frame is drawn again.
    std::this_thread::sleep_for(1100ms);
    frame(s, 64, 48);
    EXPECT_EQ(draws(), 2u);
    EXPECT_TRUE(s.StopThread());
}

// The producer fills the queued buffers round and round while frames go undrawn (display rate 1/s); the
// last shown frame, which snapshots and a stopped window's redraw read, must not be filled meanwhile.
// Three 1 MB buffers, so that each queued buffer is filled twice; with two the stream keeps none.
struct KeptFrameCase {
    const char* name;
    // A frame takes 1 MB in this test, so this is also the number of buffers: a budget of 3
    // announces three.
    std::uint32_t budgetMb;
    bool kept;
};

class LastShownFrameTest : public AcquisitionTest, public ::testing::WithParamInterface<KeptFrameCase> {};

TEST_P(LastShownFrameTest, StaysAsShownWhileLaterFramesFillTheOtherBuffers) {
    constexpr std::uint32_t kSide = 1024; // Mono8: 1 MB a frame
    setDeviceRegister(R::kWidth, kSide);
    setDeviceRegister(R::kHeight, kSide);
    CameraStream& s = makeStream();
    s.setBufferBudgetMb(GetParam().budgetMb);
    ASSERT_TRUE(s.SetupStream()) << ::testing::PrintToString(boxTexts());
    ASSERT_EQ(producer.announcedBuffers(), GetParam().budgetMb);
    s.setMaximumDisplayRate(1);
    ASSERT_TRUE(s.StartPlaying());
    const auto frameOf = [](std::uint8_t value) { return std::vector<std::uint8_t>(kSide * kSide, value); };
    std::uint32_t count = 0;
    // An ASSERT inside the lambda leaves only the lambda. The count then stays behind, so the
    // checks that follow fail as well instead of passing by chance.
    const auto deliverAndCount = [&](std::uint8_t value) {
        ASSERT_TRUE(deliver(kSide, kSide, frameOf(value))) << "frame " << int{value};
        ASSERT_TRUE(eventually([&] { return s.frameCount() == count + 1; }));
        ++count;
    };
    deliverAndCount(1); // drawn: the display interval has passed since the start
    ASSERT_EQ(draws(), 1u);
    // Six more frames, each filled with its own value 2 to 7, against at most three buffers. A
    // buffer that is not held back is therefore filled again, and its bytes no longer equal the 1
    // of the drawn frame.
    for (std::uint8_t value = 2; value < 8; ++value)
        deliverAndCount(value);
    ASSERT_EQ(draws(), 1u) << "the later frames came within the display interval";
    {
        // The pixels are copied while the lock is held, so the pointer stays valid and the
        // comparison below works on a private copy.
        const wire::RecursiveMutexLock lock(s.frameLock());
        ASSERT_NE(s.lastRawFrame(), nullptr);
        const std::vector<std::uint8_t> shown(s.lastRawFrame(), s.lastRawFrame() + kSide * kSide);
        if (GetParam().kept)
            EXPECT_EQ(shown, frameOf(1)) << "the shown frame's buffer was filled again";
        else
            EXPECT_NE(shown, frameOf(1)) << "with two buffers none is kept from the stream";
    }
    // One buffer is missing from the queue exactly when it is kept: 2 of 3 are queued in the first
    // case, and 2 of 2 in the second.
    EXPECT_EQ(producer.queuedBuffers(), GetParam().kept ? GetParam().budgetMb - 1 : GetParam().budgetMb);
    EXPECT_TRUE(s.StopThread());
    EXPECT_TRUE(s.StartPlaying()) << "every buffer, the kept one too, is queued for the next Play";
    EXPECT_EQ(producer.queuedBuffers(), GetParam().budgetMb);
    {
        // With all buffers queued again the producer may fill any of them, so the pointer to the
        // last raw frame must have been dropped by the time StartPlaying returns.
        const wire::RecursiveMutexLock lock(s.frameLock());
        EXPECT_EQ(s.lastRawFrame(), nullptr) << "its buffer is in the queue again";
    }
    EXPECT_TRUE(s.StopThread());
}

INSTANTIATE_TEST_SUITE_P(Buffers, LastShownFrameTest,
                         ::testing::Values(KeptFrameCase{"three_keep_one", 3, true},
                                           KeptFrameCase{"two_keep_none", 2, false}),
                         [](const auto& c) { return std::string(c.param.name); });

// Frames every 5 ms against a rate of 20 per second: drawing follows the rate and does not stop after
// the first frame.
TEST_F(AcquisitionTest, ASteadyStreamFasterThanTheRateIsDrawnAtTheRate) {
    CameraStream& s = prepare();
    constexpr std::uint32_t kRate = 20;
    s.setMaximumDisplayRate(kRate);
    ASSERT_TRUE(s.StartPlaying());
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t delivered = 0;
    // A pause of 5 ms per frame gives at most about 300 frames in 1.5 s, while a rate of 20 per
    // second allows about 30 to be drawn.
    while (std::chrono::steady_clock::now() - start < 1500ms) {
        std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(deliver(64, 48));
        ++delivered;
    }
    ASSERT_TRUE(eventually([&] { return s.frameCount() == delivered; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(s.StopThread());
    const double drawn = static_cast<double>(draws());
    // Checks the test's own premise: on a machine too slow to deliver more than three times what
    // is drawn, the bounds below would say nothing about the rate.
    EXPECT_GT(delivered, 3 * drawn) << "the stream was not faster than the rate";
    // The lower bound is 0.6 x 20 x 1.5 = 18 frames and leaves room for a busy machine. The upper
    // bound uses the time really measured, for 1.5 s about 20 x 1.5 + 2 = 32.
    EXPECT_GE(drawn, 0.6 * kRate * 1.5)
        << drawn << " of " << delivered << " frames drawn in " << seconds << " s";
    EXPECT_LE(drawn, kRate * seconds + 2)
        << drawn << " of " << delivered << " frames drawn in " << seconds << " s";
}

TEST_F(AcquisitionTest, VideoOffCountsWithoutDrawing) {
    CameraStream& s = play();
    // Switched while the thread is running. Frames keep being counted, which the helper relies on,
    // and drawing resumes with the first frame after video is turned on again.
    s.setShowVideo(false);
    frame(s, 64, 48);
    frame(s, 64, 48);
    EXPECT_EQ(draws(), 0u);
    s.setShowVideo(true);
    frame(s, 64, 48);
    EXPECT_EQ(draws(), 1u);
    EXPECT_TRUE(s.StopThread());
}

// ---- Statistics ------------------------------------------------------------------------------------

TEST_F(AcquisitionTest, SamplesEveryRecordPerFrameWhileTheWindowIsOpen) {
    producer.streamInfo = {{0, 10}, {1400, 0x80000000u}, {3, 7}}; // 1403 cannot be asked
    CameraStream& s = makeStream();
    // The list is built before SetupStream, and the host's statistics window is marked open before
    // playing starts, so the very first frame is already sampled.
    s.BuildStatisticsList();
    ASSERT_TRUE(s.SetupStream());
    host.statisticsOpen = true;
    std::this_thread::sleep_for(150ms); // past any posting of another test in this process
    ASSERT_TRUE(s.StartPlaying());
    const auto& records = s.statistics();
    ASSERT_EQ(records.size(), 4u);
    ASSERT_TRUE(deliver(64, 48));
    // The records are sampled in list order, so once the last one has its sample the three before
    // it have been dealt with too. Waiting on an earlier one could stop the stream too soon.
    ASSERT_TRUE(eventually([&] { return records[3].count.load() == 1; }));
    EXPECT_TRUE(s.StopThread());

    // After a single sample the last value and the average are the same.
    EXPECT_EQ(records[0].last.load(), 10u);
    EXPECT_EQ(records[0].average.load(), 10u);
    EXPECT_EQ(records[1].count.load(), 0u) << "a sample of 0x7FFFFFFF or more is not taken";
    EXPECT_EQ(records[2].count.load(), 0u) << "a failed query is not a sample";
    EXPECT_EQ(records[3].last.load(), 7u);
    // The record whose value 0x80000000 was rejected is still reported to the host, though its
    // count stays 0. The one whose query failed is not reported at all.
    EXPECT_EQ(host.statisticsUpdates,
              (std::vector<const StatisticsRecord*>{&records[0], &records[1], &records[3]}));
}

TEST_F(AcquisitionTest, NoSampleIsTakenWhileTheStatisticsWindowIsClosed) {
    producer.streamInfo = {{0, 10}, {3, 7}};
    CameraStream& s = makeStream();
    s.BuildStatisticsList();
    ASSERT_TRUE(s.SetupStream());
    ASSERT_TRUE(s.StartPlaying());
    frame(s, 64, 48);
    EXPECT_TRUE(s.StopThread());
    // With the window closed the producer is not even asked, so the sampling costs nothing per
    // frame.
    EXPECT_EQ(producer.callCount("DSGetStreamInfo"), 0);
    EXPECT_EQ(s.statistics()[0].count.load(), 0u);
}

// ---- A thread that does not end in time ----------------------------------------------------------

TEST_F(AcquisitionTest, StreamIsNotReleasedUnderAStalledThread) {
    std::mutex stallMutex;
    std::condition_variable stallChanged;
    bool stalled = false;
    bool release = false;
    // Runs on the acquisition thread inside the draw and holds it there. It first reports that it
    // has arrived, then waits; the wait gives up the mutex, so the test can read stalled and later
    // set release.
    host.onDraw = [&] {
        std::unique_lock lock(stallMutex);
        stalled = true;
        stallChanged.notify_all();
        stallChanged.wait(lock, [&] { return release; });
    };
    std::uint64_t firstRevoke = 0;
    // Notes the host's sequence mark at the first DSRevokeBuffer only; 0 means none has been seen.
    // Comparing it with the mark of the last finished draw tells which came first.
    producer.onCall = [&](const std::string& call) {
        if (call == "DSRevokeBuffer" && firstRevoke == 0)
            firstRevoke = host.mark();
    };
    CameraStream& s = play();
    ASSERT_TRUE(deliver(64, 48));
    {
        std::unique_lock lock(stallMutex);
        // Waits until the thread is known to be inside the draw. Without this StopThread might
        // find it still waiting for a frame and end it normally.
        ASSERT_TRUE(stallChanged.wait_for(lock, 5s, [&] { return stalled; }));
    }
    // StopThread gives up after its wait; the thread still runs.
    EXPECT_TRUE(s.StopThread());
    EXPECT_TRUE(s.playing());
    EXPECT_FALSE(s.StopThread()) << "a thread given up on is no longer the window's to stop";
    ASSERT_TRUE(boxes.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_FALSE(s.StartPlaying()) << "no second thread on the same stream";
    ASSERT_EQ(boxes.boxes.size(), 1u) << "Play says once why it does nothing";
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
    EXPECT_NE(boxes.boxes[0].text.indexOf(QStringLiteral("has not ended")), -1) << boxTexts()[0];

    // ReleaseStream below blocks the test's own thread until the acquisition thread has ended, so
    // the release has to come from another one. The 300 ms delay lets ReleaseStream start while
    // the draw is still held.
    std::thread unstall([&] {
        std::this_thread::sleep_for(300ms);
        const std::lock_guard lock(stallMutex);
        release = true;
        stallChanged.notify_all();
    });
    EXPECT_TRUE(s.ReleaseStream());
    unstall.join();
    EXPECT_FALSE(s.playing());
    ASSERT_NE(firstRevoke, 0u);
    const auto guard = host.lock();
    // The first revoke must carry a later mark than the end of the last draw, which proves that
    // ReleaseStream waited for the thread before giving buffers back.
    EXPECT_GT(firstRevoke, host.lastDrawEnd) << "a buffer was revoked while the thread still drew";
    // The callback refers to local variables of this test, while the fixture may still call the
    // producer when it is torn down, so it is removed before they go out of scope.
    producer.onCall = nullptr;
}

// ---- Every supported pixel format, converted as Pixmill converts it ----------------------------------

struct FormatCase {
    const char* name;
    std::uint32_t code;
};

class PixelFormatTest : public AcquisitionTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    // Plays a camera of the case's format, delivers one 64 x 48 frame of random bytes (seeded) and stops
    // once it is drawn; the bytes delivered, or none when that failed.
    std::vector<std::uint8_t> drawOneRandomFrame(std::uint32_t seed) {
        // Written before play(), which prepares the stream from the device's registers and thereby
        // fixes the payload size used below.
        setDeviceRegister(R::kPixelFormat, GetParam().code);
        CameraStream& s = play();
        host.copyFrames = true;
        // A fixed seed makes a failing format fail with the same bytes on each run.
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes(s.payloadSize());
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        // A failed delivery skips the wait. The stream is stopped in either case, so callers can
        // read host.draws without the lock, and an empty result tells them that no frame was
        // drawn.
        const bool drawn = deliver(64, 48, bytes) && eventually([&] { return draws() == 1; });
        EXPECT_TRUE(s.StopThread());
        return drawn ? bytes : std::vector<std::uint8_t>{};
    }
};

// What Pixmill's command dispatcher makes of the frame, with the counts the application passes.
std::vector<std::uint8_t> expectedBgr(std::uint32_t code, std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& frame) {
    const std::uint32_t pixels = width * height;
    std::vector<std::uint8_t> bgr(std::size_t{pixels} * 3);
    std::vector<std::uint8_t> unpack(std::size_t{pixels} * 6);
    CommandRecord record{};
    record.record.image = ImageDescriptor{code, width, height, 0, frame.data()};
    // The three ranges are the 8-bit Bayer codes, the 10 and 12-bit ones stored in 16 bits, and
    // the packed 10 and 12-bit ones. Whatever else the test passes in is monochrome.
    const bool bayer = (code >= 0x01080008 && code <= 0x0108000B) ||
                       (code >= 0x0110000C && code <= 0x01100013) ||
                       (code >= 0x010C0026 && code <= 0x010C002D);
    record.command = bayer ? kPixmillCommandBayerToBgr : kPixmillCommandMonoToGrey;
    // 0x010C0026 has 0x0C in bits 16 to 23, that is 12 bits per pixel, which marks a packed
    // format.
    const bool packed = ((code >> 16) & 0xFF) == 12;
    // For 64 x 48 = 3072 pixels the count is 4608 for packed formats, 18432 for other Bayer
    // formats and 6144 for other mono formats.
    const std::uint32_t count = packed ? pixels * 3 / 2 : (bayer ? pixels * 6 : pixels * 2);
    const std::uint32_t packedCount = pixels * 3 / 2;
    Query(0, &record, bgr.data(), &count, unpack.data(), &packedCount);
    return bgr;
}

TEST_P(PixelFormatTest, DrawsTheFrameAsPixmillConvertsIt) {
    const std::uint32_t code = GetParam().code;
    const std::vector<std::uint8_t> bytes = drawOneRandomFrame(code);
    ASSERT_FALSE(bytes.empty()) << "no frame drawn";
    const RecordingStreamHost::Draw& drawn = host.draws[0];
    EXPECT_EQ(drawn.width, 64u);
    EXPECT_EQ(drawn.height, 48u);
    // Mono8 is handed to the host as delivered, one byte per pixel, so there is no conversion to
    // compare and the test ends here.
    if (code == kMono8) {
        EXPECT_EQ(drawn.bytesPerPixel, 1u);
        EXPECT_EQ(drawn.pixels, bytes);
        return;
    }
    EXPECT_EQ(drawn.bytesPerPixel, 3u);
    const std::vector<std::uint8_t> expected = expectedBgr(code, 64, 48, bytes);
    EXPECT_EQ(drawn.pixels, expected);
    // The expected buffer starts out as zeros. If neither side converted anything, both would be
    // equal and black, and the comparison above alone would pass.
    EXPECT_NE(drawn.pixels, std::vector<std::uint8_t>(expected.size(), 0)) << "nothing was converted";
}

// The 8-bit Bayer cell rule, by hand: B and R from their sites, G the rounded mean of the two greens.
std::vector<std::uint8_t> expectedHalfBgr(std::uint32_t code, std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t> bgr;
    // Steps through whole 2 x 2 cells; a last odd row or column would be left out. A 64 x 48 frame
    // gives 32 x 24 cells, or 768 pixels of 3 bytes.
    for (std::uint32_t y = 0; y + 1 < height; y += 2) {
        for (std::uint32_t x = 0; x + 1 < width; x += 2) {
            const int a = frame[y * width + x];           // top left
            const int b = frame[y * width + x + 1];       // top right
            const int c = frame[(y + 1) * width + x];     // bottom left
            const int d = frame[(y + 1) * width + x + 1]; // bottom right
            int blue = 0;
            int green = 0;
            int red = 0;
            // The code tells which corner holds which colour. The two greens lie on one diagonal,
            // a and d or b and c, with red and blue on the other.
            switch (code) {
            case 0x01080008: // GR
                // Adding 1 before halving rounds a half upwards: greens of 10 and 13 give 24 / 2 =
                // 12. The sum is formed in int, so 255 and 255 do not overflow.
                red = b, blue = c, green = (a + d + 1) / 2;
                break;
            case 0x01080009: // RG
                red = a, blue = d, green = (b + c + 1) / 2;
                break;
            case 0x0108000A: // GB
                blue = b, red = c, green = (a + d + 1) / 2;
                break;
            // Reached for 0x0108000B only, since the caller compares this result just for the four
            // 8-bit Bayer codes.
            default: // BG
                blue = a, red = d, green = (b + c + 1) / 2;
                break;
            }
            bgr.insert(bgr.end(), {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                   static_cast<std::uint8_t>(red)});
        }
    }
    return bgr;
}

// A window showing the picture at half size or less gets the frame demosaiced to half size beside the
// whole conversion, which stays what it was (snapshots read it): for the 8-bit Bayer codes only.
TEST_P(PixelFormatTest, AHalfSizeViewGetsAHalfSizePictureBesideTheWholeFrame) {
    const std::uint32_t code = GetParam().code;
    // Set before the stream plays, so the only frame delivered is already drawn with the half-size
    // view in effect.
    host.showHalfSize = true;
    const std::vector<std::uint8_t> bytes = drawOneRandomFrame(code + 1);
    ASSERT_FALSE(bytes.empty()) << "no frame drawn";
    const RecordingStreamHost::Draw& drawn = host.draws[0];
    // The half-size picture must appear for these four codes and must be absent for all others,
    // including the 10 and 12-bit Bayer formats.
    const bool bayer8 = code >= 0x01080008 && code <= 0x0108000B;
    EXPECT_EQ(drawn.halfSize, bayer8);
    // Mono8 is left out because it is drawn without conversion and has no BGR picture to compare.
    if (code != kMono8) {
        EXPECT_EQ(drawn.pixels, expectedBgr(code, 64, 48, bytes)) << "the whole frame is converted as before";
    }
    if (bayer8) {
        EXPECT_EQ(drawn.halfSizePixels, expectedHalfBgr(code, 64, 48, bytes));
    }
}

// Every entry runs both tests above. Bits 16 to 23 of the codes give the storage: 0x08 for one
// byte, 0x10 for two bytes and 0x0C for packed pixels, so Mono10 and Mono12 both take 16 bits
// while their packed forms take 12.
INSTANTIATE_TEST_SUITE_P(
    Supported, PixelFormatTest,
    ::testing::Values(FormatCase{"Mono8", 0x01080001}, FormatCase{"Mono10", 0x01100003},
                      FormatCase{"Mono10Packed", 0x010C0004}, FormatCase{"Mono12", 0x01100005},
                      FormatCase{"Mono12Packed", 0x010C0006}, FormatCase{"BayerGR8", 0x01080008},
                      FormatCase{"BayerRG8", 0x01080009}, FormatCase{"BayerGB8", 0x0108000A},
                      FormatCase{"BayerBG8", 0x0108000B}, FormatCase{"BayerGR10", 0x0110000C},
                      FormatCase{"BayerRG10", 0x0110000D}, FormatCase{"BayerGB10", 0x0110000E},
                      FormatCase{"BayerBG10", 0x0110000F}, FormatCase{"BayerGR12", 0x01100010},
                      FormatCase{"BayerRG12", 0x01100011}, FormatCase{"BayerGB12", 0x01100012},
                      FormatCase{"BayerBG12", 0x01100013}, FormatCase{"BayerGR10Packed", 0x010C0026},
                      FormatCase{"BayerRG10Packed", 0x010C0027}, FormatCase{"BayerGB10Packed", 0x010C0028},
                      FormatCase{"BayerBG10Packed", 0x010C0029}, FormatCase{"BayerGR12Packed", 0x010C002A},
                      FormatCase{"BayerRG12Packed", 0x010C002B}, FormatCase{"BayerGB12Packed", 0x010C002C},
                      FormatCase{"BayerBG12Packed", 0x010C002D}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace varda::testing
