// Fuzz target: hostile GVSP datagrams through the producer's packet path without sockets: header parsing,
// predicted placement and frame reassembly, with time running for resends and time-outs.
//
// Input: records of [control][length, 2 bytes][datagram]. Control bits 0-1 pick the source port (the
// device's, a stranger's, or not known), bit 2 delivers the packet into its predicted place when it is one,
// bits 3-7 advance the clock in 5 ms steps.
#include "fuzz_check.h"
#include "stream/frame_assembler.h"
#include "wire/byte_io.h"

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using namespace corvan;

using kitfuzz::require;

constexpr uint32_t kPacketSize = 28 + 8 + 100; // 100 payload bytes per data packet
constexpr size_t kBufferSize = 450;
constexpr size_t kBuffers = 4;
constexpr std::array<uint16_t, 3> kPorts{20202, 40404, 0};

// Buffers go round: a delivered one is queued again, as an application that keeps up would do.
class RecyclingSink final : public FrameSink, public ResendSink {
public:
    RecyclingSink() {
        for (size_t i = 0; i < kBuffers; ++i) {
            slots_[i] = BufferSlot{memory_[i].data(),   kBufferSize, nullptr, static_cast<uint32_t>(i + 1),
                                   BufferState::Queued, {}};
            queue_.push_back(&slots_[i]);
        }
    }
    bool wantsFrames() const override { return true; }
    BufferSlot* takeBuffer() override {
        if (queue_.empty())
            return nullptr;
        BufferSlot* slot = queue_.front();
        queue_.pop_front();
        require(slot->state == BufferState::Queued, "a buffer taken twice");
        slot->state = BufferState::Filling;
        return slot;
    }
    void deliver(BufferSlot* buffer, const FrameInfo& info) override {
        require(owned(buffer) && buffer->state == BufferState::Filling,
                "delivery of a buffer not being filled");
        require(info.bytesFilled <= buffer->size, "more bytes filled than the buffer holds");
        require(!info.complete() || info.packetsMissing == 0, "a complete frame with packets missing");
        ++(info.complete() ? complete : incomplete);
        buffer->state = BufferState::Queued;
        queue_.push_back(buffer);
    }
    void giveBack(BufferSlot* buffer) override {
        require(owned(buffer) && buffer->state == BufferState::Filling, "a buffer given back twice");
        buffer->state = BufferState::Queued;
        queue_.push_front(buffer);
    }
    void requestResend(uint64_t, uint32_t first, uint32_t last, bool) override {
        require(first <= last, "a resend of an empty range");
    }

    uint64_t complete = 0; // deliveries, as the stream counts them
    uint64_t incomplete = 0;

private:
    bool owned(const BufferSlot* buffer) const {
        return buffer >= slots_.data() && buffer < slots_.data() + slots_.size();
    }
    std::array<std::array<uint8_t, kBufferSize>, kBuffers> memory_{};
    std::array<BufferSlot, kBuffers> slots_{};
    std::deque<BufferSlot*> queue_;
};

// Counters only grow, and one packet moves them by a bounded amount.
class CounterWatch {
public:
    CounterWatch(const StreamStatistics& stats, const RecyclingSink& sink) : stats_(stats), sink_(sink) {
        take();
    }
    void check() {
        const auto before = values_;
        take();
        for (size_t i = 0; i < values_.size(); ++i)
            require(values_[i] >= before[i], "a counter went back");
        require(values_[kSkipped] - before[kSkipped] <= FrameAssembler::kWindowReach,
                "one packet skipped more frames than the window reaches");
        require(values_[kComplete] == sink_.complete && values_[kIncomplete] == sink_.incomplete,
                "frames counted other than delivered");
    }

private:
    enum Index { kComplete, kIncomplete, kSkipped, kMissing, kReceived, kCount };
    void take() {
        values_ = {stats_.framesComplete.load(), stats_.framesIncomplete.load(), stats_.framesSkipped.load(),
                   stats_.packetsMissing.load(), stats_.packetsReceived.load()};
    }
    const StreamStatistics& stats_;
    const RecyclingSink& sink_;
    std::array<uint64_t, kCount> values_{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecyclingSink sink;
    StreamStatistics stats;
    FrameAssembler assembler(sink, sink, stats);
    FrameAssembler::Config config;
    config.packetSize = kPacketSize;
    config.maxBufferSize = kBufferSize;
    config.settings.packetTimeoutMs = 10;
    config.settings.resendTimeoutMs = 20;
    config.settings.resendMaxRetries = 2;
    config.settings.frameTimeoutMs = 200;
    assembler.start(config);
    CounterWatch counters(stats, sink);

    FrameAssembler::Clock::time_point now{};
    std::array<FrameAssembler::Prediction, 8> predictions{};
    std::span<const uint8_t> input(data, size);
    while (input.size() >= 3) {
        const uint8_t control = input[0];
        const size_t length = std::min<size_t>(wire::loadBe16(input, 1) % 2048, input.size() - 3);
        const auto datagram = input.subspan(3, length);
        input = input.subspan(3 + length);
        now += std::chrono::milliseconds(5) * (control >> 3);
        assembler.onTimer(now);
        counters.check();

        const auto header = gvsp::parseHeader(datagram);
        if (!header)
            continue;
        std::span<const uint8_t> body = datagram.subspan(header->size());
        if ((control & 4) != 0 && header->format == gvsp::Format::Payload) {
            // The receiver's direct placement: the kernel writes the payload where the prediction says.
            const size_t predicted = assembler.predict(predictions);
            require(predicted <= predictions.size(), "more predictions than asked for");
            for (size_t i = 0; i < predicted; ++i) {
                const auto& p = predictions[i];
                if (p.blockId == header->blockId && p.packetId == header->packetId &&
                    p.headerSize == header->size() && body.size() <= p.length) {
                    if (!body.empty())
                        std::memmove(p.destination, body.data(), body.size());
                    body = {p.destination, body.size()};
                    break;
                }
            }
        }
        assembler.onPacket(*header, body, now, kPorts[control % kPorts.size()]);
        counters.check();
    }
    assembler.stop();
    counters.check();
    return 0;
}
