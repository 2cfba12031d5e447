// Where a "file:" description lives: below the GenICam root, and never outside its folder.
#pragma once

#include "client/description_reader.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace client {

// The folder of the descriptions of devices (<root>/xml/Cameras/Dalo) or producers
// (<root>/xml/TransportLayers/Dalo).
std::filesystem::path descriptionFolder(const std::filesystem::path& genicamRoot, DescriptionOwner owner);

// The file a "file:" URL names inside that folder. Backslashes count as separators and leading slashes
// are dropped; a name that is empty or would leave the folder (by "..", or by a symbolic link pointing
// out of it) gives nothing. The name is looked for as spelled first; when no such file exists, a file of
// the same name in another case is taken (the first in sorted order), as devices often announce their
// file names in a case the file system does not hold.
std::optional<std::filesystem::path> descriptionFilePath(const std::filesystem::path& genicamRoot,
                                                         DescriptionOwner owner, std::string_view fileName);

} // namespace client
