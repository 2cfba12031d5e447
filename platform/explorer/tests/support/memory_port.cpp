// MemoryPort: register bytes in memory, big-endian accessors for the tests.
#include "support/memory_port.h"

#include <bit>
#include <cstring>

namespace explorer::testing {

bool MemoryPort::inside(int64_t address, int64_t length) const {
    return address >= 0 && length >= 0 && static_cast<uint64_t>(address + length) <= bytes_.size();
}

client::HRESULT MemoryPort::Read(int64_t address, void* buffer, int64_t length) {
    const std::lock_guard lock(mutex_);
    if (!inside(address, length))
        return client::E_FAIL;
    std::memcpy(buffer, bytes_.data() + address, static_cast<size_t>(length));
    return client::S_OK;
}

client::HRESULT MemoryPort::Write(int64_t address, const void* buffer, int64_t length) {
    const std::lock_guard lock(mutex_);
    ++writes_;
    if (!inside(address, length) || refused_.count(address))
        return client::E_FAIL;
    std::memcpy(bytes_.data() + address, buffer, static_cast<size_t>(length));
    return client::S_OK;
}

void MemoryPort::refuseWritesAt(int64_t address) {
    const std::lock_guard lock(mutex_);
    refused_.insert(address);
}

void MemoryPort::setU32(int64_t address, uint32_t value) {
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < 4; ++i)
        bytes_[static_cast<size_t>(address + i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t MemoryPort::u32(int64_t address) const {
    const std::lock_guard lock(mutex_);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | bytes_[static_cast<size_t>(address + i)];
    return value;
}

void MemoryPort::setU64(int64_t address, uint64_t value) {
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < 8; ++i)
        bytes_[static_cast<size_t>(address + i)] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

uint64_t MemoryPort::u64(int64_t address) const {
    const std::lock_guard lock(mutex_);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes_[static_cast<size_t>(address + i)];
    return value;
}

void MemoryPort::setDouble(int64_t address, double value) {
    setU64(address, std::bit_cast<uint64_t>(value));
}

double MemoryPort::real(int64_t address) const {
    return std::bit_cast<double>(u64(address));
}

void MemoryPort::setText(int64_t address, const std::string& text) {
    const std::lock_guard lock(mutex_);
    std::memcpy(bytes_.data() + address, text.data(), text.size());
}

std::string MemoryPort::text(int64_t address, size_t length) const {
    const std::lock_guard lock(mutex_);
    std::string value(reinterpret_cast<const char*>(bytes_.data() + address), length);
    return value.substr(0, value.find('\0'));
}

size_t MemoryPort::writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
}

} // namespace explorer::testing
