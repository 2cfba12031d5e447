// Unpacking the first entry of a zip archive held in memory, through minizip with our own file functions.
#include "description/zip_memory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <minizip/unzip.h>

namespace client {

namespace {

// The "file" minizip reads: a view of the caller's bytes and a position in them.
struct MemoryFile {
    std::span<const std::byte> bytes;
    std::uint64_t position = 0;
};

voidpf ZCALLBACK openMemory(voidpf opaque, const void* /*filename*/, int mode) {
    // Read-only: the archive is never written.
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0)
        return nullptr;
    return opaque;
}

uLong ZCALLBACK readMemory(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    const std::uint64_t available =
        file->bytes.size() - std::min<std::uint64_t>(file->position, file->bytes.size());
    const std::uint64_t count = std::min<std::uint64_t>(size, available);
    // An empty archive has no data() to copy from, not even nothing.
    if (count == 0)
        return 0;
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK writeMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf /*opaque*/, voidpf stream) {
    return static_cast<MemoryFile*>(stream)->position;
}

long ZCALLBACK seekMemory(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = file->bytes.size();
        break;
    default:
        return -1;
    }
    if (offset > file->bytes.size() || base > file->bytes.size() - offset)
        return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK closeMemory(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK errorMemory(voidpf, voidpf) {
    return 0;
}

struct ArchiveCloser {
    void operator()(unzFile archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<std::remove_pointer_t<unzFile>, ArchiveCloser>;

} // namespace

UnzipStatus unzipFirstEntry(std::span<const std::byte> archiveBytes, std::uint64_t sizeLimit,
                            std::string& text) {
    MemoryFile file{archiveBytes, 0};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openMemory;
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = &file;

    const Archive archive(unzOpen2_64("memory", &functions));
    if (!archive || unzGoToFirstFile(archive.get()) != UNZ_OK)
        return UnzipStatus::Invalid;

    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return UnzipStatus::Invalid;
    if (info.uncompressed_size > sizeLimit)
        return UnzipStatus::TooLarge;

    if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
        return UnzipStatus::Invalid;
    std::string unpacked(static_cast<std::size_t>(info.uncompressed_size), '\0');
    std::uint64_t done = 0;
    while (done < unpacked.size()) {
        const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(unpacked.size() - done, 1u << 20));
        const int got = unzReadCurrentFile(archive.get(), unpacked.data() + done, chunk);
        if (got <= 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    // Closing checks the CRC once the whole entry was read.
    const int closed = unzCloseCurrentFile(archive.get());
    if (done != unpacked.size() || closed != UNZ_OK)
        return UnzipStatus::Invalid;
    text = std::move(unpacked);
    return UnzipStatus::Ok;
}

} // namespace client
