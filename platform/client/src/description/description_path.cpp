// Where a "file:" description lives: below the GenICam root, and never outside its folder.
#include "description/description_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace client {

namespace fs = std::filesystem;

namespace {

// True when path, made canonical as far as it exists, lies inside folder (also made canonical).
bool staysInside(const fs::path& folder, const fs::path& path) {
    std::error_code error;
    const fs::path realFolder = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path realPath = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const auto [folderEnd, pathAt] =
        std::mismatch(realFolder.begin(), realFolder.end(), realPath.begin(), realPath.end());
    return folderEnd == realFolder.end() && pathAt != realPath.end();
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The file in path's folder whose name equals path's in any case, or path itself when there is none.
fs::path withExistingCase(const fs::path& path) {
    std::error_code error;
    if (fs::exists(path, error))
        return path;
    const std::string wanted = path.filename().string();
    std::optional<fs::path> found;
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const fs::path candidate = it->path();
        if (sameIgnoringCase(candidate.filename().string(), wanted) && (!found || candidate < *found))
            found = candidate;
    }
    return found.value_or(path);
}

} // namespace

fs::path descriptionFolder(const fs::path& genicamRoot, DescriptionOwner owner) {
    return genicamRoot / "xml" / (owner == DescriptionOwner::Device ? "Cameras" : "TransportLayers") / "Dalo";
}

std::optional<fs::path> descriptionFilePath(const fs::path& genicamRoot, DescriptionOwner owner,
                                            std::string_view fileName) {
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    name.erase(0, name.find_first_not_of('/'));
    if (name.empty())
        return std::nullopt;

    const fs::path relative = fs::path(name).lexically_normal();
    if (relative.empty() || relative.has_root_path() || *relative.begin() == ".." || relative == "." ||
        !relative.has_filename())
        return std::nullopt;

    const fs::path folder = descriptionFolder(genicamRoot, owner);
    const fs::path path = withExistingCase(folder / relative);
    if (!staysInside(folder, path))
        return std::nullopt;
    return path;
}

} // namespace client
