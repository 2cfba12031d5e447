// Sender throughput over loopback in each stream mode (unpaced, paced like a link, segmentation offload;
// frames prepared ahead, no packet delay) and the rendering cost of a frame. The receiving side drains with
// recvmmsg on its own thread, as a fast receiver would.
#include "stream/channel_sender.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <camsim/test_pattern.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace camsim {
namespace {

// Measures sending and rendering separately. For sending, a Drain binds a loopback port and counts
// datagrams on its own thread while the benchmark thread alternates a timed sendFrame with an
// untimed prepareNext. The counters of both sides are combined after the loop, so a run also shows
// how much of the traffic was received.
constexpr uint32_t kLoopback = 0x7F000001;

// Receives and discards datagrams until stopped.
class Drain {
public:
    // Port 0 lets the kernel pick a free port, which port() reports afterwards. The thread starts
    // last, once the socket is set up.
    Drain() {
        (void)socket_.bind({kLoopback, 0});
        // 64 << 20 is 67108864 bytes; Linux may silently cap the request at its configured limit.
        const int size = 64 << 20;
        ::setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
    }
    uint16_t port() const { return socket_.localEndpoint().port; }
    uint64_t received() const { return received_.load(std::memory_order_relaxed); }

private:
    void run(const std::stop_token& stop) {
        constexpr size_t kBatch = 64;
        std::vector<std::array<uint8_t, 16384>> buffers(kBatch);
        std::array<iovec, kBatch> io{};
        std::array<mmsghdr, kBatch> messages{};
        for (size_t i = 0; i < kBatch; ++i) {
            // The buffers and headers never move or resize, so they are wired up once and reused
            // for every batch.
            io[i] = {buffers[i].data(), buffers[i].size()};
            messages[i].msg_hdr.msg_iov = &io[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        while (!stop.stop_requested()) {
            pollfd p{socket_.fd(), POLLIN, 0};
            // The 20 ms timeout bounds how long an idle thread takes to notice a stop request.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            // MSG_DONTWAIT takes what is queued, up to 64 datagrams, instead of waiting for a full
            // batch.
            const int n = ::recvmmsg(socket_.fd(), messages.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (n > 0)
                received_.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        }
    }
    net::UdpSocket socket_ = net::UdpSocket::open();
    std::atomic<uint64_t> received_{0};
    // Declared last so that it is destroyed first: its destructor requests stop and joins while
    // the socket and counter still exist.
    std::jthread thread_;
};

// Arguments: packet size (SCPS), frame width, link speed in Mbit/s (0: unpaced), offload (0 or 1); frames
// are 1024 lines of Mono8.
void BM_SendFrame(benchmark::State& state) {
    Drain drain;
    LinkPacer::sharpenTimers();
    LinkPacer link(static_cast<uint32_t>(state.range(2)));
    ChannelSender sender(kLoopback, FaultInjector(1, 0, 0, 0), link, state.range(3) != 0);
    StreamJob job;
    job.sourceAddress = kLoopback;
    job.destination = {kLoopback, drain.port()};
    job.packetSize = static_cast<uint32_t>(state.range(0));
    job.geometry = {pfnc::Mono8, static_cast<uint32_t>(state.range(1)), 1024};
    // Prepares the first frame before timing starts; each pass then prepares the one after it.
    sender.prepareNext(job);
    const uint64_t bytes = payloadSize(job.geometry);
    for (auto _ : state) {
        job.timestamp += 1;
        sender.sendFrame(job);
        state.PauseTiming();
        sender.prepareNext(job); // rendered ahead, off the send path
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    // kIsRate divides by elapsed time. A 2048 x 1024 Mono8 frame is 2097152 payload bytes, about
    // 0.0168 Gbit, so 1000 frames per second show as 16.8.
    state.counters["Gbit/s"] =
        benchmark::Counter(static_cast<double>(bytes) * 8e-9 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["packets/frame"] =
        static_cast<double>(sender.counters().packets.load()) /
        static_cast<double>(std::max<uint64_t>(1, sender.counters().blocks.load()));
    // Datagrams still queued in the socket are not counted yet, so a value below 1 does not prove
    // loss.
    state.counters["received"] = static_cast<double>(drain.received()) /
                                 static_cast<double>(std::max<uint64_t>(1, sender.counters().packets.load()));
}
// Wall-clock time is used because time spent waiting for the pacer would be missing from CPU time.
BENCHMARK(BM_SendFrame)
    ->ArgNames({"packet", "width", "mbit", "offload"})
    ->Args({1500, 2048, 0, 0})
    ->Args({1500, 2048, 1000, 0})
    ->Args({1500, 2048, 10000, 0})
    ->Args({1500, 2048, 0, 1})
    ->Args({8192, 2048, 0, 0})
    ->Args({8192, 2048, 10000, 0})
    ->Args({8192, 2048, 0, 1})
    ->Args({9000, 4096, 0, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_RenderFrame(benchmark::State& state) {
    const FrameGeometry g{static_cast<uint32_t>(state.range(0)), 2048, 1024};
    std::vector<uint8_t> frame(payloadSize(g));
    uint64_t block = 1;
    for (auto _ : state) {
        // A new block id shifts the ramp by one level, so successive fills write different bytes.
        fillTestPattern(g, block++, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(frame.size()) * state.iterations());
}
// Mono8 takes the row-run path of fillTestPattern; the other two go through fillRange group by
// group.
BENCHMARK(BM_RenderFrame)
    ->Arg(pfnc::Mono8)
    ->Arg(pfnc::Mono12Packed)
    ->Arg(pfnc::RGB8)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace camsim

BENCHMARK_MAIN();
