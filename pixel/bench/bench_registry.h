// Registers benchmark cases by family and frame size, and prints each Pixmill case's ratio to its peers.
#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pixmill::bench {

struct FrameSize {
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// The two frame sizes every case runs at: VGA and a 5-megapixel industrial sensor.
inline const std::vector<FrameSize> kFrameSizes = {{640, 480}, {2448, 2048}};

using Body = std::function<void(benchmark::State&)>;

// A Pixmill case "<name>/<size>"; peers are the names of peer cases at the same size.
void addPixmillCase(const std::string& name, const FrameSize& size, std::vector<std::string> peers,
                    Body body);

// A peer case "peer:<name>/<size>", registered once per name and size.
void addPeerCase(const std::string& name, const FrameSize& size, Body body);

// memcpy of `bytes`: the memory-bandwidth limit for an output of that size, as peer "memcpy<bytes>".
std::string addMemcpyPeer(const FrameSize& size, std::size_t bytes);

// Reporter that prints Google Benchmark's usual lines, then a table of time per frame and ratios.
std::unique_ptr<benchmark::BenchmarkReporter> makeRatioReporter();

void registerBayerCases();
void registerHistogramCases();
void registerMonoCases();
void registerRotateCases();
void registerYuvCases();

} // namespace pixmill::bench
