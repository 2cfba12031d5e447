// Leader, payload and trailer packets of one image block.
#include "gvsp/gvsp_packet.h"

namespace camsim::gvsp {

size_t writeHeader(std::span<uint8_t> out, bool extendedId, uint16_t status, uint64_t blockId, Format format,
                   uint32_t packetId) {
    return wire::gvsp::writeHeader(out, {status, blockId, format, packetId, extendedId});
}

size_t writeImageLeader(std::span<uint8_t> out, bool extendedId, uint64_t blockId,
                        const ImageLeader& leader) {
    const size_t header = headerSize(extendedId);
    if (out.size() < header + kImageLeaderSize) {
        return 0;
    }
    writeHeader(out, extendedId, 0, blockId, Format::Leader, 0);
    return header + wire::gvsp::writeImageLeader(out.subspan(header), leader);
}

size_t writeImageTrailer(std::span<uint8_t> out, bool extendedId, uint64_t blockId, uint32_t packetId,
                         uint32_t height) {
    const size_t header = headerSize(extendedId);
    if (out.size() < header + kImageTrailerSize) {
        return 0;
    }
    writeHeader(out, extendedId, 0, blockId, Format::Trailer, packetId);
    return header + writeTrailer(out.subspan(header), {kPayloadTypeImage, height});
}

} // namespace camsim::gvsp
