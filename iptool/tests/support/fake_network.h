// A scripted network for logic and window tests: canned interfaces and discovery replies, recorded commands.
#pragma once

#include "network/gvcp_network.h"
#include "wire/byte_io.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace wendal::test {

// One DISCOVERY_ACK slot with the given contents.
inline gvcp::ReplySlot cameraReply(const std::string& macText, Ipv4 ip, Ipv4 mask,
                                   std::uint8_t ipConfig = 0x04, const std::string& vendor = "Maker",
                                   const std::string& model = "M1", const std::string& userName = "",
                                   Ipv4 gateway = 0) {
    gvcp::ReplySlot slot{};
    wire::storeBe16(slot, 2, gvcp::kDiscoveryAck);
    const MacAddress mac = parseMac(macText).value();
    std::copy(mac.begin(), mac.end(), slot.begin() + 18);
    slot[31] = ipConfig;
    wire::storeBe32(slot, 44, ip);
    wire::storeBe32(slot, 60, mask);
    wire::storeBe32(slot, 76, gateway);
    std::copy(vendor.begin(), vendor.end(), slot.begin() + 80);
    std::copy(model.begin(), model.end(), slot.begin() + 112);
    std::copy(userName.begin(), userName.end(), slot.begin() + 240);
    return slot;
}

inline InterfaceAddress nic(const std::string& name, Ipv4 ip, Ipv4 mask, int index = 2) {
    return InterfaceAddress{name, index, ip, mask, false};
}

// Everything that reaches it is appended to one shared log, in order, so tests can check sequences.
class FakeNetwork final : public GvcpNetwork {
public:
    struct Write {
        Ipv4 camera;
        std::uint32_t address;
        std::uint32_t value;
        bool memory;
        gvcp::UserNameBytes name;
        std::uint16_t reqId;
    };
    struct Force {
        MacAddress mac;
        Ipv4 ip, mask, gateway;
        std::uint16_t reqId;
    };

    std::optional<std::vector<InterfaceAddress>> interfaces = std::vector<InterfaceAddress>{};
    std::map<std::pair<Ipv4, Ipv4>, std::vector<gvcp::ReplySlot>> replies; // (adapter ip, destination)
    std::deque<ResultCode> writeResults;                                   // consumed per write; then 0
    std::vector<std::pair<Ipv4, Ipv4>> discoveries;
    std::vector<Write> writes;
    std::vector<Force> forces;
    std::vector<std::string> log;
    int channelsOpened = 0;
    bool forceIpLeaves = true;        // false: no adapter could send a ForceIP
    std::string portWarning;          // what every discovery says about a shared port
    std::function<void()> onDiscover; // runs inside every discovery (a window test looks at the window then)
    std::function<void()> onWrite;    // runs inside every register or memory write

    void answer(Ipv4 adapter, Ipv4 destination, std::vector<gvcp::ReplySlot> slots) {
        replies[{adapter, destination}] = std::move(slots);
    }

    std::optional<std::vector<InterfaceAddress>> QueryInterfaces() override { return interfaces; }

    ReplyStore DiscoverOnAdapter(const AdapterEntry& adapter, Ipv4 destination, RequestIdCounter& ids,
                                 std::stop_token) override {
        static_cast<void>(ids.take());
        if (onDiscover) {
            onDiscover();
        }
        discoveries.emplace_back(adapter.ip, destination);
        log.push_back("Discover " + formatIpv4(adapter.ip) + " -> " + formatIpv4(destination));
        ReplyStore store;
        store.portWarning = portWarning;
        const auto found = replies.find({adapter.ip, destination});
        if (found != replies.end()) {
            for (const auto& slot : found->second) {
                if (store.filled < static_cast<std::size_t>(kDiscoveryReads)) {
                    store.slots[store.filled++] = slot;
                }
            }
        }
        return store;
    }

    bool ForceIP(const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway, RequestIdCounter& ids) override {
        forces.push_back({mac, ip, mask, gateway, ids.take()});
        log.push_back("ForceIP " + formatMac(mac) + " " + formatIpv4(ip) + " " + formatIpv4(mask) + " " +
                      formatIpv4(gateway));
        return forceIpLeaves;
    }

    std::unique_ptr<CommandChannel> OpenCommandChannel() override {
        ++channelsOpened;
        return std::make_unique<Channel>(*this);
    }

private:
    class Channel final : public CommandChannel {
    public:
        explicit Channel(FakeNetwork& network) : network_(network) {}
        ResultCode WriteReg(Ipv4 camera, std::uint32_t address, std::uint32_t value,
                            RequestIdCounter& ids) override {
            if (network_.onWrite) {
                network_.onWrite();
            }
            network_.writes.push_back({camera, address, value, false, {}, ids.take()});
            char text[64];
            std::snprintf(text, sizeof text, "WriteReg %04X=%u", address, value);
            network_.log.push_back(text);
            return next();
        }
        ResultCode WriteMem(Ipv4 camera, const gvcp::UserNameBytes& name, RequestIdCounter& ids,
                            std::uint32_t* payloadWord) override {
            if (network_.onWrite) {
                network_.onWrite();
            }
            network_.writes.push_back({camera, gvcp::kUserNameAddress, 0, true, name, ids.take()});
            network_.log.push_back(
                std::string("WriteMem ") +
                std::string(reinterpret_cast<const char*>(name.data()), name.size()).c_str());
            const ResultCode result = next();
            if (result != kSuccess && payloadWord != nullptr) {
                *payloadWord = 0;
            }
            return result;
        }

    private:
        ResultCode next() {
            if (network_.writeResults.empty()) {
                return kSuccess;
            }
            const ResultCode result = network_.writeResults.front();
            network_.writeResults.pop_front();
            return result;
        }
        FakeNetwork& network_;
    };
};

} // namespace wendal::test
