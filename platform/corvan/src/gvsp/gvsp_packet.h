// GVSP wire format: the packet header (standard and extended-id forms), the image leader and trailer,
// with bounds-checked parsers and the matching writers (used by tests and test peers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvan::gvsp {

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kExtendedHeaderSize = 20;
inline constexpr uint8_t kExtendedIdFlag = 0x80;
// IPv4 (no options) and UDP headers: the device's packet size counts them.
inline constexpr uint32_t kIpUdpOverhead = 28;

enum class Format : uint8_t { Leader = 1, Trailer = 2, Payload = 3 };

inline constexpr uint16_t kPayloadTypeImage = 0x0001;
inline constexpr uint16_t kPayloadTypeImageChunk = 0x4001;

struct Header {
    uint16_t status{0};
    uint64_t blockId{0};
    Format format{Format::Payload};
    uint32_t packetId{0};
    bool extended{false};
    size_t size() const { return extended ? kExtendedHeaderSize : kHeaderSize; }
};

// nullopt: shorter than its header, or a format the producer does not handle.
std::optional<Header> parseHeader(std::span<const uint8_t> datagram);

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
    uint64_t payloadBytes() const;
};
inline constexpr size_t kImageLeaderSize = 36;
// Parses the part after the header; nullopt when short or not an image payload.
std::optional<ImageLeader> parseImageLeader(std::span<const uint8_t> body);

struct Trailer {
    uint16_t payloadType{0};
    uint32_t height{0};
};
std::optional<Trailer> parseTrailer(std::span<const uint8_t> body);

// Writers: return the bytes written, 0 when `out` is too small.
size_t writeHeader(std::span<uint8_t> out, const Header& h);
size_t writeImageLeader(std::span<uint8_t> out, const ImageLeader& l);
size_t writeTrailer(std::span<uint8_t> out, const Trailer& t);

} // namespace corvan::gvsp
