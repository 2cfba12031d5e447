// corvan-tool as a user runs it: the program's exit status and output, and a simulated camera to run it
// against (in process, on a free loopback address of this room's range).
#pragma once

#include "support/test_address.h"

#include <array>
#include <camsim/simulator.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace corvan::test {

struct ToolRun {
    int status{-1};
    std::string output;
};

inline ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(CORVAN_TOOL_PATH) + " " + arguments + " 2>&1";
    ToolRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return r;
    }
    std::array<char, 4096> chunk{};
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        r.output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class ToolTest : public testing::Test {
protected:
    void SetUp() override {
        sim_ = withFreeTestAddress([&](uint32_t address) {
            camsim::CameraOptions o;
            o.address = dotted(address);
            char mac[13];
            std::snprintf(mac, sizeof mac, "02C1%08X", address);
            o.mac = mac;
            o.width = 160;
            o.height = 120;
            o.pixelFormat = "BayerGR8";
            o.fps = 100;
            o.xml = xml_;
            o.packetLossPermille = lossPermille_;
            auto sim = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
            sim->start();
            address_ = address;
            mac_ = mac;
            return sim;
        });
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", dotted(address_).c_str(), 1);
    }
    unsigned lossPermille_{0};
    std::string xml_{"zip"}; // how the camera serves its description
    uint32_t address_{0};
    std::string mac_;
    std::unique_ptr<camsim::Simulator> sim_;
};

} // namespace corvan::test
