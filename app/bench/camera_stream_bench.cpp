// The acquisition thread of a camera window against a simulated camera on loopback: its CPU time per
// 2448 x 2048 BayerRG8 frame next to Pixmill's conversion of that frame, and frames received, lost and
// drawn at 100 frames per second (also for Mono12Packed of that size and 640 x 480 Mono8). The window is a
// stand-in that only counts what it is given, so the figures are the stream's own.
#include "camera/stream/camera_stream.h"
#include "device/node_maps.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <camsim/simulator.h>
#include <chrono>
#include <client/corvan_producer.h>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <pixmill.h>
#include <pthread.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 2448;
constexpr std::uint32_t kHeight = 2048;
constexpr std::uint32_t kBayerRG8 = 0x01080009;
constexpr std::uint32_t kJumboPacket = 8192;
constexpr std::uint32_t kPacketSizeRegister = 0x0D04;

// Counts the frames it is given and learns the acquisition thread's CPU clock from the first of them.
class CountingHost final : public varda::StreamHost {
public:
    void drawFrame(std::uint32_t, std::uint32_t, const std::uint8_t* source, std::uint32_t,
                   const std::uint8_t*) override {
        if (!clockKnown_.load(std::memory_order_acquire)) {
            pthread_getcpuclockid(pthread_self(), &clock_);
            clockKnown_.store(true, std::memory_order_release);
        }
        benchmark::DoNotOptimize(source[0]);
        draws.fetch_add(1, std::memory_order_relaxed);
    }
    void imageFormatChanged(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void streamPrepared() override {}
    void postStreamError(std::string text) override { error = std::move(text); }
    void postStopCommand() override {}
    void postStatisticsUpdate(const varda::StatisticsRecord&) override {}
    bool statisticsWindowOpen() const override { return false; }
    void postExplorerLocked(bool) override {}

    // CPU seconds the acquisition thread has used; 0 before its first frame.
    double threadCpuSeconds() const {
        if (!clockKnown_.load(std::memory_order_acquire))
            return 0;
        timespec spent{};
        clock_gettime(clock_, &spent);
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    }

    std::atomic<std::uint64_t> draws{0};
    std::string error; // written by the thread, read after it ended

private:
    std::atomic<bool> clockKnown_{false};
    clockid_t clock_{};
};

class SilentBoxes final : public varda::MessageBoxes {
public:
    varda::BoxAnswer show(QWidget*, const QString& text, const QString&, varda::BoxIcon,
                          varda::BoxButtons) override {
        shown = text.toStdString();
        return varda::BoxAnswer::No;
    }
    std::string shown;
};

// One simulated camera on 127.13.0.1 and the stream of a camera window over the real producer.
class Rig {
public:
    Rig(const char* pixelFormat, std::uint32_t width, std::uint32_t height, double fps) {
        camsim::CameraOptions options;
        options.address = "127.13.0.1";
        options.model = "Bench Camera";
        options.mac = "02CA13000001";
        options.width = width;
        options.height = height;
        options.pixelFormat = pixelFormat;
        options.fps = fps;
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", options.address.c_str(), 1);
        simulator_.emplace(std::vector<camsim::CameraOptions>{options});
        simulator_->start();
        simulator_->writeRegister(0, kPacketSizeRegister, kJumboPacket);
        open("Camsim::" + options.model + "::MAC" + options.mac);
    }
    ~Rig() {
        stream.reset();
        maps_.reset();
        if (device_ != 0)
            producer_.DevClose(device_);
        if (system_ != 0)
            producer_.TLClose(system_);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Frames lost on the way: no buffer queued, never seen on the wire, or incomplete.
    std::uint64_t lost() const {
        std::uint64_t total = 0;
        for (const std::int32_t id : {3, 1401, 1409}) {
            std::uint64_t value = 0;
            std::uint32_t size = sizeof value;
            if (producer_.DSGetStreamInfo(stream->dataStream(), id, &value, size) == 0)
                total += value;
        }
        return total;
    }

    // Frames the camera finished sending.
    std::uint64_t sent() const { return simulator_->streamCounters(0).blocks; }

    CountingHost host;
    SilentBoxes boxes;
    std::unique_ptr<varda::CameraStream> stream;

private:
    void open(const std::string& deviceName) {
        if (producer_.TLOpen(system_) != 0)
            throw std::runtime_error("TLOpen failed");
        std::uint32_t interfaces = 0;
        producer_.TLGetNumInterfaces(system_, interfaces);
        varda::GcHandle interfaceHandle = 0;
        for (std::uint32_t i = 0; i < interfaces && interfaceHandle == 0; ++i) {
            char name[128];
            std::uint32_t size = sizeof name;
            if (producer_.TLGetInterfaceName(system_, i, name, size) == 0 &&
                std::string(name).find("\\lo ") != std::string::npos)
                producer_.TLOpenInterface(system_, name, interfaceHandle);
        }
        if (interfaceHandle == 0 ||
            producer_.TLOpenDevice(interfaceHandle, deviceName.c_str(), 1, device_) != 0)
            throw std::runtime_error("cannot open " + deviceName);
        producer_.TLCloseInterface(interfaceHandle);
        maps_ = std::make_unique<varda::NodeMaps>(producer_, system_, device_);
        std::string failure;
        if (!maps_->LoadNodeMaps([&failure](const std::string& text) { failure = text; }))
            throw std::runtime_error(failure);
        stream = std::make_unique<varda::CameraStream>(producer_, boxes, nullptr, system_, device_, 0, *maps_,
                                                       host);
        if (!stream->SetupStream())
            throw std::runtime_error("setup failed: " + boxes.shown);
    }

    std::optional<camsim::Simulator> simulator_;
    mutable client::CorvanProducer producer_;
    varda::GcHandle system_ = 0;
    varda::GcHandle device_ = 0;
    std::unique_ptr<varda::NodeMaps> maps_;
};

std::vector<std::uint8_t> randomBayerFrame() {
    std::vector<std::uint8_t> frame(std::size_t{kWidth} * kHeight);
    std::mt19937 random(7);
    for (std::uint8_t& byte : frame)
        byte = static_cast<std::uint8_t>(random());
    return frame;
}

// Pixmill's conversion of one 2448 x 2048 BayerRG8 frame, as the acquisition thread calls it.
void BM_PixmillBayerRG8(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = randomBayerFrame();
    std::vector<std::uint8_t> bgr(frame.size() * 3);
    const ImageDescriptor image{kBayerRG8, kWidth, kHeight, 0, frame.data()};
    const std::uint32_t count = kWidth * kHeight * 3;
    for (auto _ : state) {
        ConvertBayerToBgr(0, &image, bgr.data(), &count);
        benchmark::DoNotOptimize(bgr.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PixmillBayerRG8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Streams for a few seconds at 100 frames/s. Argument: the maximum display rate (10000: every frame
// is converted and drawn; 30: the window's default). Reports the acquisition thread's CPU time per
// received and per drawn frame, and frames sent, received, lost and drawn per second.
void streamFor(benchmark::State& state, const char* pixelFormat, std::uint32_t width, std::uint32_t height) {
    std::optional<Rig> rig;
    try {
        rig.emplace(pixelFormat, width, height, 100.0);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    varda::CameraStream& stream = *rig->stream;
    stream.setMaximumDisplayRate(static_cast<std::uint32_t>(state.range(0)));
    double seconds = 0;
    double cpu = 0;
    std::uint64_t frames = 0;
    std::uint64_t drawn = 0;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        if (!stream.StartPlaying()) {
            state.SkipWithError("cannot play");
            return;
        }
        std::this_thread::sleep_for(500ms); // past the start and the first frames
        const double cpuBefore = rig->host.threadCpuSeconds();
        const std::uint32_t framesBefore = stream.frameCount();
        const std::uint64_t drawnBefore = rig->host.draws.load();
        const std::uint64_t sentBefore = rig->sent();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(3s);
        frames += stream.frameCount() - framesBefore;
        drawn += rig->host.draws.load() - drawnBefore;
        sent += rig->sent() - sentBefore;
        cpu += rig->host.threadCpuSeconds() - cpuBefore;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stream.StopThread();
    }
    if (!rig->host.error.empty())
        state.SkipWithError(rig->host.error.c_str());
    state.counters["sent_per_s"] = static_cast<double>(sent) / seconds;
    state.counters["received_per_s"] = static_cast<double>(frames) / seconds;
    state.counters["lost"] = static_cast<double>(rig->lost());
    state.counters["drawn_per_s"] = static_cast<double>(drawn) / seconds;
    state.counters["thread_ms_per_frame"] = frames > 0 ? cpu * 1e3 / static_cast<double>(frames) : 0;
    state.counters["thread_ms_per_drawn"] = drawn > 0 ? cpu * 1e3 / static_cast<double>(drawn) : 0;
}
void BM_AcquisitionBayerRG8(benchmark::State& state) {
    streamFor(state, "BayerRG8", kWidth, kHeight);
}
void BM_AcquisitionMono12Packed(benchmark::State& state) {
    streamFor(state, "Mono12Packed", kWidth, kHeight);
}
void BM_AcquisitionMono8Vga(benchmark::State& state) {
    streamFor(state, "Mono8", 640, 480);
}
BENCHMARK(BM_AcquisitionBayerRG8)
    ->Arg(10000)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_AcquisitionMono12Packed)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_AcquisitionMono8Vga)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
