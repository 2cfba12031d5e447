// Ring of rendered frames for sending ahead and resending behind.
#include "stream/frame_history.h"

#include <algorithm>

namespace camsim {

namespace {
constexpr size_t kMinSlots = 3;
constexpr size_t kMaxSlots = 16;

bool sameGeometry(const FrameGeometry& a, const FrameGeometry& b) {
    return a.pixelFormat == b.pixelFormat && a.width == b.width && a.height == b.height &&
           a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.pattern == b.pattern &&
           a.brightness == b.brightness;
}
} // namespace

bool FrameHistory::matches(const FrameSlot& s, const FrameGeometry& g, uint64_t blockId, bool extendedIds) {
    return s.valid && s.blockId == blockId && s.extendedIds == extendedIds && sameGeometry(s.geometry, g);
}

FrameSlot& FrameHistory::nextSlot(const FrameGeometry& geometry) {
    const size_t bytes = std::max<size_t>(1, static_cast<size_t>(payloadSize(geometry)));
    const size_t wanted = std::clamp(budget_ / bytes, kMinSlots, kMaxSlots);
    if (slots_.size() != wanted) {
        slots_.resize(wanted);
        next_ %= wanted;
    }
    return slots_[next_];
}

void FrameHistory::prepare(const FrameGeometry& geometry, uint64_t blockId, bool extendedIds) {
    FrameSlot& slot = nextSlot(geometry);
    if (matches(slot, geometry, blockId, extendedIds)) {
        return;
    }
    slot.valid = true;
    slot.payloadPackets = 0; // rendered, not sent yet
    slot.blockId = blockId;
    slot.extendedIds = extendedIds;
    slot.geometry = geometry;
    slot.data.resize(static_cast<size_t>(payloadSize(geometry)));
    fillTestPattern(geometry, blockId, slot.data);
}

FrameSlot& FrameHistory::frame(const FrameGeometry& geometry, uint64_t blockId, bool extendedIds) {
    prepare(geometry, blockId, extendedIds);
    FrameSlot& slot = slots_[next_];
    next_ = (next_ + 1) % slots_.size();
    return slot;
}

const FrameSlot* FrameHistory::find(uint64_t blockId, bool extendedIds) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const FrameSlot& s = slots_[i];
        // The slot about to be reused holds a frame that was only prepared, not sent.
        if (s.valid && s.payloadPackets != 0 && s.blockId == blockId && s.extendedIds == extendedIds) {
            return &s;
        }
    }
    return nullptr;
}

void FrameHistory::clear() {
    for (auto& s : slots_) {
        s.valid = false;
        s.payloadPackets = 0;
    }
}

} // namespace camsim
