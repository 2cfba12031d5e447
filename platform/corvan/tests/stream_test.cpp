// Stream: the buffer side the receiver thread sees (frame limit, queues), driven directly.
#include "api/producer_settings.h"
#include "gvcp/udp_socket.h"
#include "stream/stream.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace corvan {
namespace {

class StreamSink : public testing::Test {
protected:
    void SetUp() override {
        UdpSocket socket;
        ASSERT_EQ(UdpSocket::open({0x7F000001, 0}, socket), Status::Success);
        Stream::Setup setup;
        setup.packetSize = 1500;
        setup.deviceAddress = 0x7F000001;
        setup.localAddress = 0x7F000001;
        setup.settings = std::make_shared<ProducerSettings>();
        stream_ = std::make_shared<Stream>(std::move(setup), std::move(socket));
        for (auto& memory : memory_) {
            uint32_t handle = 0;
            ASSERT_EQ(stream_->announce(memory.data(), memory.size(), nullptr, handle), Status::Success);
            ASSERT_EQ(stream_->queue(handle), Status::Success);
        }
    }
    void TearDown() override { stream_->close(); }

    std::vector<std::vector<uint8_t>> memory_ =
        std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(64));
    std::shared_ptr<Stream> stream_;
};

// Frames overlap while resends are pending: the next one claims a buffer before the last is delivered.
// The count limits the frames that get a buffer, so no more than it are ever delivered.
TEST_F(StreamSink, FrameCountLimitsTheBuffersHandedOutNotOnlyThoseDelivered) {
    ASSERT_EQ(stream_->startAcquisition(2), Status::Success);
    BufferSlot* first = stream_->takeBuffer();
    BufferSlot* second = stream_->takeBuffer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(stream_->wantsFrames()) << "two frames have their buffers";
    stream_->deliver(first, FrameInfo{});
    EXPECT_FALSE(stream_->wantsFrames()) << "the second frame is still being filled";
    stream_->giveBack(second);
    EXPECT_TRUE(stream_->wantsFrames()) << "a buffer given back undelivered frees its place";
    EXPECT_EQ(stream_->stopAcquisition(), Status::Success);
}

TEST_F(StreamSink, UnlimitedCountKeepsWantingFrames) {
    ASSERT_EQ(stream_->startAcquisition(UINT64_MAX), Status::Success);
    for (int i = 0; i < 4; ++i) {
        BufferSlot* slot = stream_->takeBuffer();
        ASSERT_NE(slot, nullptr);
        stream_->deliver(slot, FrameInfo{});
        EXPECT_TRUE(stream_->wantsFrames());
    }
    EXPECT_EQ(stream_->takeBuffer(), nullptr) << "every buffer is filled";
}

} // namespace
} // namespace corvan
