// varda-hold-device: holds control access to one camera, as another application would, until stopped.
//
// Used by the run command so that the device tree shows a camera "controlled by another application".
// Opens the camera at IP through the producer with control access, says "holding <device>" on standard
// output, keeps the heartbeat going and releases the camera on SIGINT or SIGTERM. With --multicast GROUP
// it also has the camera stream to that group, as a production program does for engineers who watch it,
// and stops the camera's acquisition before it lets go.
#include <GenApi/GenApi.h>
#include <arpa/inet.h>
#include <client/corvan_producer.h>
#include <client/description_reader.h>
#include <client/producer_calls.h>
#include <client/register_port.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <kit_version.h>
#include <memory>
#include <optional>
#include <string>
#include <wire/bootstrap.h>

namespace {

constexpr const char* kUsage =
    "usage: varda-hold-device [--multicast GROUP[:PORT]] IP [INTERFACE-NAME-PART]\n"
    "Holds control access to the camera at IP (found on the first interface\n"
    "whose name holds INTERFACE-NAME-PART) until SIGINT or SIGTERM.\n"
    "--multicast GROUP[:PORT]  the camera streams to the multicast group GROUP (224.0.0.0/4)\n"
    "                          on PORT (default 20202) while it is held\n";

constexpr std::uint16_t kDefaultMulticastPort = 20202;

struct Destination {
    std::uint32_t group = 0; // host order
    std::uint16_t port = kDefaultMulticastPort;
};

// "GROUP[:PORT]" with a multicast GROUP and a PORT of 1 to 65535; nothing for anything else.
std::optional<Destination> parseDestination(const std::string& text) {
    Destination destination;
    std::string address = text;
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        address = text.substr(0, colon);
        const std::string port = text.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const unsigned long value = std::stoul(port);
        if (value == 0 || value > 65535)
            return std::nullopt;
        destination.port = static_cast<std::uint16_t>(value);
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return std::nullopt;
    destination.group = ntohl(parsed.s_addr);
    if ((destination.group >> 28) != 0xE)
        return std::nullopt;
    return destination;
}

// The producer handles, closed in reverse order however the program ends.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (device != 0)
            producer.DevClose(device);
        if (system != 0)
            producer.TLClose(system);
    }

    client::CorvanProducer producer;
    client::GcHandle system = 0;
    client::GcHandle device = 0;
};

int fail(const char* what, client::GcError code) {
    std::fprintf(stderr, "varda-hold-device: %s: %s\n", what, client::errorName(code));
    return 1;
}

// Opens the camera at address on the first interface whose name holds namePart.
client::GcError openOnSomeInterface(Session& session, const char* address, const char* namePart) {
    std::uint32_t count = 0;
    if (const client::GcError result = session.producer.TLGetNumInterfaces(session.system, count);
        result != client::kGcSuccess)
        return result;
    client::GcError last = client::kGcInvalidId;
    for (std::uint32_t index = 0; index < count && session.device == 0; ++index) {
        const auto name = client::interfaceName(session.producer, session.system, index);
        if (!name.ok() || name.value.find(namePart) == std::string::npos)
            continue;
        client::GcHandle interfaceHandle = 0;
        if (session.producer.TLOpenInterface(session.system, name.value.c_str(), interfaceHandle) !=
            client::kGcSuccess)
            continue;
        last =
            session.producer.TLOpenDevice(interfaceHandle, address, client::kOpenWithControl, session.device);
        if (last != client::kGcSuccess)
            session.device = 0;
        session.producer.TLCloseInterface(interfaceHandle);
    }
    return last;
}

// The camera's acquisition, pointed at a multicast group: started on construction, stopped on
// destruction (before the session lets the camera go).
class MulticastAcquisition {
public:
    explicit MulticastAcquisition(Session& session) : session_(session) {}
    MulticastAcquisition(const MulticastAcquisition&) = delete;
    MulticastAcquisition& operator=(const MulticastAcquisition&) = delete;
    ~MulticastAcquisition() {
        if (!started_)
            return;
        try {
            GenApi::CCommandPtr(map_._GetNode("AcquisitionStop"))->Execute();
        } catch (const GenICam::GenericException&) {
            // The camera may be gone already; letting it go is all that is left.
        }
    }

    // Empty on success, else what failed.
    std::string start(const Destination& destination) {
        namespace bootstrap = wire::bootstrap;
        client::Producer& producer = session_.producer;
        const client::DescriptionText description =
            client::readDescription(producer, session_.device, client::DescriptionOwner::Device);
        if (!description.ok())
            return "the camera's description cannot be read";
        try {
            map_._LoadXMLFromString(description.text.c_str());
            if (!map_._Connect(&port_))
                return "the camera's description has no port";
            if (const client::GcError result = client::writeRegister32(
                    producer, session_.device,
                    bootstrap::streamChannelRegister(0, bootstrap::kScdaDestination), destination.group);
                result != client::kGcSuccess)
                return std::string("the stream destination was refused: ") + client::errorName(result);
            if (const client::GcError result = client::writeRegister32(
                    producer, session_.device, bootstrap::streamChannelRegister(0, bootstrap::kScpHostPort),
                    destination.port);
                result != client::kGcSuccess)
                return std::string("the stream port was refused: ") + client::errorName(result);
            GenApi::CCommandPtr acquisitionStart = map_._GetNode("AcquisitionStart");
            if (!acquisitionStart)
                return "the camera has no AcquisitionStart";
            acquisitionStart->Execute();
            started_ = true;
        } catch (const GenICam::GenericException& failure) {
            return failure.GetDescription();
        }
        return {};
    }

private:
    Session& session_;
    client::RegisterPort port_{session_.producer,
                               session_.device,
                               {"Failed to read device data", "Failed to write device data", "hold_device"}};
    GenApi::CNodeMapRef map_{"Device"};
    bool started_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    if (kit::printVersionIfAsked(argc, argv, "varda-hold-device"))
        return 0;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::optional<Destination> multicast;
    if (argc >= 3 && std::strcmp(argv[1], "--multicast") == 0) {
        multicast = parseDestination(argv[2]);
        if (!multicast) {
            std::fprintf(stderr, "varda-hold-device: not a multicast group[:port]: %s\n", argv[2]);
            std::fputs(kUsage, stderr);
            return 2;
        }
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Block the stop signals first, then wait for them synchronously: no handler, no global flag.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    Session session;
    if (const client::GcError result = session.producer.TLOpen(session.system); result != client::kGcSuccess)
        return fail("Failed to open the producer", result);
    if (const client::GcError result = openOnSomeInterface(session, argv[1], argc == 3 ? argv[2] : "");
        result != client::kGcSuccess)
        return fail("Failed to open device", result);

    // Control was asked for on opening; a device that refused it opened for reading only.
    const auto privilege =
        client::readRegister32(session.producer, session.device, wire::bootstrap::kControlChannelPrivilege);
    if (!privilege.ok())
        return fail("Failed to read the control privilege", privilege.code);
    if ((privilege.value & wire::bootstrap::kPrivilegeControl) == 0) {
        std::fprintf(stderr, "varda-hold-device: %s refused control access\n", argv[1]);
        return 1;
    }
    MulticastAcquisition acquisition(session);
    if (multicast) {
        if (const std::string failure = acquisition.start(*multicast); !failure.empty()) {
            std::fprintf(stderr, "varda-hold-device: %s cannot stream to the group: %s\n", argv[1],
                         failure.c_str());
            return 1;
        }
    }
    std::printf("holding %s\n", argv[1]);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
