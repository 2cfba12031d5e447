// Fetching the GenICam description text of a device or of the producer through the producer's calls.
#include "client/description_reader.h"

#include "client/producer_calls.h"
#include "description/description_path.h"
#include "description/description_url.h"
#include "description/zip_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <variant>
#include <vector>

namespace client {

namespace {

using Bytes = std::vector<std::byte>;
// The bytes of one step, or why the reading stops there.
using Step = std::variant<Bytes, DescriptionError>;

DescriptionError failed(DescriptionFailure failure, GcError code = kGcSuccess) {
    return DescriptionError{failure, code, {}, {}};
}

Step readFile(const DescriptionUrl& url, DescriptionOwner owner) {
    const char* root = std::getenv("GENICAM_ROOT");
    if (root == nullptr || *root == '\0')
        return failed(DescriptionFailure::RootNotSet);
    const auto notFound = [&] {
        DescriptionError error = failed(DescriptionFailure::FileNotFound);
        error.folder = descriptionFolder(root, owner).string();
        return error;
    };
    const auto path = descriptionFilePath(root, owner, url.fileName);
    if (!path)
        return notFound();
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return notFound();
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(*path, error);
    if (error || length == 0)
        return failed(DescriptionFailure::FileUnreadable);
    if (length > kMaxDescriptionBytes)
        return failed(DescriptionFailure::OutOfMemory);
    Bytes bytes(static_cast<std::size_t>(length));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0)
        return failed(DescriptionFailure::FileUnreadable);
    bytes.resize(got);
    return bytes;
}

Step readRegisterSpace(Producer& producer, GcHandle handle, const DescriptionUrl& url,
                       const std::stop_token& cancel) {
    const std::uint64_t length = roundUpToRegisterSize(url.localLength);
    if (length > kMaxDescriptionBytes)
        return failed(DescriptionFailure::OutOfMemory);
    Bytes bytes(static_cast<std::size_t>(length));
    const std::uint64_t pieces = (length + kDescriptionPieceBytes - 1) / kDescriptionPieceBytes;
    const auto deadline = std::chrono::steady_clock::now() + kDescriptionReadFloor +
                          kDescriptionReadPerPiece * static_cast<std::int64_t>(pieces);
    for (std::uint64_t at = 0; at < length;) {
        if (cancel.stop_requested())
            return failed(DescriptionFailure::Cancelled);
        if (std::chrono::steady_clock::now() >= deadline)
            return failed(DescriptionFailure::RegisterRead, kGcTimeout);
        const auto asked =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kDescriptionPieceBytes, length - at));
        auto size = asked;
        if (const GcError code = producer.GCReadData(handle, url.localAddress + at, bytes.data() + at, size);
            code != kGcSuccess)
            return failed(DescriptionFailure::RegisterRead, code);
        at += std::min(size, asked);
        // The text ends where a piece came back short; an archive is taken at the full requested length.
        if (size < asked) {
            if (!url.zipped)
                bytes.resize(static_cast<std::size_t>(at));
            break;
        }
    }
    return bytes;
}

std::string untilFirstZero(std::string text) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

DescriptionText read(Producer& producer, GcHandle handle, DescriptionOwner owner,
                     const std::stop_token& cancel) {
    // Only whether the vendor can be asked matters, not what it says.
    const GcError vendor = owner == DescriptionOwner::Device
                               ? infoText(producer, handle, DeviceInfo::Vendor).code
                               : producerVendor(producer).code;
    if (vendor != kGcSuccess)
        return {{}, failed(DescriptionFailure::VendorQuery, vendor)};
    const auto urlText = descriptionUrl(producer, handle);
    if (!urlText.ok())
        return {{}, failed(DescriptionFailure::UrlQuery, urlText.code)};
    const DescriptionUrl url = parseDescriptionUrl(urlText.value);

    Step step;
    if (url.scheme == "file")
        step = readFile(url, owner);
    else if (url.scheme == "local")
        step = readRegisterSpace(producer, handle, url, cancel);
    else
        return {{}, DescriptionError{DescriptionFailure::UnknownScheme, kGcSuccess, url.scheme, {}}};
    if (auto* error = std::get_if<DescriptionError>(&step))
        return {{}, std::move(*error)};
    const Bytes& bytes = std::get<Bytes>(step);

    if (!url.zipped)
        return {untilFirstZero(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())), {}};
    std::string text;
    switch (unzipFirstEntry(bytes, kMaxDescriptionBytes, text)) {
    case UnzipStatus::Ok:
        return {untilFirstZero(std::move(text)), {}};
    case UnzipStatus::TooLarge:
        return {{}, failed(DescriptionFailure::OutOfMemory)};
    case UnzipStatus::Invalid:
        break;
    }
    return {{}, failed(DescriptionFailure::BadArchive)};
}

} // namespace

DescriptionText readDescription(Producer& producer, GcHandle handle, DescriptionOwner owner,
                                std::stop_token cancel) {
    try {
        return read(producer, handle, owner, cancel);
    } catch (const std::bad_alloc&) {
        return {{}, failed(DescriptionFailure::OutOfMemory)};
    }
}

} // namespace client
