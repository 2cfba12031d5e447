// The --scan output: adapters, conflict messages and the camera list, as an aligned table or as JSON.
#pragma once

#include "scan/scan_and_check.h"

#include <ostream>

namespace wendal {

// `cameras` are the records as listed (after the confirmation filter).
// `warnings` say why cameras may be missing from the list ("Warning: ..." lines before it, a "warnings"
// array).
void printScanTable(std::ostream& out, const AdapterListing& adapters,
                    const std::vector<CameraRecord>& cameras, const std::vector<std::string>& warnings = {});
void printScanJson(std::ostream& out, const AdapterListing& adapters,
                   const std::vector<CameraRecord>& cameras, const std::vector<std::string>& warnings = {});

} // namespace wendal
