// GVSP header, leader and trailer parsing and writing.
#include "gvsp/gvsp_packet.h"

#include "gvcp/byte_order.h"

namespace corvan::gvsp {

std::optional<Header> parseHeader(std::span<const uint8_t> datagram) {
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

uint64_t ImageLeader::payloadBytes() const {
    const uint64_t bitsPerPixel = (pixelFormat >> 16) & 0xFF;
    const uint64_t line = uint64_t{width} * bitsPerPixel / 8 + paddingX;
    return line * height + paddingY;
}

std::optional<ImageLeader> parseImageLeader(std::span<const uint8_t> body) {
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

std::optional<Trailer> parseTrailer(std::span<const uint8_t> body) {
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

size_t writeHeader(std::span<uint8_t> out, const Header& h) {
    if (out.size() < h.size()) {
        return 0;
    }
    storeBe16(&out[0], h.status);
    if (h.extended) {
        storeBe16(&out[2], 0);
        storeBe32(&out[4], 0);
        out[4] = static_cast<uint8_t>(kExtendedIdFlag | static_cast<uint8_t>(h.format));
        storeBe32(&out[8], static_cast<uint32_t>(h.blockId >> 32));
        storeBe32(&out[12], static_cast<uint32_t>(h.blockId));
        storeBe32(&out[16], h.packetId);
    } else {
        storeBe16(&out[2], static_cast<uint16_t>(h.blockId));
        storeBe32(&out[4], h.packetId & 0x00FFFFFF);
        out[4] = static_cast<uint8_t>(h.format);
    }
    return h.size();
}

size_t writeImageLeader(std::span<uint8_t> out, const ImageLeader& l) {
    ByteWriter w(out);
    w.u16(0);
    w.u16(l.payloadType);
    w.u32(static_cast<uint32_t>(l.timestamp >> 32));
    w.u32(static_cast<uint32_t>(l.timestamp));
    w.u32(l.pixelFormat);
    w.u32(l.width);
    w.u32(l.height);
    w.u32(l.offsetX);
    w.u32(l.offsetY);
    w.u16(l.paddingX);
    w.u16(l.paddingY);
    return w.failed() ? 0 : w.size();
}

size_t writeTrailer(std::span<uint8_t> out, const Trailer& t) {
    ByteWriter w(out);
    w.u16(0);
    w.u16(t.payloadType);
    w.u32(t.height);
    return w.failed() ? 0 : w.size();
}

} // namespace corvan::gvsp
