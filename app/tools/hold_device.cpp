// varda-hold-device: holds control access to one camera, as another application would, until stopped.
//
// Used by the run command so that the device tree shows a camera "controlled by another application".
// Opens the camera at IP through the producer with control access, says "holding <device>" on standard
// output, keeps the heartbeat going and releases the camera on SIGINT or SIGTERM.
#include <client/corvan_producer.h>
#include <client/producer_calls.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <kit_version.h>
#include <string>
#include <wire/bootstrap.h>

namespace {

constexpr const char* kUsage = "usage: varda-hold-device IP [INTERFACE-NAME-PART]\n"
                               "Holds control access to the camera at IP (found on the first interface\n"
                               "whose name holds INTERFACE-NAME-PART) until SIGINT or SIGTERM.\n";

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

} // namespace

int main(int argc, char* argv[]) {
    if (kit::printVersionIfAsked(argc, argv, "varda-hold-device"))
        return 0;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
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
    std::printf("holding %s\n", argv[1]);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
