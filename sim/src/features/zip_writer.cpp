// minizip's writer over a growing byte vector: its file callbacks write, seek and tell in memory.
#include "features/zip_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <zip.h>

namespace camsim {
namespace {

// The archive being written; minizip seeks back to patch sizes into the local header.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t position{0};
};

MemoryFile& fileOf(voidpf stream) {
    return *static_cast<MemoryFile*>(stream);
}

voidpf ZCALLBACK openFile(voidpf opaque, const void* /*filename*/, int /*mode*/) {
    return opaque; // the one MemoryFile, owned by zipSingleFile
}

uLong ZCALLBACK readFile(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
    MemoryFile& f = fileOf(stream);
    const size_t n = std::min<size_t>(size, f.bytes.size() - std::min(f.position, f.bytes.size()));
    std::copy_n(f.bytes.begin() + static_cast<std::ptrdiff_t>(f.position), n, static_cast<uint8_t*>(buf));
    f.position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK writeFile(voidpf /*opaque*/, voidpf stream, const void* buf, uLong size) {
    MemoryFile& f = fileOf(stream);
    if (f.bytes.size() < f.position + size) {
        f.bytes.resize(f.position + size);
    }
    const auto* from = static_cast<const uint8_t*>(buf);
    std::copy(from, from + size, f.bytes.begin() + static_cast<std::ptrdiff_t>(f.position));
    f.position += size;
    return size;
}

ZPOS64_T ZCALLBACK tellFile(voidpf /*opaque*/, voidpf stream) {
    return fileOf(stream).position;
}

long ZCALLBACK seekFile(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryFile& f = fileOf(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = f.position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = f.bytes.size();
        break;
    default:
        return -1;
    }
    if (offset > std::numeric_limits<size_t>::max() - base) {
        return -1;
    }
    f.position = static_cast<size_t>(base + offset);
    return 0;
}

int ZCALLBACK closeFile(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0;
}

int ZCALLBACK fileError(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0;
}

// Closes the archive if an error leaves it open; zipSingleFile closes it itself on success.
struct ZipCloser {
    void operator()(void* zip) const { zipClose(zip, nullptr); }
};

void check(int result, const char* what) {
    if (result != ZIP_OK) {
        throw std::runtime_error(std::string("minizip: ") + what + " failed");
    }
}

} // namespace

std::vector<uint8_t> zipSingleFile(const std::string& name, std::span<const uint8_t> content) {
    if (content.size() > std::numeric_limits<unsigned>::max()) {
        throw std::runtime_error("minizip: content too large for one write");
    }
    MemoryFile file;
    zlib_filefunc64_def functions{openFile, readFile,  writeFile, tellFile,
                                  seekFile, closeFile, fileError, &file};
    std::unique_ptr<void, ZipCloser> zip(zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions));
    if (!zip) {
        throw std::runtime_error("minizip: zipOpen failed");
    }
    zip_fileinfo info{};
    info.tmz_date = {0, 0, 0, 1, 0, 2024}; // a fixed date keeps builds reproducible
    check(zipOpenNewFileInZip64(zip.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_COMPRESSION, 0),
          "zipOpenNewFileInZip");
    check(zipWriteInFileInZip(zip.get(), content.data(), static_cast<unsigned>(content.size())),
          "zipWriteInFileInZip");
    check(zipCloseFileInZip(zip.get()), "zipCloseFileInZip");
    check(zipClose(zip.release(), nullptr), "zipClose");
    return std::move(file.bytes);
}

} // namespace camsim
