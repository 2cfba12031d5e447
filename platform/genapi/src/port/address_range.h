// AddressRange: a span of bytes in a port's 64-bit address space, with overflow-free overlap tests.
#pragma once

#include <cstdint>
#include <limits>

namespace genapi {

// Register addresses are 64-bit unsigned on the device side (0x8000000000000000 is an address like
// any other), although IPort passes them as int64_t. All arithmetic here is unsigned, so ranges near
// either end of the address space neither overflow nor wrap into wrong answers.
struct AddressRange {
    uint64_t start = 0;
    uint64_t length = 0;

    static AddressRange of(int64_t address, int64_t length) {
        return {static_cast<uint64_t>(address), length > 0 ? static_cast<uint64_t>(length) : 0};
    }

    bool empty() const { return length == 0; }
    // The address of the last byte; meaningful for a range that is not empty.
    uint64_t last() const { return start + (length - 1); }
    // True when the range runs past the top of the address space and continues at 0.
    bool wraps() const { return length > 0 && length - 1 > std::numeric_limits<uint64_t>::max() - start; }

    // Ranges share a byte when one starts within the other. Modular differences make this hold for
    // a range that wraps as well: such a range overlaps the bytes it wrapped onto.
    bool overlaps(const AddressRange& other) const {
        if (empty() || other.empty())
            return false;
        return other.start - start < length || start - other.start < other.length;
    }
};

} // namespace genapi
