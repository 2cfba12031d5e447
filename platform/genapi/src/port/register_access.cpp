// RegisterAccess: address computation, caching modes and writes through the port.
#include "port/register_access.h"

#include "nodes/linker.h"
#include "nodes/node.h"
#include "nodes/node_map.h"
#include "nodes/parse_values.h"
#include "port/port_node.h"
#include "xml/element.h"

#include <algorithm>

namespace genapi {

using namespace GenApi;

RegisterAccess::RegisterAccess(Node& owner, const xml::Element& element) : owner_(owner) {
    mode_ = parseAccessMode(element.childText("AccessMode"), RO);
    caching_ = parseCachingMode(element.childText("Cachable"));
}

void RegisterAccess::link(Linker& linker, const xml::Element& element) {
    for (const xml::Element& child : element.children) {
        if (child.name == "Address") {
            const auto value = parseInteger(child.text);
            if (!value)
                descriptionFault(owner_.name(), child,
                                 "Address '" + std::string(child.text) + "' is no integer");
            constantAddress_ += static_cast<uint64_t>(*value);
        } else if (child.name == "pAddress") {
            Node* node = linker.require(owner_, child);
            owner_.addReadingChild(node);
            addressNodes_.push_back(node);
        } else if (child.name == "pIndex") {
            Node* node = linker.require(owner_, child);
            owner_.addReadingChild(node);
            Index index{IntegerSource(node), {}};
            if (const std::string_view offsetNode = child.attribute("pOffset"); !offsetNode.empty()) {
                Node* offset = linker.find(offsetNode);
                if (!offset)
                    descriptionFault(owner_.name(), child,
                                     "pOffset refers to the unknown node '" + std::string(offsetNode) + "'");
                owner_.addReadingChild(offset);
                index.offset = IntegerSource(offset);
            } else if (child.hasAttribute("Offset")) {
                const auto offset = parseInteger(child.attribute("Offset"));
                if (!offset)
                    descriptionFault(owner_.name(), child, "Offset is no integer");
                index.offset = IntegerSource(*offset);
            }
            indexes_.push_back(index);
        }
    }
    length_ = linker.integer(owner_, element, "Length", "pLength");
    if (!length_.isSet())
        descriptionFault(owner_.name(), element, "the register has no Length or pLength");
    const xml::Element* portReference = element.child("pPort");
    if (!portReference)
        descriptionFault(owner_.name(), element, "the register has no pPort");
    port_ = dynamic_cast<PortNode*>(linker.require(owner_, *portReference));
    if (!port_)
        descriptionFault(owner_.name(), *portReference,
                         "pPort '" + std::string(portReference->text) + "' is not a Port");
    port_->attach(this);
}

EAccessMode RegisterAccess::accessMode() {
    return Combine(mode_, port_->accessMode());
}

int64_t RegisterAccess::address() {
    uint64_t address = constantAddress_;
    for (Node* node : addressNodes_)
        address += static_cast<uint64_t>(node->readInteger(false));
    for (const Index& index : indexes_) {
        const int64_t offset = index.offset.isSet() ? index.offset.get() : length();
        address += static_cast<uint64_t>(index.index.get()) * static_cast<uint64_t>(offset);
    }
    return static_cast<int64_t>(address);
}

int64_t RegisterAccess::length() {
    const int64_t value = length_.get();
    if (value <= 0 || value > kMaxRegisterLength)
        owner_.fail<GenICam::OutOfRangeException>("register length " + std::to_string(value) +
                                                  " is not usable");
    return value;
}

std::span<const uint8_t> RegisterAccess::read(bool ignoreCache) {
    const int64_t where = address();
    const auto size = static_cast<std::size_t>(length());
    if (!ignoreCache && cacheValid_ && cachedAddress_ == where && cache_.size() == size)
        return cache_;
    cacheValid_ = false;
    cache_.resize(size);
    port_->read(cache_.data(), where, static_cast<int64_t>(size));
    cachedAddress_ = where;
    cacheValid_ = caching_ != NoCache;
    return cache_;
}

void RegisterAccess::write(std::span<const uint8_t> bytes) {
    const int64_t where = address();
    const auto size = static_cast<std::size_t>(length());
    if (bytes.size() != size)
        owner_.fail<GenICam::OutOfRangeException>("a write of " + std::to_string(bytes.size()) +
                                                  " bytes does not match the register length " +
                                                  std::to_string(size));
    cacheValid_ = false;
    port_->write(bytes.data(), where, static_cast<int64_t>(size));
    if (caching_ == WriteThrough) {
        cache_.assign(bytes.begin(), bytes.end());
        cachedAddress_ = where;
        cacheValid_ = true;
    }
    port_->invalidateOverlapping(where, static_cast<int64_t>(size), this);
    owner_.map().changed(owner_);
}

std::optional<AddressRange> RegisterAccess::fixedRange() const {
    if (!addressNodes_.empty() || !indexes_.empty() || length_.node())
        return std::nullopt;
    return AddressRange::of(static_cast<int64_t>(constantAddress_), length_.get());
}

bool RegisterAccess::overlapsCached(const AddressRange& range) const {
    return cacheValid_ && range.overlaps({static_cast<uint64_t>(cachedAddress_), cache_.size()});
}

} // namespace genapi
