// Parsing of camsim's options.
#include "cli/command_line.h"

#include "device/device_model.h"
#include "net/endpoint.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace camsim::cli {

namespace {

template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDouble(const std::string& text) {
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        return used == text.size() ? std::optional<double>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The n-th camera of a run that starts at `mac`: the address part counts up.
std::string nthMac(const std::string& mac, unsigned n) {
    std::string digits;
    for (const char c : mac) {
        if (c != ':' && c != '-')
            digits.push_back(c);
    }
    if (digits.size() != 12 || n == 0) {
        return mac; // checked (and reported) by the simulator
    }
    const uint64_t value = std::stoull(digits, nullptr, 16) + n;
    char text[13];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(value & 0xFFFFFFFFFFFFULL));
    return text;
}

} // namespace

std::string usage() {
    return "usage: camsim [--address IP]... [--count N] [--gateway IP] [--serial S] [--mac M] [--vendor V]\n"
           "              [--model M] [--user-name NAME] [--width W] [--height H] [--pixel-format NAME]\n"
           "              [--fps F] [--streams N] [--packet-loss PERMILLE] [--reorder PERMILLE]\n"
           "              [--duplicate PERMILLE] [--seed N] [--xml local|zip|file:DIR]\n"
           "              [--heartbeat-timeout MS] [--link-speed MBIT] [--path-mtu BYTES] [--offload]\n"
           "              [--assign-addresses]\n"
           "              [--pause-after SECONDS] [--pause-for SECONDS] [--always-pending MS]\n"
           "              [--slow MS]\n"
           "              [--verbose]\n"
           "Simulates GigE Vision cameras on local addresses (default one camera on 127.0.0.1, 1280x1024\n"
           "BayerRG8 at 30 frames per second) until SIGINT or SIGTERM.\n"
           "\n"
           "Stream modes:\n"
           "  default             one datagram per GVSP packet, paced like a link of --link-speed, with\n"
           "                      each channel's packet delay (SCPD) on top: what a camera puts on a wire,\n"
           "                      for any receiver and any capture tool.\n"
           "  --link-speed MBIT   the link the packets are paced to, 0 to 100000 Mbit/s (default 1000, a\n"
           "                      GigE camera); 0 sends each frame as fast as the host can, which only a\n"
           "                      receiver with a large socket buffer or resend can follow.\n"
           "  --offload           UDP segmentation offload, to benchmark a receiver on the same host: only\n"
           "                      on loopback and while no packet socket (tcpdump, a raw receiver) is open\n"
           "                      in the namespace, which would see 64 KB super-packets instead of GVSP.\n"
           "  --path-mtu BYTES    stream packets larger than BYTES (576 to 65535, IP bytes) are lost on the\n"
           "                      way, as behind a switch without jumbo frames; test packets too, so a\n"
           "                      receiver can find the largest size that arrives.\n"
           "\n"
           "Addresses:\n"
           "  --gateway IP        the default gateway the cameras report (default 0.0.0.0).\n"
           "  --assign-addresses  lets FORCEIP add an address the host lacks to the camera's interface (and\n"
           "                      remove it again when the camera moves on or stops). Needs CAP_NET_ADMIN;\n"
           "                      meant for a network namespace of the camera's own. Without it such a\n"
           "                      move is refused, so no peer on the network can change the host's\n"
           "                      addresses.\n"
           "\n"
           "Faults:\n"
           "  --pause-after S     drops off the network S seconds after start for --pause-for seconds\n"
           "                      (default 5), then comes back: nothing answered, nothing streamed,\n"
           "                      the heartbeat expiring as on a pulled cable.\n"
           "  --always-pending MS answers every command but DISCOVERY with PENDING_ACK announcing MS\n"
           "                      milliseconds and never finishes it: a rogue device.\n"
           "  --slow MS           answers every command but DISCOVERY with PENDING_ACK announcing MS\n"
           "                      milliseconds and carries it out after that time: a slow device.\n"
           "A restart with the same --mac and another --address is a camera that came back elsewhere.\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& arguments) {
    CameraOptions base;
    std::vector<std::string> addresses;
    unsigned count = 1;
    bool verbose = false;
    bool assignAddresses = false;

    using Setter = std::function<std::optional<std::string>(const std::string&)>;
    const auto unsignedInto = [](auto& field, uint64_t maximum) {
        return Setter([&field, maximum](const std::string& v) -> std::optional<std::string> {
            const auto n = parseNumber<uint64_t>(v);
            if (!n || *n > maximum)
                return "expects a number up to " + std::to_string(maximum) + ", not '" + v + "'";
            field = static_cast<std::remove_reference_t<decltype(field)>>(*n);
            return std::nullopt;
        });
    };
    const auto textInto = [](std::string& field) {
        return Setter([&field](const std::string& v) -> std::optional<std::string> {
            field = v;
            return std::nullopt;
        });
    };
    // Seconds with a fraction, kept as whole milliseconds (at most a day).
    const auto secondsInto = [](uint32_t& field) {
        return Setter([&field](const std::string& v) -> std::optional<std::string> {
            const auto s = parseDouble(v);
            if (!s || !(*s > 0) || *s > 86400)
                return "expects seconds above 0 up to 86400, not '" + v + "'";
            field = static_cast<uint32_t>(*s * 1000 + 0.5);
            return std::nullopt;
        });
    };
    const std::map<std::string, Setter> options{
        {"--address", Setter([&](const std::string& v) -> std::optional<std::string> {
             if (!net::parseIpv4(v))
                 return "expects an IPv4 address, not '" + v + "'";
             addresses.push_back(v);
             return std::nullopt;
         })},
        {"--count", Setter([&](const std::string& v) -> std::optional<std::string> {
             const auto n = parseNumber<unsigned>(v);
             if (!n || *n < 1 || *n > 4096)
                 return "expects 1 to 4096, not '" + v + "'";
             count = *n;
             return std::nullopt;
         })},
        {"--gateway", Setter([&](const std::string& v) -> std::optional<std::string> {
             if (!net::parseIpv4(v))
                 return "expects an IPv4 address, not '" + v + "'";
             base.gateway = v;
             return std::nullopt;
         })},
        {"--serial", textInto(base.serial)},
        {"--mac", textInto(base.mac)},
        {"--vendor", textInto(base.vendor)},
        {"--model", textInto(base.model)},
        {"--user-name", textInto(base.userName)},
        {"--width", unsignedInto(base.width, 16384)},
        {"--height", unsignedInto(base.height, 16384)},
        {"--pixel-format", textInto(base.pixelFormat)},
        {"--fps", Setter([&](const std::string& v) -> std::optional<std::string> {
             const auto f = parseDouble(v);
             if (!f || !(*f >= 0.1 && *f <= 1000.0))
                 return "expects 0.1 to 1000, not '" + v + "'";
             base.fps = *f;
             return std::nullopt;
         })},
        {"--streams", unsignedInto(base.streams, 4)},
        {"--packet-loss", unsignedInto(base.packetLossPermille, 1000)},
        {"--reorder", unsignedInto(base.reorderPermille, 1000)},
        {"--duplicate", unsignedInto(base.duplicatePermille, 1000)},
        {"--seed", unsignedInto(base.seed, UINT64_MAX)},
        {"--xml", textInto(base.xml)},
        {"--heartbeat-timeout", unsignedInto(base.heartbeatTimeoutMs, DeviceModel::kMaxHeartbeatMs)},
        {"--link-speed", unsignedInto(base.linkSpeedMbit, CameraOptions::kMaxLinkSpeedMbit)},
        {"--path-mtu", Setter([&](const std::string& v) -> std::optional<std::string> {
             const auto n = parseNumber<unsigned>(v);
             if (!n || *n < 576 || *n > 65535)
                 return "expects 576 to 65535 bytes, not '" + v + "'";
             base.pathMtu = *n;
             return std::nullopt;
         })},
        {"--pause-after", secondsInto(base.pauseAfterMs)},
        {"--pause-for", secondsInto(base.pauseForMs)},
        {"--always-pending", unsignedInto(base.alwaysPendingMs, 0xFFFF)},
        {"--slow", unsignedInto(base.slowMs, 0xFFFF)},
    };

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--help" || name == "-h") {
            return Help{};
        }
        if (name == "--verbose") {
            verbose = true;
            continue;
        }
        if (name == "--assign-addresses") {
            assignAddresses = true;
            continue;
        }
        if (name == "--offload") {
            base.offload = true;
            continue;
        }
        const auto option = options.find(name);
        if (option == options.end()) {
            return ParseError{"unknown option '" + arguments[i] + "'"};
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                return ParseError{name + " needs a value"};
            }
            value = arguments[++i];
        }
        if (const auto error = option->second(*value)) {
            return ParseError{name + " " + *error};
        }
    }
    if (base.xml != "local" && base.xml != "zip" && !(base.xml.starts_with("file:") && base.xml.size() > 5)) {
        return ParseError{"--xml expects local, zip or file:DIR, not '" + base.xml + "'"};
    }
    if (addresses.empty()) {
        addresses.push_back(base.address);
    }
    base.verbose = verbose;
    base.assignAddresses = assignAddresses;

    std::vector<CameraOptions> cameras;
    for (const auto& first : addresses) {
        const uint32_t start = *net::parseIpv4(first);
        for (unsigned n = 0; n < count; ++n) {
            CameraOptions o = base;
            o.address = net::formatIpv4(start + n);
            const unsigned ordinal = static_cast<unsigned>(cameras.size());
            if (!base.serial.empty() && ordinal > 0)
                o.serial = base.serial + "-" + std::to_string(ordinal);
            if (!base.mac.empty())
                o.mac = nthMac(base.mac, ordinal);
            cameras.push_back(std::move(o));
        }
    }
    return cameras;
}

} // namespace camsim::cli
