// list, info, read, write and xml.
#include "commands.h"
#include "device_features.h"
#include "tool_session.h"

#include <algorithm>
#include <client/producer_calls.h>
#include <cstdio>
#include <stdexcept>
#include <vector>
#include <wire/bootstrap.h>
#include <wire/terminal_text.h>

namespace corvan::tool {

namespace bootstrap = wire::bootstrap;

unsigned long long parseNumber(const std::string& text, const char* what) {
    size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) {
        throw std::invalid_argument(std::string("bad ") + what + ": '" + text + "'");
    }
    return value;
}

namespace {
void needArgs(const Args& args, size_t min, size_t max, const char* command) {
    if (args.size() < min || args.size() > max) {
        throw std::invalid_argument(std::string("wrong number of arguments for ") + command);
    }
}
} // namespace

int runList(const Args& args) {
    needArgs(args, 0, 0, "list");
    ToolSession session;
    int status = 0;
    for (const InterfaceEntry& entry : session.list()) {
        std::printf("%s\n", wire::terminalText(entry.name).c_str());
        if (entry.discoveryDrops != 0) {
            std::fprintf(
                stderr,
                "warning: %s: the kernel dropped %llu discovery replies (receive buffer full); cameras "
                "may be missing from this list (raise net.core.rmem_max)\n",
                entry.name.c_str(), static_cast<unsigned long long>(entry.discoveryDrops));
            status = 3;
        }
        for (const ListedDevice& device : entry.devices) {
            std::printf("  %s  IP %s  MAC %s\n", wire::terminalText(device.name).c_str(),
                        wire::terminalText(device.ip).c_str(), wire::terminalText(device.mac).c_str());
        }
    }
    return status;
}

int runInfo(const Args& args) {
    needArgs(args, 1, 1, "info");
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], 0);
    const std::pair<int32_t, const char*> ids[] = {
        {CORVAN_DEV_INFO_VENDOR, "vendor"},           {CORVAN_DEV_INFO_MODEL, "model"},
        {CORVAN_DEV_INFO_VERSION, "version"},         {CORVAN_DEV_INFO_SERIAL, "serial"},
        {CORVAN_DEV_INFO_USER_NAME, "user name"},     {CORVAN_DEV_INFO_IP_ADDRESS, "IP address"},
        {CORVAN_DEV_INFO_SUBNET_MASK, "subnet mask"}, {CORVAN_DEV_INFO_MAC_ADDRESS, "MAC"}};
    std::printf("interface:       %s\n", wire::terminalText(session.interfaceOfDevice()).c_str());
    for (const auto& [id, label] : ids) {
        std::printf("%-16s %s\n", (std::string(label) + ":").c_str(),
                    wire::terminalText(deviceInfo(d, id)).c_str());
    }
    const auto url = client::descriptionUrl(session.calls(), d);
    check(url.code, "GCGetURL");
    std::printf("description:     %s\n", wire::terminalText(url.value).c_str());
    const uint32_t privilege = readRegister(d, bootstrap::kControlChannelPrivilege);
    std::printf("privilege:       %s\n", privilege == 0 ? "free"
                                         : privilege == bootstrap::kPrivilegeExclusive
                                             ? "exclusive access held"
                                         : privilege == bootstrap::kPrivilegeControl ? "control access held"
                                                                                     : "other");
    const uint32_t streams = readRegister(d, bootstrap::kNumberOfStreamChannels);
    const uint32_t shownStreams = std::min(streams, bootstrap::kMaxStreamChannels);
    std::printf("stream channels: %u%s\n", streams,
                shownStreams < streams ? " (more than the bootstrap registers hold: showing the first 512)"
                                       : "");
    for (uint32_t n = 0; n < shownStreams; ++n) {
        const uint32_t packetSize =
            readRegister(d, bootstrap::streamChannelRegister(n, bootstrap::kScpsPacketSize));
        std::printf("  stream %u: packet size %u\n", n, packetSize & bootstrap::kPacketSizeMask);
    }
    std::printf("heartbeat:       %u ms\n", readRegister(d, bootstrap::kHeartbeatTimeout));
    std::printf("GVCP capability: 0x%08X\n", readRegister(d, bootstrap::kGvcpCapability));
    return 0;
}

int runRead(const Args& args) {
    needArgs(args, 2, 3, "read");
    const uint64_t address = parseNumber(args[1], "address");
    const uint64_t length = args.size() == 3 ? parseNumber(args[2], "length") : 4;
    if (length == 0 || length > 0x100000) {
        throw std::invalid_argument("length must be 1 to 1048576");
    }
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], 0);
    std::vector<uint8_t> bytes(length);
    uint32_t size = static_cast<uint32_t>(length);
    check(GCReadData(d, address, bytes.data(), &size), "GCReadData");
    for (size_t i = 0; i < bytes.size(); i += 16) {
        std::printf("%08llX:", static_cast<unsigned long long>(address + i));
        for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
            std::printf(" %02X", bytes[j]);
        }
        std::printf("\n");
    }
    return 0;
}

int runWrite(const Args& args) {
    needArgs(args, 3, 3, "write");
    const uint64_t address = parseNumber(args[1], "address");
    const uint64_t value = parseNumber(args[2], "value");
    if (value > 0xFFFFFFFFull) {
        throw std::invalid_argument("value must fit in 32 bits");
    }
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], CORVAN_ACCESS_CONTROL);
    writeRegister(d, address, static_cast<uint32_t>(value));
    return 0;
}

int runXml(const Args& args) {
    needArgs(args, 1, 1, "xml");
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], 0);
    const std::string text =
        wire::terminalText(readDeviceDescription(session.calls(), d), wire::TextShape::Document);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') {
        std::fputc('\n', stdout);
    }
    return 0;
}

} // namespace corvan::tool
