// Stream counters: written by the receiver thread and the stream's calls, read by DSGetStreamInfo on any
// thread. Relaxed atomics: each value is exact on its own; values are not a consistent snapshot together.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvan {

struct StreamStatistics {
    std::atomic<uint64_t> framesDelivered{0};
    std::atomic<uint64_t> framesComplete{0};
    std::atomic<uint64_t> framesIncomplete{0};
    std::atomic<uint64_t> framesSkipped{0};
    std::atomic<uint64_t> lostNoBuffer{0};
    std::atomic<uint64_t> packetsReceived{0};
    std::atomic<uint64_t> packetsMissing{0};
    std::atomic<uint64_t> resendRequests{0};
    std::atomic<uint64_t> packetsRecovered{0};
    std::atomic<uint64_t> packetsDropped{0};
    std::atomic<uint64_t> packetsPlacedDirectly{0}; // payloads the kernel wrote straight into their place
    std::atomic<uint64_t> packetSizeChanges{0};     // frames whose data packets had another size than before
    std::atomic<uint64_t> receiveCalls{0};          // recvmmsg calls, or walks over the ring's filled blocks
    std::atomic<uint64_t> checksumsComputed{0};     // UDP checksums verified here, not by the kernel
    std::atomic<uint64_t> payloadBytes{0};
    std::atomic<uint64_t> bandwidthMbps{0};
    std::atomic<uint64_t> frameRate{0};
    std::atomic<uint64_t> lastDeliveryNs{0}; // steady_clock nanoseconds of the last delivered frame
    std::atomic<uint64_t> lastPayloadSize{0};
    std::atomic<uint64_t> receivePath{0}; // 1 socket, 2 packet-socket ring (ReceivePath values)

    static void add(std::atomic<uint64_t>& counter, uint64_t n = 1) {
        counter.fetch_add(n, std::memory_order_relaxed);
    }
    // For the per-packet counters, which only the receiver's batches and the assembler write, always
    // under the receiver's assembler lock: a plain load and store, not a locked instruction per packet.
    // Readers still see every value whole.
    static void count(std::atomic<uint64_t>& counter, uint64_t n = 1) {
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
};

} // namespace corvan
