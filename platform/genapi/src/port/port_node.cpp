// PortNode: forwarding to the connected IPort, byte swapping and cross-register cache invalidation.
#include "port/port_node.h"

#include "nodes/node_map.h"
#include "nodes/parse_values.h"
#include "port/register_access.h"
#include "xml/element.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace genapi {

using namespace GenApi;

namespace {

// SwapEndianess: the port delivers 32-bit words in the other byte order.
void swapWords(uint8_t* bytes, int64_t length) {
    for (int64_t i = 0; i + 4 <= length; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

} // namespace

PortNode::PortNode(NodeMap& map, const xml::Element& element) : Node(map, element, intfIPort) {
    swapEndianess_ = parseYesNo(element.childText("SwapEndianess"), false);
}

EAccessMode PortNode::ownAccessMode() {
    return port_ ? port_->GetAccessMode() : NA;
}

void PortNode::read(void* buffer, int64_t address, int64_t length) {
    if (!port_)
        fail<GenICam::AccessException>("no port is connected");
    try {
        port_->Read(buffer, address, length);
    } catch (const GenICam::GenericException&) {
        throw;
    } catch (const std::exception& error) {
        fail<GenICam::AccessException>(std::string("reading failed: ") + error.what());
    }
    if (swapEndianess_)
        swapWords(static_cast<uint8_t*>(buffer), length);
}

void PortNode::write(const void* buffer, int64_t address, int64_t length) {
    if (!port_)
        fail<GenICam::AccessException>("no port is connected");
    try {
        if (swapEndianess_) {
            std::vector<uint8_t> swapped(static_cast<const uint8_t*>(buffer),
                                         static_cast<const uint8_t*>(buffer) + length);
            swapWords(swapped.data(), length);
            port_->Write(swapped.data(), address, length);
        } else {
            port_->Write(buffer, address, length);
        }
    } catch (const GenICam::GenericException&) {
        throw;
    } catch (const std::exception& error) {
        fail<GenICam::AccessException>(std::string("writing failed: ") + error.what());
    }
}

void PortNode::buildIndex() {
    fixed_.clear();
    moving_.clear();
    longestFixed_ = 0;
    for (RegisterAccess* registerAccess : registers_) {
        const auto range = registerAccess->fixedRange();
        if (range && !range->empty() && !range->wraps() &&
            range->length <= static_cast<uint64_t>(kMaxRegisterLength)) {
            fixed_.emplace_back(range->start, registerAccess);
            longestFixed_ = std::max(longestFixed_, range->length);
        } else {
            moving_.push_back(registerAccess);
        }
    }
    std::sort(fixed_.begin(), fixed_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void PortNode::invalidateOverlapping(int64_t address, int64_t length, const RegisterAccess* except) {
    const AddressRange written = AddressRange::of(address, length);
    if (written.empty())
        return;
    const auto drop = [&](RegisterAccess* registerAccess) {
        if (registerAccess == except || !registerAccess->overlapsCached(written))
            return;
        registerAccess->drop();
        map().changed(registerAccess->owner());
    };
    if (written.wraps()) {
        // Rare enough (a write running past the top of the address space) to ask every register.
        for (const auto& entry : fixed_)
            drop(entry.second);
    } else if (!fixed_.empty()) {
        // A fixed register can overlap only if it starts at most longestFixed_ - 1 bytes before the
        // write and no later than its last byte.
        const uint64_t reach = longestFixed_ - 1;
        const uint64_t firstStart = written.start > reach ? written.start - reach : 0;
        auto it = std::lower_bound(fixed_.begin(), fixed_.end(), firstStart,
                                   [](const auto& entry, uint64_t start) { return entry.first < start; });
        for (; it != fixed_.end() && it->first <= written.last(); ++it)
            drop(it->second);
    }
    for (RegisterAccess* registerAccess : moving_)
        drop(registerAccess);
}

void PortNode::Read(void* Buffer, int64_t Address, int64_t Length) {
    auto operation = map().operation();
    if (Length < 0)
        fail<GenICam::InvalidArgumentException>("negative length");
    read(Buffer, Address, Length);
}

void PortNode::Write(const void* Buffer, int64_t Address, int64_t Length) {
    auto operation = map().operation();
    if (Length < 0)
        fail<GenICam::InvalidArgumentException>("negative length");
    write(Buffer, Address, Length);
    invalidateOverlapping(Address, Length, nullptr);
}

} // namespace genapi
