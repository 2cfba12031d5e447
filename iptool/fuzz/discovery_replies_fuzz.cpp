// Fuzz target: hostile discovery replies as the tool reads them, through both passes of a scan and both
// report formats, over a network fake that hands the input back as the collected datagrams.
//
// Input: byte 0 says how many 256-byte slots the first pass collects (the rest go to the second pass, each
// at most the 101 a discovery keeps); the slots follow, the last one zero-padded as a short datagram is.
#include "cli/scan_report.h"
#include "fuzz_check.h"
#include "gvcp/gvcp_packet.h"
#include "network/gvcp_network.h"
#include "scan/scan_and_check.h"

#include <algorithm>
#include <sstream>

namespace {

using namespace wendal;

using kitfuzz::require;

class ReplayNetwork final : public GvcpNetwork {
public:
    ReplayNetwork(std::span<const uint8_t> first, std::span<const uint8_t> second) : passes_{first, second} {}

    std::optional<std::vector<InterfaceAddress>> QueryInterfaces() override {
        return std::vector<InterfaceAddress>{{"eth0", 2, 0xA9FE0001, 0xFFFF0000, false}};
    }
    ReplyStore DiscoverOnAdapter(const AdapterEntry&, Ipv4, RequestIdCounter&, std::stop_token) override {
        ReplyStore store;
        std::span<const uint8_t> bytes = passes_[std::min<size_t>(pass_++, 1)];
        while (!bytes.empty() && store.filled < static_cast<size_t>(kDiscoveryReads)) {
            const size_t length = std::min(bytes.size(), gvcp::kReplySlotSize);
            std::copy_n(bytes.begin(), length, store.slots[store.filled++].begin());
            bytes = bytes.subspan(length);
        }
        return store;
    }
    bool ForceIP(const MacAddress&, Ipv4, Ipv4, Ipv4, RequestIdCounter&) override { return false; }
    std::unique_ptr<CommandChannel> OpenCommandChannel() override { return nullptr; }

private:
    std::array<std::span<const uint8_t>, 2> passes_;
    size_t pass_ = 0;
};

// Nothing a camera sends may reach the terminal as a control character, nor leave the JSON's ASCII.
void checkReports(const ScanOutcome& outcome) {
    std::ostringstream table;
    printScanTable(table, outcome.adapters, outcome.records);
    for (const char c : table.str())
        require(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r' || c == '\t',
                "control character in the table");
    std::ostringstream json;
    printScanJson(json, outcome.adapters, outcome.records);
    for (const char c : json.str())
        require((c >= 0x20 && c < 0x7F) || c == '\n', "byte outside printable ASCII in the JSON report");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> slots(data + 1, size - 1);
    const size_t firstBytes =
        std::min<size_t>(size_t{data[0]} % (kDiscoveryReads + 1) * gvcp::kReplySlotSize, slots.size());
    ReplayNetwork network(slots.first(firstBytes), slots.subspan(firstBytes));
    RequestIdCounter ids;
    const ScanOutcome outcome = ScanAndCheck(network, ids);
    require(outcome.records.size() <= kMaxCameraRecords, "more records than the list holds");
    for (const auto& mac : outcome.confirmedMacs)
        require(std::count(outcome.confirmedMacs.begin(), outcome.confirmedMacs.end(), mac) == 1,
                "a confirmed MAC listed twice");
    checkReports(outcome);

    const gvcp::WriteAck ack = gvcp::parseWriteAck(slots);
    require(slots.size() >= 3 || ack.ackCode == 0, "write acknowledge read past the datagram");
    require(slots.size() >= 9 || ack.firstPayloadWord == 0, "write acknowledge read past the datagram");
    return 0;
}
