// A zip archive of one deflated file, built in memory with minizip: the form a camera serves a zipped
// description in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace camsim {

// Throws std::runtime_error when minizip fails.
std::vector<uint8_t> zipSingleFile(const std::string& name, std::span<const uint8_t> content);

} // namespace camsim
