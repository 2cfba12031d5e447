// The BMP snapshot writer.
#include "camera/snapshots/snapshot_bmp_writer.h"

#include <array>
#include <cstdio>
#include <memory>

namespace varda {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t paletteEntries(const SnapshotPicture& picture) {
    return picture.bytesPerPixel == 1 ? 256 : 0;
}

std::uint64_t paddedRowBytes(const SnapshotPicture& picture) {
    return (picture.rowBytes() + 3) / 4 * 4;
}

std::uint32_t pixelOffset(const SnapshotPicture& picture) {
    return kFileHeaderBytes + kInfoHeaderBytes + 4 * paletteEntries(picture);
}

// Little-endian fields into a header under construction.
template <std::size_t N>
class HeaderBytes {
public:
    void u16(std::uint32_t value) {
        bytes_[at_++] = static_cast<std::uint8_t>(value);
        bytes_[at_++] = static_cast<std::uint8_t>(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFFu);
        u16(value >> 16);
    }
    const std::array<std::uint8_t, N>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, N> bytes_{};
    std::size_t at_ = 0;
};

} // namespace

std::uint64_t bmpFileBytes(const SnapshotPicture& picture) {
    return pixelOffset(picture) + paddedRowBytes(picture) * picture.height;
}

bool writeBmp(const std::string& path, const SnapshotPicture& picture) {
    const std::uint64_t fileBytes = bmpFileBytes(picture);
    // The header's fields are 32-bit; a frame too large for them cannot be a bitmap.
    if (picture.width == 0 || picture.height == 0 || fileBytes > 0xFFFFFFFFu || picture.width > 0x7FFFFFFFu ||
        picture.height > 0x7FFFFFFFu)
        return false;
    const File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    // Rows go out one by one; a large stream buffer turns them into few large writes.
    std::setvbuf(file.get(), nullptr, _IOFBF, std::size_t{1} << 20);

    HeaderBytes<kFileHeaderBytes + kInfoHeaderBytes> header;
    header.u16('B' | ('M' << 8));
    header.u32(static_cast<std::uint32_t>(fileBytes));
    header.u32(0); // two reserved words
    header.u32(pixelOffset(picture));
    header.u32(kInfoHeaderBytes);
    header.u32(picture.width);
    header.u32(picture.height); // positive: rows bottom-up
    header.u16(1);              // planes
    header.u16(picture.bytesPerPixel * 8);
    header.u32(0); // no compression
    header.u32(static_cast<std::uint32_t>(paddedRowBytes(picture) * picture.height));
    header.u32(2835); // 72 dpi as pixels per metre
    header.u32(2835);
    header.u32(paletteEntries(picture));
    header.u32(0); // every colour is important
    bool written = std::fwrite(header.bytes().data(), header.bytes().size(), 1, file.get()) == 1;

    for (std::uint32_t grey = 0; written && grey < paletteEntries(picture); ++grey) {
        const std::array<std::uint8_t, 4> entry{static_cast<std::uint8_t>(grey),
                                                static_cast<std::uint8_t>(grey),
                                                static_cast<std::uint8_t>(grey), 0};
        written = std::fwrite(entry.data(), entry.size(), 1, file.get()) == 1;
    }

    const std::array<std::uint8_t, 3> padding{};
    const std::size_t paddingBytes = paddedRowBytes(picture) - picture.rowBytes();
    for (std::uint32_t y = picture.height; written && y-- > 0;) {
        written = std::fwrite(picture.row(y), picture.rowBytes(), 1, file.get()) == 1 &&
                  (paddingBytes == 0 || std::fwrite(padding.data(), paddingBytes, 1, file.get()) == 1);
    }
    written = std::fflush(file.get()) == 0 && written;
    if (!written)
        std::remove(path.c_str()); // a truncated bitmap is no snapshot
    return written;
}

} // namespace varda
