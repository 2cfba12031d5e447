// The preallocated frame copies between the acquisition thread and the writer thread.
//
// Threads: acquire() and publish() run on the acquisition thread, take() and release() on the writer
// thread. One mutex guards both queues; it is held only to move an index, never while copying or writing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

namespace recorder::detail {

struct Slot {
    std::vector<uint8_t> data; // sized at start, never resized
    size_t size{0};
    uint64_t blockId{0};
    uint64_t deviceTimestamp{0};
};

class SlotRing {
public:
    SlotRing(size_t slots, size_t slotBytes);

    size_t slotCount() const { return slots_.size(); }
    // Acquisition thread: a free slot, or nullptr when the writer holds every slot.
    Slot* acquire();
    // Acquisition thread: hands a filled slot to the writer; false (the slot back to the free list) once
    // the writer has closed the ring.
    bool publish(Slot* slot);
    // Writer thread: the next filled slot in order; waits while none is there. After a stop request it
    // drains what was published, then closes the ring and returns nullptr.
    Slot* take(std::stop_token stop);
    // Writer thread: gives a written slot back.
    void release(Slot* slot);

private:
    // A fixed-capacity queue of slot indices; capacity is the slot count, so it never overflows.
    struct IndexQueue {
        std::vector<size_t> items;
        size_t head{0};
        size_t count{0};
        void push(size_t i) { items[(head + count++) % items.size()] = i; }
        size_t pop() {
            const size_t i = items[head];
            head = (head + 1) % items.size();
            --count;
            return i;
        }
    };

    std::vector<Slot> slots_;
    std::mutex mutex_; // guards free_, filled_ and closed_
    std::condition_variable_any filledChanged_;
    IndexQueue free_;
    IndexQueue filled_;
    bool closed_{false};
};

} // namespace recorder::detail
