// Table and JSON forms of a scan.
#include "cli/scan_report.h"

#include "cli/text_escape.h"
#include "scan/camera_columns.h"

#include <algorithm>

namespace wendal {

namespace {

// Display width of UTF-8 text: one column per code point.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void printRows(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], displayWidth(row[c]));
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                line += std::string(widths[c] - displayWidth(row[c]) + 2, ' ');
            }
        }
        out << line << '\n';
    }
}

std::string oneLine(const std::string& message) {
    std::string text;
    for (const char c : message) {
        if (c == '\r') {
            continue;
        }
        text += c == '\n' ? ' ' : c;
    }
    return text;
}

} // namespace

void printScanTable(std::ostream& out, const AdapterListing& adapters,
                    const std::vector<CameraRecord>& cameras, const std::vector<std::string>& warnings) {
    out << "Network Interface Cards\n";
    std::vector<std::vector<std::string>> adapterRows{{"IP Address", "Subnet Mask"}};
    for (const AdapterEntry& adapter : adapters.listed()) {
        adapterRows.push_back({formatIpv4(adapter.ip), formatIpv4(adapter.mask)});
    }
    printRows(out, adapterRows);
    for (const std::string& conflict : adapters.conflicts) {
        out << oneLine(conflict) << '\n';
    }
    out << "\nCamera List\n";
    for (const std::string& warning : warnings) {
        out << "Warning: " << oneLine(warning) << '\n';
    }
    if (cameras.empty()) {
        out << "(no camera found)\n";
        return;
    }
    std::vector<std::vector<std::string>> cameraRows(1);
    for (const CameraColumn& column : kCameraColumns) {
        cameraRows.front().emplace_back(column.header);
    }
    for (const CameraRecord& record : cameras) {
        auto& row = cameraRows.emplace_back();
        for (std::size_t c = 0; c < kCameraColumns.size(); ++c) {
            row.push_back(terminalText(cameraCell(record, c)));
        }
    }
    printRows(out, cameraRows);
}

void printScanJson(std::ostream& out, const AdapterListing& adapters,
                   const std::vector<CameraRecord>& cameras, const std::vector<std::string>& warnings) {
    out << "{\n  \"adapters\": [";
    const auto listed = adapters.listed();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n") << "    {\"IP Address\": " << jsonString(formatIpv4(listed[i].ip))
            << ", \"Subnet Mask\": " << jsonString(formatIpv4(listed[i].mask)) << "}";
    }
    out << (listed.empty() ? "]" : "\n  ]") << ",\n  \"conflicts\": [";
    for (std::size_t i = 0; i < adapters.conflicts.size(); ++i) {
        out << (i == 0 ? "" : ", ") << jsonString(adapters.conflicts[i]);
    }
    out << "],\n  \"warnings\": [";
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        out << (i == 0 ? "" : ", ") << jsonString(warnings[i]);
    }
    out << "],\n  \"cameras\": [";
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n") << "    {";
        for (std::size_t c = 0; c < kCameraColumns.size(); ++c) {
            out << (c == 0 ? "" : ", ") << jsonString(kCameraColumns[c].header) << ": "
                << jsonString(cameraCell(cameras[i], c));
        }
        out << "}";
    }
    out << (cameras.empty() ? "]" : "\n  ]") << "\n}\n";
}

} // namespace wendal
