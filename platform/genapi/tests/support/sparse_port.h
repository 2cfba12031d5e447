// SparsePort: an IPort over a sparse 64-bit address space (zero where nothing was written).
#pragma once

#include <GenApi/GenApi.h>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace genapi_test {

// For descriptions whose registers lie far apart (bootstrap at 0, features at 0x10000000, registers
// at either end of the 64-bit space). Addresses are unsigned, as on the device.
class SparsePort : public GenApi::IPort {
public:
    void Read(void* Buffer, int64_t Address, int64_t Length) override {
        auto* out = static_cast<uint8_t*>(Buffer);
        for (int64_t i = 0; i < Length; ++i)
            out[i] = byte(static_cast<uint64_t>(Address) + static_cast<uint64_t>(i));
    }
    void Write(const void* Buffer, int64_t Address, int64_t Length) override {
        const auto* in = static_cast<const uint8_t*>(Buffer);
        for (int64_t i = 0; i < Length; ++i) {
            const uint64_t at = static_cast<uint64_t>(Address) + static_cast<uint64_t>(i);
            page(at)[static_cast<std::size_t>(at & (kPage - 1))] = in[i];
        }
    }
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }

    void store32be(int64_t address, uint32_t value) {
        const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                                  uint8_t(value)};
        Write(bytes, address, 4);
    }
    uint32_t load32be(int64_t address) {
        uint8_t bytes[4];
        Read(bytes, address, 4);
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    }

private:
    static constexpr uint64_t kPage = 4096;
    uint8_t byte(uint64_t address) const {
        const auto it = pages_.find(address / kPage);
        return it == pages_.end() ? 0 : it->second[static_cast<std::size_t>(address & (kPage - 1))];
    }
    std::array<uint8_t, kPage>& page(uint64_t address) {
        auto [it, inserted] = pages_.try_emplace(address / kPage);
        if (inserted)
            it->second.fill(0);
        return it->second;
    }
    std::unordered_map<uint64_t, std::array<uint8_t, kPage>> pages_;
};

} // namespace genapi_test
