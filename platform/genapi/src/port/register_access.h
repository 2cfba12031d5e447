// RegisterAccess: address, length, port and per-register cache of one register node.
#pragma once

#include "nodes/value_source.h"
#include "port/address_range.h"

#include <GenApi/types.h>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace genapi {

namespace xml {
struct Element;
}
class Linker;
class Node;
class PortNode;

// The longest register the engine reads or writes. The length may come from the device (pLength),
// so it bounds what one read allocates and how long it takes: over GVCP a register travels in
// READMEM chunks of at most 536 bytes, and 1 MiB already means about 2000 round trips. Registers of
// real descriptions (lookup tables, user data, file-access buffers) stay far below it.
inline constexpr int64_t kMaxRegisterLength = int64_t{1} << 20;

// Owned by a register node (IntReg, MaskedIntReg, StructEntry, FloatReg, StringReg, Register); used
// under the node map's lock. The cache remembers the address it was read from, so a register whose
// address follows a selector (pIndex, pAddress) never serves bytes read for another selection.
class RegisterAccess {
public:
    RegisterAccess(Node& owner, const xml::Element& element);
    void link(Linker& linker, const xml::Element& element);

    Node& owner() const { return owner_; }
    GenApi::EAccessMode accessMode();
    GenApi::ECachingMode caching() const { return caching_; }
    // Address: the sum of every Address, pAddress and pIndex * Offset element.
    int64_t address();
    int64_t length();

    // The register's bytes (cached when allowed and valid for the current address). The span stays
    // valid until the next call on this register.
    std::span<const uint8_t> read(bool ignoreCache);
    // Writes exactly length() bytes; then updates (WriteThrough) or drops the cache and reports the
    // change, including to registers on the same port that overlap.
    void write(std::span<const uint8_t> bytes);

    // Address and length when neither depends on another node, else nullopt.
    std::optional<AddressRange> fixedRange() const;

    void drop() { cacheValid_ = false; }
    bool valid() const { return cacheValid_; }
    // True when the cache is valid and holds a byte of range.
    bool overlapsCached(const AddressRange& range) const;

private:
    struct Index {
        IntegerSource index;
        IntegerSource offset;
    };

    Node& owner_;
    PortNode* port_ = nullptr;
    GenApi::EAccessMode mode_ = GenApi::RO;
    GenApi::ECachingMode caching_ = GenApi::WriteThrough;
    uint64_t constantAddress_ = 0; // unsigned: Address elements may sum past 2^63
    std::vector<Node*> addressNodes_;
    std::vector<Index> indexes_;
    IntegerSource length_;

    // Cache, guarded by the node map's lock.
    std::vector<uint8_t> cache_;
    bool cacheValid_ = false;
    int64_t cachedAddress_ = 0;
};

} // namespace genapi
