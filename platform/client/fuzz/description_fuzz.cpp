// Fuzz target: a hostile description URL and register space through the client's description reading:
// "local:" lengths and addresses, "file:" names against a GenICam root, zipped forms.
//
// Input: the URL up to the first zero byte; the bytes after it are the register space from the address a
// "local:" URL names. The root holds one description and, beside its folder, a file no URL may reach.
#include "client/description_reader.h"
#include "description/description_path.h"
#include "description/description_url.h"
#include "fuzz_check.h"
#include "support/scripted_producer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace client;
namespace fs = std::filesystem;

using kitfuzz::require;

constexpr const char* kSecret = "<secret outside the description folder/>";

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

    // Both sides answer with the URL and hold the register bytes where a "local:" URL looks for them;
    // a read beyond those bytes fails as one outside a device's register space does.
    testing::ScriptedProducer producer;
    for (testing::ScriptedSide* side : {&producer.device, &producer.producer}) {
        side->url = url;
        side->setBytes(parsed.localAddress, std::vector<uint8_t>(memory.begin(), memory.end()));
    }
    for (const auto owner : {DescriptionOwner::Device, DescriptionOwner::Producer}) {
        const DescriptionText read = readDescription(
            producer, owner == DescriptionOwner::Device ? producer.kDevice : producer.kProducer, owner);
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
