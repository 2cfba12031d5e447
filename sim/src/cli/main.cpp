// camsim: runs simulated GigE Vision cameras until SIGINT or SIGTERM.
#include "cli/command_line.h"

#include <camsim/simulator.h>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <kit_version.h>
#include <optional>
#include <pthread.h>
#include <variant>

int main(int argc, char** argv) {
    using namespace camsim;
    if (kit::printVersionIfAsked(argc, argv, "camsim"))
        return 0;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::parseCommandLine(arguments);
    if (std::holds_alternative<cli::Help>(parsed)) {
        std::cout << cli::usage();
        return 0;
    }
    if (const auto* error = std::get_if<cli::ParseError>(&parsed)) {
        std::cerr << "camsim: " << error->message << "\n" << cli::usage();
        return 2;
    }

    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::optional<Simulator> simulator;
    try {
        simulator.emplace(std::get<std::vector<CameraOptions>>(parsed));
    } catch (const std::invalid_argument& e) {
        std::cerr << "camsim: " << e.what() << "\n";
        return 2;
    }
    try {
        simulator->start();
    } catch (const std::exception& e) {
        std::cerr << "camsim: " << e.what() << "\n";
        return 1;
    }
    for (size_t i = 0; i < simulator->cameraCount(); ++i) {
        const CameraInfo info = simulator->camera(i);
        std::printf("camera %zu: address %s mac %s serial %s\n", i, info.address.c_str(), info.mac.c_str(),
                    info.serial.c_str());
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator->stop();
    return 0;
}
