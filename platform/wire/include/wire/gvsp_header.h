// GVSP packet header (standard and extended ids), image leader and trailer: bounds-checked parsers and
// writers.
#pragma once

#include "wire/byte_io.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace wire::gvsp {

// 8 bytes with a 16-bit block id and 24-bit packet id; 20 with the extended (64/32-bit) ids.
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kExtendedHeaderSize = 20;
inline constexpr uint8_t kExtendedIdFlag = 0x80;
// IPv4 (no options) and UDP headers: the device's packet size counts them.
inline constexpr uint32_t kIpUdpOverhead = 28;

constexpr size_t headerSize(bool extendedId) {
    return extendedId ? kExtendedHeaderSize : kHeaderSize;
}

enum class Format : uint8_t { Leader = 1, Trailer = 2, Payload = 3 };

inline constexpr uint16_t kPayloadTypeImage = 0x0001;
inline constexpr uint16_t kPayloadTypeImageChunk = 0x4001;

struct Header {
    uint16_t status{0};
    uint64_t blockId{0};
    Format format{Format::Payload};
    uint32_t packetId{0};
    bool extended{false};
    size_t size() const { return headerSize(extended); }
};

// nullopt: shorter than its header, or a format other than leader, trailer or payload.
inline std::optional<Header> parseHeader(std::span<const uint8_t> datagram) {
    if (datagram.size() < kHeaderSize) {
        return std::nullopt;
    }
    Header h;
    h.status = loadBe16(&datagram[0]);
    h.extended = (datagram[4] & kExtendedIdFlag) != 0;
    const uint8_t format = datagram[4] & 0x0F;
    if (format < 1 || format > 3) {
        return std::nullopt;
    }
    h.format = static_cast<Format>(format);
    if (h.extended) {
        if (datagram.size() < kExtendedHeaderSize) {
            return std::nullopt;
        }
        h.blockId = loadBe64(&datagram[8]);
        h.packetId = loadBe32(&datagram[16]);
    } else {
        h.blockId = loadBe16(&datagram[2]);
        h.packetId = loadBe32(&datagram[4]) & 0x00FFFFFF;
    }
    return h;
}

// Returns the bytes written, 0 when `out` is too small.
inline size_t writeHeader(std::span<uint8_t> out, const Header& h) {
    if (out.size() < h.size()) {
        return 0;
    }
    storeBe16(&out[0], h.status);
    if (h.extended) {
        storeBe16(&out[2], 0); // flags
        storeBe32(&out[4], 0);
        out[4] = static_cast<uint8_t>(kExtendedIdFlag | static_cast<uint8_t>(h.format));
        storeBe64(&out[8], h.blockId);
        storeBe32(&out[16], h.packetId);
    } else {
        storeBe16(&out[2], static_cast<uint16_t>(h.blockId));
        storeBe32(&out[4], h.packetId & 0x00FFFFFF);
        out[4] = static_cast<uint8_t>(h.format);
    }
    return h.size();
}

// Image leader: the part after the header.
struct ImageLeader {
    uint16_t payloadType{0};
    uint64_t timestamp{0};
    uint32_t pixelFormat{0};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t offsetX{0};
    uint32_t offsetY{0};
    uint16_t paddingX{0};
    uint16_t paddingY{0};
    // Payload bytes the leader announces (lines with their padding, plus the final padding).
    uint64_t payloadBytes() const {
        const uint64_t bitsPerPixel = (pixelFormat >> 16) & 0xFF;
        const uint64_t line = uint64_t{width} * bitsPerPixel / 8 + paddingX;
        return line * height + paddingY;
    }
};
inline constexpr size_t kImageLeaderSize = 36;

// nullopt when short or not an image payload.
inline std::optional<ImageLeader> parseImageLeader(std::span<const uint8_t> body) {
    ByteReader r(body);
    ImageLeader l;
    r.skip(2);
    l.payloadType = r.u16();
    l.timestamp = r.u64();
    l.pixelFormat = r.u32();
    l.width = r.u32();
    l.height = r.u32();
    l.offsetX = r.u32();
    l.offsetY = r.u32();
    l.paddingX = r.u16();
    l.paddingY = r.u16();
    if (r.failed() || (l.payloadType != kPayloadTypeImage && l.payloadType != kPayloadTypeImageChunk)) {
        return std::nullopt;
    }
    return l;
}

inline size_t writeImageLeader(std::span<uint8_t> out, const ImageLeader& l) {
    ByteWriter w(out);
    w.u16(0);
    w.u16(l.payloadType);
    w.u64(l.timestamp);
    w.u32(l.pixelFormat);
    w.u32(l.width);
    w.u32(l.height);
    w.u32(l.offsetX);
    w.u32(l.offsetY);
    w.u16(l.paddingX);
    w.u16(l.paddingY);
    return w.failed() ? 0 : w.size();
}

// Image trailer: the part after the header. A trailer without the size y field reads as height 0.
struct Trailer {
    uint16_t payloadType{0};
    uint32_t height{0};
};
inline constexpr size_t kImageTrailerSize = 8;

inline std::optional<Trailer> parseTrailer(std::span<const uint8_t> body) {
    ByteReader r(body);
    Trailer t;
    r.skip(2);
    t.payloadType = r.u16();
    if (r.failed()) {
        return std::nullopt;
    }
    t.height = r.remaining() >= 4 ? r.u32() : 0;
    return t;
}

inline size_t writeTrailer(std::span<uint8_t> out, const Trailer& t) {
    ByteWriter w(out);
    w.u16(0);
    w.u16(t.payloadType);
    w.u32(t.height);
    return w.failed() ? 0 : w.size();
}

} // namespace wire::gvsp
