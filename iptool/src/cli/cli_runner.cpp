// The three command-line modes: the same scan, ForceIP and write sequence as the windows.
#include "cli/cli_runner.h"

#include "cli/scan_report.h"
#include "config/user_name.h"
#include "scan/confirmation_filter.h"

#include <algorithm>

namespace wendal {

namespace {

int runScan(const ScanCommand& scan, GvcpNetwork& network, std::ostream& out) {
    RequestIdCounter ids;
    const ScanOutcome outcome = ScanAndCheck(network, ids);
    const auto cameras = ApplyConfirmationFilter(outcome.records, outcome.confirmedMacs);
    if (scan.json) {
        printScanJson(out, outcome.adapters, cameras, outcome.warnings);
    } else {
        printScanTable(out, outcome.adapters, cameras, outcome.warnings);
    }
    return kExitOk;
}

int runForceIp(const ForceIpCommand& force, GvcpNetwork& network, std::ostream& out, std::ostream& err) {
    RequestIdCounter ids;
    if (!network.ForceIP(force.mac, force.settings.ip, force.settings.mask, force.settings.gateway, ids)) {
        err << "Wendal: the ForceIP command could not be sent through any adapter\n";
        return kExitFailed;
    }
    out << "ForceIP sent to " << formatMac(force.mac) << ": " << formatIpv4(force.settings.ip) << " / "
        << formatIpv4(force.settings.mask) << " / " << formatIpv4(force.settings.gateway) << '\n';
    return kExitOk;
}

int runWrite(const WriteCommand& write, GvcpNetwork& network, std::ostream& out, std::ostream& err) {
    RequestIdCounter ids;
    // The camera's MAC (target of the final ForceIP), vendor and name come from a discovery, as the window's
    // record does.
    const auto cameras = discoverCameras(network, ListAdapters(network.QueryInterfaces()), ids);
    const auto found = std::find_if(cameras.begin(), cameras.end(),
                                    [&](const CameraRecord& record) { return record.ip == write.camera; });
    if (found == cameras.end()) {
        err << "Wendal: no camera answered the discovery at " << formatIpv4(write.camera) << '\n';
        return kExitFailed;
    }
    WriteRequest request;
    request.cameraIp = write.camera;
    request.mac = parseMac(found->mac).value_or(MacAddress{});
    request.vendor = write.vendor.value_or(found->vendor);
    request.dhcp = write.dhcp;
    request.persistentIp = write.persistentIp;
    request.settings = write.settings;
    request.userName = userNameBytes(write.name.value_or(found->userName));
    const auto channel = network.OpenCommandChannel();
    const WriteOutcome outcome = RunWriteSequence(
        *channel, network, ids, request, [&](const std::string& message) { out << message << '\n'; });
    return outcome == WriteOutcome::Success ? kExitOk : kExitFailed;
}

} // namespace

int runCommand(const Command& command, GvcpNetwork& network, std::ostream& out, std::ostream& err) {
    if (const auto* error = std::get_if<UsageError>(&command)) {
        err << "Wendal: " << error->message << "\n\n" << usageText();
        return kExitUsage;
    }
    if (std::holds_alternative<HelpCommand>(command)) {
        out << usageText();
        return kExitOk;
    }
    if (const auto* scan = std::get_if<ScanCommand>(&command)) {
        return runScan(*scan, network, out);
    }
    if (const auto* force = std::get_if<ForceIpCommand>(&command)) {
        return runForceIp(*force, network, out, err);
    }
    if (const auto* write = std::get_if<WriteCommand>(&command)) {
        return runWrite(*write, network, out, err);
    }
    err << "Wendal: the window cannot be run from here\n";
    return kExitUsage;
}

} // namespace wendal
