// Big-endian loads and stores, and bounds-checked readers and writers over byte spans (GVCP and GVSP order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace wire {

// Raw loads and stores: the caller has checked that the bytes exist.
inline uint16_t loadBe16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t loadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint64_t loadBe64(const uint8_t* p) {
    return (uint64_t{loadBe32(p)} << 32) | loadBe32(p + 4);
}
inline void storeBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void storeBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void storeBe64(uint8_t* p, uint64_t v) {
    storeBe32(p, static_cast<uint32_t>(v >> 32));
    storeBe32(p + 4, static_cast<uint32_t>(v));
}

// The same at an offset into a span whose size the caller has checked.
inline uint16_t loadBe16(std::span<const uint8_t> b, size_t at) {
    return loadBe16(b.data() + at);
}
inline uint32_t loadBe32(std::span<const uint8_t> b, size_t at) {
    return loadBe32(b.data() + at);
}
inline uint64_t loadBe64(std::span<const uint8_t> b, size_t at) {
    return loadBe64(b.data() + at);
}
inline void storeBe16(std::span<uint8_t> b, size_t at, uint16_t v) {
    storeBe16(b.data() + at, v);
}
inline void storeBe32(std::span<uint8_t> b, size_t at, uint32_t v) {
    storeBe32(b.data() + at, v);
}
inline void storeBe64(std::span<uint8_t> b, size_t at, uint64_t v) {
    storeBe64(b.data() + at, v);
}

// Reads fields in order; any read past the end sets failed() and yields zeros from then on.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    uint8_t u8() { return take(1) ? data_[pos_ - 1] : 0; }
    uint16_t u16() { return take(2) ? loadBe16(&data_[pos_ - 2]) : 0; }
    uint32_t u32() { return take(4) ? loadBe32(&data_[pos_ - 4]) : 0; }
    uint64_t u64() { return take(8) ? loadBe64(&data_[pos_ - 8]) : 0; }
    // A fixed-width text field, cut at its first NUL.
    std::string text(size_t width) {
        // A zero-width field reads nothing: an empty span has no data() to hand to strnlen.
        if (!take(width) || width == 0) {
            return {};
        }
        const char* begin = reinterpret_cast<const char*>(data_.data() + (pos_ - width));
        return std::string(begin, strnlen(begin, width));
    }
    void skip(size_t n) { (void)take(n); }
    // Moves to an absolute offset; one past the end of the data fails.
    void seek(size_t offset) {
        if (offset > data_.size()) {
            failed_ = true;
        } else if (!failed_) {
            pos_ = offset;
        }
    }
    std::span<const uint8_t> rest() const {
        return failed_ ? std::span<const uint8_t>{} : data_.subspan(pos_);
    }
    size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    bool failed() const { return failed_; }

private:
    bool take(size_t n) {
        if (failed_ || data_.size() - pos_ < n) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }
    std::span<const uint8_t> data_;
    size_t pos_{0};
    bool failed_{false};
};

// Appends fields in order into a fixed span; overflow sets failed() and nothing more is written.
class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> out) : out_(out) {}
    void u8(uint8_t v) {
        if (uint8_t* p = take(1))
            *p = v;
    }
    void u16(uint16_t v) {
        if (uint8_t* p = take(2))
            storeBe16(p, v);
    }
    void u32(uint32_t v) {
        if (uint8_t* p = take(4))
            storeBe32(p, v);
    }
    void u64(uint64_t v) {
        if (uint8_t* p = take(8))
            storeBe64(p, v);
    }
    void bytes(std::span<const uint8_t> v) {
        if (uint8_t* p = take(v.size()); p && !v.empty())
            std::memcpy(p, v.data(), v.size());
    }
    size_t size() const { return pos_; }
    bool failed() const { return failed_; }

private:
    uint8_t* take(size_t n) {
        if (failed_ || out_.size() - pos_ < n) {
            failed_ = true;
            return nullptr;
        }
        pos_ += n;
        return out_.data() + (pos_ - n);
    }
    std::span<uint8_t> out_;
    size_t pos_{0};
    bool failed_{false};
};

} // namespace wire
