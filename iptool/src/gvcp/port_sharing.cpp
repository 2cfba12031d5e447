// Other holders of a UDP port, from the kernel's socket tables.
// SPDX-License-Identifier: LGPL-2.1-or-later
#include "gvcp/port_sharing.h"

#include <arpa/inet.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>

namespace wendal {

namespace {

struct TableEntry {
    std::optional<Ipv4> address; // empty: an IPv6 address other than the wildcard
    std::uint16_t port = 0;
    unsigned long inode = 0;
};

// "0100007F:0F74" (IPv4, the address in the kernel's byte order) or 32 hex digits and a port (IPv6).
std::optional<TableEntry> parseLocal(const std::string& local, unsigned long inode) {
    const std::size_t colon = local.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    TableEntry entry;
    entry.inode = inode;
    entry.port = static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16));
    const std::string address = local.substr(0, colon);
    if (address.size() == 8) {
        entry.address = ntohl(static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
    } else if (address.find_first_not_of('0') == std::string::npos) {
        entry.address = 0; // [::]: a dual-stack socket takes IPv4 datagrams too
    }
    return entry;
}

void forEachEntry(const char* table, const auto& onEntry) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line); // the header
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        try {
            if (const auto entry = parseLocal(local, inode))
                onEntry(*entry);
        } catch (const std::exception&) {
            // a line in a form this reader does not know: not a holder it can name
        }
    }
}

// "camsim, pid 4242" for the process that has the socket open, where this user may look; else empty.
std::string programHolding(unsigned long inode) {
    const std::string link = "socket:[" + std::to_string(inode) + "]";
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code readError;
            if (std::filesystem::read_symlink(fd.path(), readError).string() == link) {
                std::string name;
                std::getline(std::ifstream(process.path() / "comm"), name);
                return name + ", pid " + pid;
            }
        }
    }
    return {};
}

} // namespace

std::string sharedPortWarning(int ownFd, Ipv4 adapterIp) {
    sockaddr_in own{};
    socklen_t size = sizeof own;
    struct stat ownStat {};
    if (::getsockname(ownFd, reinterpret_cast<sockaddr*>(&own), &size) != 0 || own.sin_family != AF_INET ||
        ::fstat(ownFd, &ownStat) != 0)
        return {};
    const Ipv4 ownAddress = ntohl(own.sin_addr.s_addr);
    const std::uint16_t ownPort = ntohs(own.sin_port);
    std::optional<TableEntry> other;
    const auto look = [&](const TableEntry& entry) {
        const bool takesOurReplies =
            entry.address && (*entry.address == 0 || ownAddress == 0 || *entry.address == ownAddress ||
                              *entry.address == adapterIp);
        if (!other && entry.port == ownPort && entry.inode != ownStat.st_ino && takesOurReplies)
            other = entry;
    };
    forEachEntry("/proc/net/udp", look);
    forEachEntry("/proc/net/udp6", look);
    if (!other)
        return {};
    const std::string program = programHolding(other->inode);
    return "another program" + (program.empty() ? std::string() : " (" + program + ")") + " holds UDP port " +
           std::to_string(ownPort) + " on " + formatIpv4(*other->address) +
           ": replies may reach it instead of Wendal, so cameras may be missing";
}

} // namespace wendal
