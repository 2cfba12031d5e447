// rtnetlink RTM_NEWADDR / RTM_DELADDR requests for one IPv4 address.
#include "host/address_assigner.h"

#include "wire/unique_fd.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace camsim::host {
namespace {

struct AddressRequest {
    nlmsghdr header;
    ifaddrmsg body;
    char attributes[64];
};

void addAttribute(AddressRequest& request, unsigned short type, uint32_t hostOrderAddress) {
    const uint32_t value = htonl(hostOrderAddress);
    auto* attribute =
        reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = RTA_LENGTH(sizeof value);
    std::memcpy(RTA_DATA(attribute), &value, sizeof value);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

std::string transact(unsigned short type, unsigned short flags, unsigned interfaceIndex, uint32_t address,
                     uint32_t mask) {
    const wire::UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid()) {
        return std::string("netlink socket: ") + std::strerror(errno);
    }
    AddressRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | NLM_F_ACK | flags);
    request.header.nlmsg_seq = 1;
    request.body.ifa_family = AF_INET;
    request.body.ifa_prefixlen = static_cast<unsigned char>(std::popcount(mask));
    request.body.ifa_index = interfaceIndex;
    request.body.ifa_scope = RT_SCOPE_UNIVERSE;
    addAttribute(request, IFA_LOCAL, address);
    addAttribute(request, IFA_ADDRESS, address);
    if (mask != 0xFFFFFFFF && mask != 0xFFFFFFFE) {
        addAttribute(request, IFA_BROADCAST, address | ~mask);
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        return std::string("netlink send: ") + std::strerror(errno);
    }
    alignas(nlmsghdr) char reply[512];
    const ssize_t n = ::recv(fd.get(), reply, sizeof reply, 0);
    if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) {
        return "netlink: no answer";
    }
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* error = reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(header));
        if (error->error != 0 && !(type == RTM_NEWADDR && error->error == -EEXIST)) {
            return std::string("netlink: ") + std::strerror(-error->error);
        }
    }
    return {};
}

} // namespace

std::string addAddress(unsigned interfaceIndex, uint32_t address, uint32_t mask) {
    return transact(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, interfaceIndex, address, mask);
}

std::string removeAddress(unsigned interfaceIndex, uint32_t address, uint32_t mask) {
    return transact(RTM_DELADDR, 0, interfaceIndex, address, mask);
}

} // namespace camsim::host
