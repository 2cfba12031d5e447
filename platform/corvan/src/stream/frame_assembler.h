// Reassembly of GVSP blocks into frame buffers: per-block packet bitmaps, leader/trailer checks, resend
// requests for gaps with bounded retries, delivery complete or marked incomplete, in the camera's order
// (a frame that completes while an older one waits for resends is held until that one is done), and
// the counters.
//
// Single-threaded: owned by one Receiver and called only under its assembler mutex (the receiver thread
// per batch, API threads for start and stop). Allocates only in start(); nothing per frame or packet.
#pragma once

#include "api/producer_settings.h"
#include "gvsp/gvsp_packet.h"
#include "stream/frame_sink.h"
#include "stream/stream_statistics.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace corvan {

class FrameAssembler {
public:
    using Clock = std::chrono::steady_clock;

    struct Config {
        uint32_t packetSize{1500}; // the device's packet size (IP datagram bytes)
        StreamSettings settings;
        bool deviceResends{true}; // the device offers PACKETRESEND_CMD
        size_t maxBufferSize{0};  // largest announced buffer, sizes the packet bitmaps
    };

    // Where the receiver may let the kernel write a packet's payload directly.
    struct Prediction {
        uint64_t blockId{0};
        uint32_t packetId{0};
        uint8_t* destination{nullptr};
        size_t length{0};
        size_t headerSize{0};
    };

    FrameAssembler(FrameSink& sink, ResendSink& resend, StreamStatistics& stats);

    void start(const Config& config);
    // Gives every buffer in flight back to the sink undelivered.
    void stop();
    bool running() const { return running_; }
    // The device's source port once the first complete frame told it, 0 before.
    uint16_t sourcePort() const { return sourcePort_; }

    // Fills `out` with the next packets expected for the newest block that has a buffer; returns how many.
    size_t predict(std::span<Prediction> out) const;

    // One GVSP packet from the device's address: `body` is what follows the header, `sourcePort` the UDP
    // port it came from (0: not known). When body.data() is already the packet's place in the buffer (a
    // correct prediction) nothing is copied.
    void onPacket(const gvsp::Header& header, std::span<const uint8_t> body, Clock::time_point now,
                  uint16_t sourcePort = 0);
    // Resend scheduling and time-outs; call at least every nextDeadline().
    void onTimer(Clock::time_point now);
    Clock::time_point nextDeadline(Clock::time_point now) const;

    // Frames reassembled at once: enough for a fast camera while resends of older frames are pending.
    static constexpr size_t kMaxBlocks = 16;
    // How far ahead of the newest frame a leader may begin a frame at once. A leader farther ahead (or far
    // behind, a device that started counting again) begins a tentative frame that moves the window only
    // once a data packet of it follows, so that one stray packet never moves the window by more.
    static constexpr uint64_t kWindowReach = 256;

private:
    struct Block {
        bool active{false};
        uint64_t id{0};
        BufferSlot* buffer{nullptr}; // null: no buffer was queued, packets are discarded
        bool extended{false};
        bool leaderSeen{false};
        bool trailerSeen{false};
        bool oversize{false};
        uint32_t dataPackets{0};  // N, 0 while unknown
        uint64_t payloadBytes{0}; // from the leader, 0 while unknown
        uint32_t shortPacket{0};  // a packet shorter than the rest, taken for the last before N was known
        size_t shortPacketSize{0};
        uint32_t highestPacket{0};
        uint32_t received{0};
        FrameInfo info;
        Clock::time_point first{};
        Clock::time_point last{};
        Clock::time_point resendDue{};
        bool resendScheduled{false};
        bool superseded{false}; // a newer frame has begun: whatever this one still lacks is lost, not late
        bool tentative{false};  // begun by a leader outside the window's reach; no buffer, window unmoved
        uint16_t sourcePort{0}; // of the packet that began it
        // Finished while an older frame still waits for resends: held, with its buffer, until every older
        // frame is done, so that frames reach the sink in the camera's order.
        bool parked{false};
        uint64_t sequence{0}; // when it began (or was confirmed): older frames have smaller numbers
        uint32_t resendRounds{0};
        // Payload bytes of each data packet but the last: what the device's packet size gives when the
        // frame begins, and what its first data packet shows when the device has changed that size.
        size_t perPacket{0};
        std::vector<uint64_t> receivedBits;
        std::vector<uint64_t> requestedBits;
    };

    Block* findBlock(uint64_t id);
    // A packet of a block not being assembled: begins it (or a tentative one), or null when dropped.
    Block* beginBlock(const gvsp::Header& header, std::span<const uint8_t> body, Clock::time_point now,
                      uint16_t sourcePort);
    Block* openBlock(const gvsp::Header& header, Clock::time_point now, uint16_t sourcePort, bool tentative);
    // A tentative frame's first data packet: the device really continues there, the window follows it.
    void confirm(Block& b);
    // Frames from the newest to `id` (1 = the next one), 0 when `id` is not ahead within kWindowReach.
    uint64_t advanceTo(uint64_t id) const;
    bool isNext(uint64_t id) const;
    // A leader of the newest frame or at most this far behind it is late; farther behind, the device may
    // have started counting again.
    bool isLate(uint64_t id) const;
    static constexpr uint64_t kLateDistance = 256;
    void moveWindow(uint64_t id, bool extended, uint64_t skipped);
    void claimBuffer(Block& b);
    size_t payloadPerPacket(const Block& b) const { return b.perPacket; }
    // The data payload of a packet of `packetSize` IP bytes in the block's id form.
    static size_t payloadOf(uint32_t packetSize, bool extended);
    // A data packet of another size than the frame's (and not its short last one) means the device has
    // changed its packet size: false, the packet is dropped, and frames that begin afterwards lay out
    // their places for the new size (counted in packetSizeChanges).
    bool followPacketSize(Block& b, uint32_t packetId, size_t size);
    void placeData(Block& b, uint32_t packetId, std::span<const uint8_t> body);
    // The size the last data packet must have, 0 when the leader and N do not tell.
    size_t lastPacketSize(const Block& b) const;
    // Once N is known, a short packet that is not the last was not the device's: forget it.
    void recheckShortPacket(Block& b);
    void onLeader(Block& b, std::span<const uint8_t> body);
    void finish(Block& b, FrameStatus status);
    // True while a frame that began before b is still being assembled into a buffer.
    bool olderInFlight(const Block& b) const;
    // Hands the sink every held frame that no older frame holds up any more, oldest first.
    void releaseParked();
    void maybeComplete(Block& b);
    bool hasGap(const Block& b, bool quiet) const;
    void sendResends(Block& b, bool quiet);
    uint32_t missingData(const Block& b) const;
    static bool testBit(const std::vector<uint64_t>& bits, uint32_t i) {
        return (bits[i / 64] >> (i % 64)) & 1u;
    }
    static void setBit(std::vector<uint64_t>& bits, uint32_t i) { bits[i / 64] |= uint64_t{1} << (i % 64); }
    static void clearBit(std::vector<uint64_t>& bits, uint32_t i) {
        bits[i / 64] &= ~(uint64_t{1} << (i % 64));
    }

    FrameSink& sink_;
    ResendSink& resend_;
    StreamStatistics& stats_;
    Config config_;
    bool running_{false};
    uint32_t capacityPackets_{0}; // data packets a bitmap holds
    std::array<Block, kMaxBlocks> blocks_;
    bool haveNewest_{false};
    uint64_t newestId_{0};
    bool extendedIds_{false}; // the id form of the newest frame: packets of the other form are refused
    // Learnt from the first complete frame of a run: the id form is settled and packets from any other
    // source port (0 while not known) are strangers'.
    bool formSettled_{false};
    uint16_t sourcePort_{0};
    bool newestHasLeader_{false}; // a frame without one may not be followed by another begun without one
    uint64_t sequence_{0};        // numbers the frames in the order they begin
    uint32_t packetSize_{0};      // the device's packet size as its frames last showed it (IP bytes)
};

} // namespace corvan
