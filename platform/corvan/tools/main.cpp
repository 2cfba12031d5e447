// corvan-tool: a command-line client of the producer for users and tests.
#include "commands.h"
#include "tool_session.h"

#include <GenApi/GenApi.h>
#include <cstdio>
#include <kit_version.h>
#include <map>
#include <stdexcept>
#include <wire/terminal_text.h>

namespace {

// Picks the function for the command named on the command line and turns its outcome into an exit
// status. Version and help requests are answered before the lookup; for the rest, the handler gets
// the remaining arguments and its return value becomes the status. Exceptions that leave a handler
// end here: std::invalid_argument gives status 2 with the usage text, the other caught types give
// 1. Their messages pass through wire::terminalText before they are printed.
constexpr const char* kUsage =
    "usage: corvan-tool COMMAND [ARGS] | --help | --version\n"
    "  list                              interfaces and their devices, with IP and MAC; exit 3 when\n"
    "                                    the kernel dropped discovery replies (cameras may be missing)\n"
    "  info DEVICE                       device information, description URL, privilege, streams\n"
    "  read DEVICE ADDR [LEN]            read LEN bytes (default 4) at ADDR, as hex\n"
    "  write DEVICE ADDR VALUE           write a 32-bit big-endian register\n"
    "  xml DEVICE                        print the device's description text (unzipped)\n"
    "  features DEVICE                   the device's feature tree with every value\n"
    "  get DEVICE FEATURE                print one feature's value\n"
    "  set DEVICE FEATURE VALUE          write a feature and print the value read back\n"
    "  execute DEVICE COMMAND            execute a command feature and wait until it is done\n"
    "  grab DEVICE [--count N] [--stream N] [--seconds S] [--check] [--packet-size B] [--buffers N]\n"
    "             [--no-resend] [--width W] [--height H] [--pixel-format NAME] [--buffer-memory MIB]\n"
    "             [--record FILE [--codec raw|ffv1|h264]] [--reconnect]\n"
    "                                    set the given features, stream frames, print them, the rate\n"
    "                                    of complete frames and every statistic; exit 0 only when\n"
    "                                    every frame arrived complete (and verified); the buffers\n"
    "                                    take at most MIB MiB (default 1024); --record writes the\n"
    "                                    complete frames to FILE (raw: NUT or Matroska; ffv1, h264:\n"
    "                                    Matroska) and fails when a frame had to be dropped; a lost\n"
    "                                    camera ends the grab, or with --reconnect is looked for by\n"
    "                                    its MAC every second, set up as it was and grabbed from\n"
    "                                    again (exit 1 when it had not come back by the end); Ctrl-C\n"
    "                                    ends a grab as its limits do\n"
    "  diagnose [DEVICE]                 socket buffers, kernel receive errors, MTU, reverse-path\n"
    "                                    filtering; with DEVICE the largest test packet that arrives\n"
    "DEVICE is a device name, a MAC (12 hex digits) or an IP address. Text from a device is printed\n"
    "with its control characters shown as '?'.\n"
    "CORVAN_INTERFACES restricts the interfaces (e.g. lo); CORVAN_DISCOVERY_ADDRESSES adds unicast\n"
    "discovery targets.\n";

} // namespace

int main(int argc, char** argv) {
    using namespace corvan::tool;
    // Asked before the argument count and the command are looked at, with the full argv.
    if (kit::printVersionIfAsked(argc, argv, "corvan-tool"))
        return 0;
    // A missing command is an error, so the usage goes to stderr with status 2; asked for with
    // --help, the same text goes to stdout with status 0.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // Help has no entry in the command table, so it must be caught before the lookup would call it
    // unknown.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // argc is at least 2 here, so the range is valid, and empty when only a command was given. For
    // "corvan-tool get cam Width" it holds "cam" and "Width".
    const Args args(argv + 2, argv + argc);
    // The handlers share one signature, which lets a plain function pointer serve for each. A new
    // command needs an entry here and its own lines in kUsage.
    const std::map<std::string, int (*)(const Args&)> commands{
        {"list", runList}, {"info", runInfo}, {"read", runRead},         {"write", runWrite},
        {"xml", runXml},   {"grab", runGrab}, {"diagnose", runDiagnose}, {"features", runFeatures},
        {"get", runGet},   {"set", runSet},   {"execute", runExecute}};
    // Only the full name matches; an abbreviation such as "feat" ends with the usage text and
    // status 2.
    const auto it = commands.find(command);
    if (it == commands.end()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        // The status is passed on unchanged, which lets a handler use values of its own, like the
        // 3 that the usage gives for list. When a handler throws, its local objects are destroyed
        // before the message below is printed.
        return it->second(args);
    } catch (const CallError& e) {
        // CallError does not derive from std::exception, so the last clause would not catch it.
        std::fprintf(stderr, "corvan-tool: %s\n", wire::terminalText(e.text).c_str());
    } catch (const GenICam::GenericException& e) {
        // The engine's own words: a refused write, a value out of range, a device that did not answer.
        std::fprintf(stderr, "corvan-tool: %s\n", wire::terminalText(e.GetDescription()).c_str());
    } catch (const std::invalid_argument& e) {
        // This clause must stand before the one for std::exception, its base class, because the
        // first matching clause wins. It adds the usage text, as the mistake is taken to be in the
        // arguments.
        std::fprintf(stderr, "corvan-tool: %s\n%s", wire::terminalText(e.what()).c_str(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvan-tool: %s\n", wire::terminalText(e.what()).c_str());
    }
    // Reached only after one of the clauses above has printed its message without returning.
    return 1;
}
