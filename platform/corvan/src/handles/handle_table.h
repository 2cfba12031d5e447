// The table that turns 32-bit public handles into producer objects, with generation counters.
//
// A handle packs the object kind (4 bits), the slot's generation (12 bits) and the slot index + 1 (16 bits).
// Closing a handle bumps its slot's generation, so a stale handle, a forged one or one of the wrong kind is
// rejected rather than dereferenced. Objects are held by shared_ptr: a call that found an object keeps it
// alive even if another thread closes the handle meanwhile.
//
// Thread-safe: one mutex guards the slots; lookups hold it only to copy the shared_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace corvan {

enum class ObjectKind : uint32_t { System = 1, Interface = 2, Device = 3, Stream = 4, Buffer = 5, Event = 6 };

// Base of everything a handle can name.
class Object {
public:
    virtual ~Object() = default;
    virtual ObjectKind kind() const = 0;
};

class HandleTable {
public:
    static constexpr uint32_t kMaxSlots = 0xFFFF;

    HandleTable() = default;
    // Destroys what is still open (a program that exits without TLClose) while the table itself is still
    // usable, because closing an object removes its children's handles from this table.
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Stores the object and gives its new handle, or 0 when every slot is taken.
    uint32_t add(std::shared_ptr<Object> object);

    // The object named by the handle when it is live and of kind T, else null.
    template <class T>
    std::shared_ptr<T> find(uint32_t handle) const {
        std::shared_ptr<Object> object = lookup(handle, T::kKind);
        return std::static_pointer_cast<T>(std::move(object));
    }

    // Forgets the handle and gives its object back (null when the handle was not live or not of that kind).
    // With `expected`, only while the handle still names that object: a handle kept for later cleanup may
    // name a newer object once its slot's generation has come round again.
    std::shared_ptr<Object> remove(uint32_t handle, ObjectKind kind, const Object* expected = nullptr);

    // The process-wide table of the producer.
    static HandleTable& global();

private:
    struct Slot {
        uint32_t generation{1};
        std::shared_ptr<Object> object;
    };
    static uint32_t pack(ObjectKind kind, uint32_t generation, uint32_t index);
    std::shared_ptr<Object> lookup(uint32_t handle, ObjectKind kind) const;
    bool decode(uint32_t handle, ObjectKind kind, size_t& index) const; // caller holds mutex_

    mutable std::mutex mutex_; // guards slots_ and free_
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

} // namespace corvan
