// MemoryPort: an in-memory device register space behind the explorer's _IPort, for tests and benchmarks.
#pragma once

#include <client/iport.h>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace explorer::testing {

// Big-endian helpers for setting up and checking registers; accesses outside the space fail with E_FAIL,
// and so do writes to addresses marked refused, as a device that rejects them would answer.
class MemoryPort final : public client::_IPort {
public:
    explicit MemoryPort(size_t size) : bytes_(size, 0) {}

    client::HRESULT Read(int64_t address, void* buffer, int64_t length) override;
    client::HRESULT Write(int64_t address, const void* buffer, int64_t length) override;

    void refuseWritesAt(int64_t address);
    void setU32(int64_t address, uint32_t value);
    uint32_t u32(int64_t address) const;
    void setU64(int64_t address, uint64_t value);
    uint64_t u64(int64_t address) const;
    void setDouble(int64_t address, double value);
    double real(int64_t address) const;
    void setText(int64_t address, const std::string& text);
    std::string text(int64_t address, size_t length) const;
    // Number of Write calls so far.
    size_t writes() const;

private:
    bool inside(int64_t address, int64_t length) const;

    mutable std::mutex mutex_; // guards everything below: the node map may poll from another thread
    std::vector<uint8_t> bytes_;
    std::set<int64_t> refused_;
    size_t writes_ = 0;
};

} // namespace explorer::testing
