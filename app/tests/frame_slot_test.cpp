// The triple buffer between the acquisition thread and the paint: the newest frame wins, nothing is
// copied or allocated once the frames have room, and a writer never waits for the reader.
#include "camera/stream/frame_slot.h"

#include <QColor>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace varda {
namespace {

void publishValue(FrameSlot& slot, std::uint8_t value) {
    FrameSlot::Frame& frame = slot.write();
    frame.prepare(4, 2, 1);
    std::memset(frame.data(), value, 8);
    slot.publish();
}

TEST(FrameSlotTest, NothingIsShownUntilAFrameIsPublishedAndTaken) {
    FrameSlot slot;
    EXPECT_EQ(slot.takeReady(), nullptr);
    EXPECT_EQ(slot.displayed(), nullptr);
    publishValue(slot, 7);
    EXPECT_EQ(slot.displayed(), nullptr) << "published is not yet shown";
    const FrameSlot::Frame* taken = slot.takeReady();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(slot.displayed(), taken);
    EXPECT_EQ(taken->pixels[0], 7);
    EXPECT_EQ(slot.takeReady(), nullptr) << "a frame is taken once";
    EXPECT_EQ(slot.displayed(), taken) << "and stays on screen";
}

TEST(FrameSlotTest, AFrameNotYetTakenIsReplacedByTheNext) {
    FrameSlot slot;
    publishValue(slot, 1);
    publishValue(slot, 2);
    publishValue(slot, 3);
    const FrameSlot::Frame* taken = slot.takeReady();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->pixels[0], 3);
}

TEST(FrameSlotTest, TheWriterNeverGetsTheFrameOnScreen) {
    FrameSlot slot;
    publishValue(slot, 1);
    const FrameSlot::Frame* shown = slot.takeReady();
    for (std::uint8_t value = 2; value < 10; ++value) {
        EXPECT_NE(&slot.write(), shown);
        publishValue(slot, value);
    }
    EXPECT_EQ(shown->pixels[0], 1) << "the frame on screen was not written while it was shown";
}

TEST(FrameSlotTest, ReservedFramesNeitherMoveNorRewrapWhileTheGeometryStays) {
    FrameSlot slot;
    slot.reserve(64, 48, 3);
    std::set<const std::uint8_t*> memory;
    std::set<const uchar*> images;
    for (int i = 0; i < 12; ++i) {
        FrameSlot::Frame& frame = slot.write();
        frame.prepare(64, 48, 3);
        memory.insert(frame.data());
        images.insert(frame.image.constBits());
        slot.publish();
        (void)slot.takeReady();
    }
    EXPECT_EQ(memory.size(), 3u) << "three frames, each keeping its memory";
    EXPECT_EQ(images, std::set<const uchar*>(memory.begin(), memory.end()))
        << "each image reads its frame in place";
}

TEST(FrameSlotTest, ImageWrapsTheRotatedGeometryAndFormat) {
    FrameSlot slot;
    FrameSlot::Frame& frame = slot.write();
    frame.prepare(3, 5, 3);
    EXPECT_EQ(frame.image.size(), QSize(3, 5));
    EXPECT_EQ(frame.image.format(), QImage::Format_RGB32) << "BGR8 is shown as Qt draws it fastest";
    EXPECT_EQ(frame.image.bytesPerLine(), 12) << "rows without padding";
    frame.prepare(5, 3, 1);
    EXPECT_EQ(frame.image.size(), QSize(5, 3));
    EXPECT_EQ(frame.image.format(), QImage::Format_Grayscale8);
}

// Marks on a grey frame go through a colour table over the same pixels; off, the frame is grey again.
TEST(FrameSlotTest, GreyMarksColourTheExtremesOverTheSamePixels) {
    FrameSlot::Frame frame;
    frame.prepare(4, 2, 1);
    const std::uint8_t values[8] = {0, 1, 128, 254, 255, 255, 0, 7};
    std::memcpy(frame.data(), values, sizeof values);
    frame.markGreyExtremes(true, false);
    ASSERT_EQ(frame.image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(frame.image.constBits(), frame.data()) << "no copy";
    EXPECT_EQ(frame.image.pixelColor(0, 1), QColor(255, 0, 0)) << "255";
    EXPECT_EQ(frame.image.pixelColor(2, 0), QColor(128, 128, 128));
    EXPECT_EQ(frame.image.pixelColor(0, 0), QColor(0, 0, 0)) << "0 stays black without bottom marks";
    frame.markGreyExtremes(true, true);
    EXPECT_EQ(frame.image.pixelColor(0, 0), QColor(0, 0, 255));
    frame.markGreyExtremes(false, false);
    EXPECT_EQ(frame.image.format(), QImage::Format_Grayscale8);
    FrameSlot::Frame colour;
    colour.prepare(2, 2, 3);
    colour.markGreyExtremes(true, true);
    EXPECT_EQ(colour.image.format(), QImage::Format_RGB32) << "a BGR8 frame is marked by its pixels";
}

// The rotation writes BGR8 from the start of the frame; widened in place, every pixel reads back with
// its own colour, the last one included (its fourth byte read lies beyond the BGR8 pixels).
TEST(FrameSlotTest, WidenedBgrPixelsKeepTheirColours) {
    for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 5u}, {7u, 2u}, {64u, 3u}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        FrameSlot::Frame frame;
        frame.prepare(width, height, 3);
        std::memset(frame.data(), 0xEE, frame.pixels.size()); // what the frame held before
        const std::size_t count = std::size_t{width} * height;
        for (std::size_t i = 0; i < count; ++i) {
            frame.data()[3 * i] = static_cast<std::uint8_t>(i);           // blue
            frame.data()[3 * i + 1] = static_cast<std::uint8_t>(100 + i); // green
            frame.data()[3 * i + 2] = static_cast<std::uint8_t>(200 - i); // red
        }
        frame.widenBgr();
        for (std::size_t i = 0; i < count; ++i) {
            const int x = static_cast<int>(i % width);
            const int y = static_cast<int>(i / width);
            ASSERT_EQ(frame.image.pixel(x, y),
                      qRgb(static_cast<std::uint8_t>(200 - i), static_cast<std::uint8_t>(100 + i),
                           static_cast<std::uint8_t>(i)))
                << "pixel " << i;
        }
    }
    FrameSlot::Frame grey;
    grey.prepare(2, 2, 1);
    std::memset(grey.data(), 9, 4);
    grey.widenBgr();
    EXPECT_EQ(grey.image.pixelColor(1, 1), QColor(9, 9, 9)) << "a grey frame stays as it is";
}

TEST(FrameSlotTest, ClearForgetsWhatWasShown) {
    FrameSlot slot;
    publishValue(slot, 1);
    (void)slot.takeReady();
    publishValue(slot, 2);
    slot.clear();
    EXPECT_EQ(slot.displayed(), nullptr);
    EXPECT_EQ(slot.takeReady(), nullptr);
}

TEST(FrameSlotTest, WriterAndReaderOnTwoThreadsSeeWholeFrames) {
    FrameSlot slot;
    slot.reserve(16, 16, 1);
    std::atomic<bool> done{false};
    std::jthread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            FrameSlot::Frame& frame = slot.write();
            frame.prepare(16, 16, 1);
            std::memset(frame.data(), i & 0xFF, 256);
            slot.publish();
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        if (const FrameSlot::Frame* frame = slot.takeReady(); frame != nullptr) {
            for (int b = 1; b < 256; ++b)
                torn += frame->pixels[static_cast<std::size_t>(b)] != frame->pixels[0];
        }
    }
    EXPECT_EQ(torn, 0) << "a frame taken for display is never written at the same time";
}

} // namespace
} // namespace varda
