// Makes zip archives in memory for tests, through minizip's writer and a temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace client::testing {

// An archive holding the given entries (name, content) in order, deflated.
std::vector<std::uint8_t> makeZip(const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace client::testing
