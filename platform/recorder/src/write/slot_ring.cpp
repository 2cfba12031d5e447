// Free and filled queues of the recording's frame copies.
#include "write/slot_ring.h"

namespace recorder::detail {

SlotRing::SlotRing(size_t slots, size_t slotBytes) : slots_(slots) {
    free_.items.resize(slots);
    filled_.items.resize(slots);
    for (size_t i = 0; i < slots; ++i) {
        // Zero-filled, so that every page is mapped now rather than on the acquisition thread's first copy.
        slots_[i].data.assign(slotBytes, 0);
        free_.push(i);
    }
}

Slot* SlotRing::acquire() {
    const std::lock_guard lock(mutex_);
    if (free_.count == 0 || closed_) {
        return nullptr;
    }
    return &slots_[free_.pop()];
}

bool SlotRing::publish(Slot* slot) {
    const size_t index = static_cast<size_t>(slot - slots_.data());
    {
        const std::lock_guard lock(mutex_);
        if (closed_) {
            free_.push(index);
            return false;
        }
        filled_.push(index);
    }
    filledChanged_.notify_one();
    return true;
}

Slot* SlotRing::take(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    filledChanged_.wait(lock, stop, [this] { return filled_.count > 0; });
    if (filled_.count == 0) {
        closed_ = true;
        return nullptr;
    }
    return &slots_[filled_.pop()];
}

void SlotRing::release(Slot* slot) {
    const std::lock_guard lock(mutex_);
    free_.push(static_cast<size_t>(slot - slots_.data()));
}

} // namespace recorder::detail
