// Helpers that load the descriptions in tests/data/ into node maps.
#pragma once

#include <GenApi/GenApi.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace genapi_test {

inline std::string fixturePath(const std::string& name) {
    return std::string(GENAPI_TEST_DATA_DIR) + "/" + name;
}

inline std::string readFixture(const std::string& name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The line of the first occurrence of what in text, counted from 1 (0 when absent): where a description
// fault must be reported.
inline unsigned lineOf(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    if (at == std::string::npos)
        return 0;
    return 1 + static_cast<unsigned>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Wraps node elements into a complete 1.1 description.
inline std::string description(const std::string& nodes) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<RegisterDescription ModelName=\"Test\" VendorName=\"Test\" StandardNameSpace=\"None\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
           "MinorVersion=\"0\" SubMinorVersion=\"0\" ToolTip=\"t\" "
           "ProductGuid=\"00000000-0000-0000-0000-000000000000\" "
           "VersionGuid=\"00000000-0000-0000-0000-000000000000\" "
           "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n" +
           nodes + "\n<Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

} // namespace genapi_test
