// Fuzz target: a hostile description URL and register space through the client's description reading:
// "local:" lengths and addresses, "file:" names against a GenICam root, zipped forms.
//
// Input: the URL up to the first zero byte; the bytes after it are the device's register space, repeated
// over every address. The root holds one description and, beside its folder, a file no URL may reach.
#include "client/description_reader.h"
#include "description/description_path.h"
#include "description/description_url.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

using namespace client;
namespace fs = std::filesystem;

using kitfuzz::require;

constexpr const char* kSecret = "<secret outside the description folder/>";
// Reads above this fail as a device would that refuses them; the size bound itself has its unit tests.
constexpr std::uint32_t kLargestRead = 1u << 20;

// A GenICam root for the whole run, removed at exit.
class Root {
public:
    Root() : path_(fs::temp_directory_path() / ("client-fuzz-" + std::to_string(::getpid()))) {
        fs::create_directories(descriptionFolder(path_, DescriptionOwner::Device));
        fs::create_directories(descriptionFolder(path_, DescriptionOwner::Producer));
        std::ofstream(descriptionFolder(path_, DescriptionOwner::Device) / "cam.xml")
            << "<RegisterDescription/>";
        std::ofstream(path_ / "xml" / "secret.xml") << kSecret;
        std::ofstream(path_ / "secret.xml") << kSecret;
        ::setenv("GENICAM_ROOT", path_.c_str(), 1);
    }
    ~Root() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class HostileDevice final : public Producer {
public:
    HostileDevice(std::string url, std::span<const uint8_t> memory) : url_(std::move(url)), memory_(memory) {}

    GcError TLOpen(GcHandle&) override { return -1; }
    GcError TLClose(GcHandle) override { return -1; }
    GcError TLGetNumInterfaces(GcHandle, std::uint32_t&) override { return -1; }
    GcError TLGetInterfaceName(GcHandle, std::uint32_t, char*, std::uint32_t&) override { return -1; }
    GcError TLOpenInterface(GcHandle, const char*, GcHandle&) override { return -1; }
    GcError TLCloseInterface(GcHandle) override { return -1; }
    GcError TLGetNumDevices(GcHandle, std::uint32_t&) override { return -1; }
    GcError TLGetDeviceName(GcHandle, std::uint32_t, char*, std::uint32_t&) override { return -1; }
    GcError TLOpenDevice(GcHandle, const char*, std::int32_t, GcHandle&) override { return -1; }
    GcError DevClose(GcHandle) override { return -1; }
    GcError DevGetInfo(GcHandle, DeviceInfo, char* buffer, std::uint32_t& size) override {
        return text("Vendor", buffer, size);
    }
    GcError GCInfo(char* buffer, std::uint32_t& size) override { return text("Producer", buffer, size); }
    GcError GCGetURL(GcHandle, char* url, std::uint32_t& size, std::uint32_t) override {
        return text(url_, url, size);
    }
    GcError GCReadData(GcHandle, std::uint64_t address, void* buffer, std::uint32_t& size) override {
        // The producer refuses a read into no buffer, so the reader must never ask for one.
        require(buffer != nullptr, "a register read into no buffer");
        if (size > kLargestRead)
            return -1010; // GC_ERR_IO
        auto* out = static_cast<uint8_t*>(buffer);
        for (std::uint32_t i = 0; i < size; ++i)
            out[i] = memory_.empty() ? 0 : memory_[(address + i) % memory_.size()];
        return kGcSuccess;
    }
    GcError GCWriteData(GcHandle, std::uint64_t, const void*, std::uint32_t&) override { return -1; }

private:
    // The producer's text convention: a null buffer asks for the size, the size counts the terminator.
    static GcError text(const std::string& value, char* buffer, std::uint32_t& size) {
        const auto needed = static_cast<std::uint32_t>(value.size() + 1);
        if (buffer == nullptr) {
            size = needed;
            return kGcSuccess;
        }
        if (size < needed)
            return -1016; // GC_ERR_BUFFER_TOO_SMALL
        std::memcpy(buffer, value.c_str(), needed);
        size = needed;
        return kGcSuccess;
    }
    std::string url_;
    std::span<const uint8_t> memory_;
};

// A path the file rule hands out lies inside its folder, whatever the name.
void checkConfinement(const Root& root, const DescriptionUrl& url) {
    for (const auto owner : {DescriptionOwner::Device, DescriptionOwner::Producer}) {
        const auto path = descriptionFilePath(root.path(), owner, url.fileName);
        if (!path)
            continue;
        const fs::path folder = descriptionFolder(root.path(), owner).lexically_normal();
        const fs::path relative = path->lexically_normal().lexically_relative(folder);
        require(!relative.empty() && *relative.begin() != "..", "a file path outside its folder");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Root root;
    const std::span<const uint8_t> input(data, size);
    const auto split = std::find(input.begin(), input.end(), uint8_t{0});
    const std::string url(input.begin(), split);
    const auto memory = split == input.end() ? std::span<const uint8_t>()
                                             : input.subspan(static_cast<size_t>(split - input.begin()) + 1);

    const DescriptionUrl parsed = parseDescriptionUrl(url);
    require(parsed.url.size() == url.size(), "the URL changed length");
    checkConfinement(root, parsed);

    HostileDevice device(url, memory);
    for (const auto owner : {DescriptionOwner::Device, DescriptionOwner::Producer}) {
        const DescriptionText read = readDescription(device, 1, owner);
        if (!read.ok())
            continue;
        require(read.text.find('\0') == std::string::npos, "a description with a zero byte in it");
        require(read.text.size() <= kMaxDescriptionBytes, "a description above the bound");
        require(read.text.find(kSecret) == std::string::npos ||
                    std::search(memory.begin(), memory.end(), kSecret, kSecret + std::strlen(kSecret)) !=
                        memory.end(),
                "a file outside the description folder was read");
    }
    return 0;
}
