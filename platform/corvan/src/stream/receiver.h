// The receiver thread of one data stream. Two receive paths feed the FrameAssembler: the socket path
// (recvmmsg batches from the stream socket, payloads written straight into their place in the frame
// buffer where the next packets can be predicted) and the ring path (a PacketRing, payloads copied from
// the ring into their place; the socket keeps the port and drops what reaches it). Resend requests go to
// the device from a socket of their own.
//
// Threads: one std::jthread per stream, owned by the Receiver and started by its constructor; it stops
// when the Receiver is destroyed (stop token plus a wake event fd that interrupts poll). assemblerMutex_
// is held by the thread for each batch (the kernel may write into frame buffers only while it is held)
// and by API threads to start and stop acquisition, so a stopped acquisition never touches a buffer.
#pragma once

#include "gvcp/udp_socket.h"
#include "net/event_fd.h"
#include "stream/batch_pacer.h"
#include "stream/frame_assembler.h"
#include "stream/packet_ring.h"
#include "stream/rate_window.h"
#include "wire/mutex.h"

#include <array>
#include <cstdint>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace corvan {

class Receiver final : public ResendSink {
public:
    struct Setup {
        uint32_t deviceAddress{0}; // packets from any other sender are dropped
        uint32_t localAddress{0};  // resend requests leave from here
        uint16_t streamChannel{0};
        int ifIndex{0}; // the adapter a packet-socket ring listens on
    };

    Receiver(UdpSocket dataSocket, Setup setup, FrameSink& sink, StreamStatistics& stats);
    ~Receiver() override;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Chooses the receive path from the settings and starts reassembly. Status::AccessDenied when the
    // ring is asked for and the process may not open one, Status::Error when it cannot be set up.
    [[nodiscard]] Status startAcquisition(const FrameAssembler::Config& config);
    void stopAcquisition();

    void requestResend(uint64_t blockId, uint32_t firstPacket, uint32_t lastPacket,
                       bool extendedIds) override;

    static constexpr size_t kBatch = 64;

private:
    void run(const std::stop_token& stop);
    Status choosePath(ReceivePath wanted, size_t ringBytes) KIT_REQUIRES(assemblerMutex_);
    // Reads the socket until it is empty (or for a few full batches); returns how long to rest before the
    // next read.
    std::chrono::nanoseconds receiveFromSocket() KIT_REQUIRES(assemblerMutex_);
    size_t receiveBatch() KIT_REQUIRES(assemblerMutex_); // one recvmmsg: the datagrams it took
    void receiveFromRing() KIT_REQUIRES(assemblerMutex_);
    void updateRates(FrameAssembler::Clock::time_point now) KIT_REQUIRES(assemblerMutex_);

    UdpSocket socket_;
    UdpSocket resendSocket_;
    Setup setup_;
    StreamStatistics& stats_;
    net::EventFd wake_;
    uint16_t resendId_{0}; // receiver thread only (requestResend runs inside a batch)

    // Taken after the stream's control lock (start and stop come from there) and before its queue lock
    // (a batch hands frames to the stream through the FrameSink calls, which take it).
    wire::Mutex assemblerMutex_;
    FrameAssembler assembler_ KIT_GUARDED_BY(assemblerMutex_);
    PacketRing ring_ KIT_GUARDED_BY(assemblerMutex_);            // valid while the ring path is chosen
    bool directPlacement_ KIT_GUARDED_BY(assemblerMutex_){true}; // the stream setting, taken at start
    size_t datagramSize_ KIT_GUARDED_BY(assemblerMutex_){1472};  // UDP payload of the device's full packet
    size_t stagingSize_ KIT_GUARDED_BY(assemblerMutex_){0};
    std::vector<uint8_t> staging_ KIT_GUARDED_BY(assemblerMutex_);
    std::array<std::array<uint8_t, 32>, kBatch> headers_ KIT_GUARDED_BY(assemblerMutex_){};
    std::array<iovec, kBatch * 3> iovecs_ KIT_GUARDED_BY(assemblerMutex_){};
    std::array<mmsghdr, kBatch> messages_ KIT_GUARDED_BY(assemblerMutex_){};
    std::array<sockaddr_in, kBatch> senders_ KIT_GUARDED_BY(assemblerMutex_){};
    std::array<FrameAssembler::Prediction, kBatch> predictions_ KIT_GUARDED_BY(assemblerMutex_){};
    RateWindow rates_ KIT_GUARDED_BY(assemblerMutex_);
    BatchPacer pacer_ KIT_GUARDED_BY(assemblerMutex_);
    uint64_t seenFrames_ KIT_GUARDED_BY(assemblerMutex_){
        0}; // frames delivered when the rates were last looked at

    std::jthread thread_; // last: stopped and joined before the members it uses go away
};

// net.core.rmem_max, 0 when unreadable.
size_t kernelReceiveBufferMax();

} // namespace corvan
