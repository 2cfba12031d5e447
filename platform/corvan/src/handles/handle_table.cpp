// Handle table: slot allocation, generation checks and removal.
#include "handles/handle_table.h"

#include <algorithm>

namespace corvan {

namespace {
constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kGenerationBits = 12;
constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
} // namespace

uint32_t HandleTable::pack(ObjectKind kind, uint32_t generation, uint32_t index) {
    return (static_cast<uint32_t>(kind) << (kIndexBits + kGenerationBits)) | (generation << kIndexBits) |
           (index + 1);
}

HandleTable::~HandleTable() {
    std::vector<std::shared_ptr<Object>> open;
    {
        std::lock_guard lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.object) {
                open.push_back(std::move(slot.object));
                slot.object.reset();
            }
        }
    }
    // Producers first: closing one closes its devices and streams in order.
    std::stable_partition(open.begin(), open.end(),
                          [](const auto& o) { return o->kind() == ObjectKind::System; });
    for (auto& object : open) {
        object.reset();
    }
}

uint32_t HandleTable::add(std::shared_ptr<Object> object) {
    const ObjectKind kind = object->kind();
    std::lock_guard lock(mutex_);
    uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        if (slots_.size() >= kMaxSlots) {
            return 0;
        }
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    return pack(kind, slot.generation, index);
}

bool HandleTable::decode(uint32_t handle, ObjectKind kind, size_t& index) const {
    if ((handle >> (kIndexBits + kGenerationBits)) != static_cast<uint32_t>(kind)) {
        return false;
    }
    const uint32_t raw = handle & ((1u << kIndexBits) - 1);
    if (raw == 0 || raw > slots_.size()) {
        return false;
    }
    index = raw - 1;
    const Slot& slot = slots_[index];
    return slot.object && slot.generation == ((handle >> kIndexBits) & kGenerationMask) &&
           slot.object->kind() == kind;
}

std::shared_ptr<Object> HandleTable::lookup(uint32_t handle, ObjectKind kind) const {
    std::lock_guard lock(mutex_);
    size_t index = 0;
    if (!decode(handle, kind, index)) {
        return nullptr;
    }
    return slots_[index].object;
}

std::shared_ptr<Object> HandleTable::remove(uint32_t handle, ObjectKind kind, const Object* expected) {
    std::shared_ptr<Object> object;
    {
        std::lock_guard lock(mutex_);
        size_t index = 0;
        if (!decode(handle, kind, index)) {
            return nullptr;
        }
        Slot& slot = slots_[index];
        if (expected && slot.object.get() != expected) {
            return nullptr;
        }
        object = std::move(slot.object);
        slot.object.reset();
        // Generation 0 is skipped so that a handle is never all-zero in its middle bits by accident.
        slot.generation = (slot.generation + 1) & kGenerationMask;
        if (slot.generation == 0) {
            slot.generation = 1;
        }
        free_.push_back(static_cast<uint32_t>(index));
    }
    return object; // destroyed by the caller, outside the lock: destructors may close children
}

HandleTable& HandleTable::global() {
    static HandleTable table;
    return table;
}

} // namespace corvan
