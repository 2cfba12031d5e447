// Camera windows on simulated cameras over loopback, drawing offscreen: frames received, lost and
// drawn, the time from a frame's publication by the acquisition thread to its paint, and resident
// memory, for one window at the highest rates loopback carries and for four windows at once.
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_commands.h"
#include "camera/window/camera_window.h"
#include "camera/window/video_window.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <camsim/simulator.h>
#include <chrono>
#include <client/corvan_producer.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kJumboPacket = 8192;
constexpr std::uint32_t kPacketSizeRegister = 0x0D04;

class SilentBoxes final : public varda::MessageBoxes {
public:
    varda::BoxAnswer show(QWidget*, const QString& text, const QString&, varda::BoxIcon,
                          varda::BoxButtons) override {
        shown += text.toStdString() + "\n";
        return varda::BoxAnswer::No;
    }
    std::string shown;
};

// Stands in for the main window: the benchmark opens no further streams and closes nothing by hand.
class NoOwner final : public varda::CameraWindowOwner {
public:
    void openStreamWindow(const varda::CameraWindow&, std::uint32_t) override {}
    void cameraWindowClosed(varda::CameraWindow&) override {}
};

std::size_t residentKiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r"); statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

struct CameraSpec {
    std::string pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
    double fps;
    std::uint32_t linkSpeedMbit = 1000; // camsim's pacing; 0 sends each frame as fast as the host can
};

// Simulated cameras on 127.14.0.x, each opened into a shown camera window over the real producer.
class Rig {
public:
    explicit Rig(const std::vector<CameraSpec>& specs) {
        std::vector<camsim::CameraOptions> cameras;
        std::string addresses;
        for (std::size_t i = 0; i < specs.size(); ++i) {
            camsim::CameraOptions options;
            options.address = "127.14.0." + std::to_string(i + 1);
            options.model = "Window Bench";
            char mac[13];
            std::snprintf(mac, sizeof mac, "02CA1400%04X", static_cast<unsigned>(i + 1) & 0xFFFFu);
            options.mac = mac;
            options.width = specs[i].width;
            options.height = specs[i].height;
            options.pixelFormat = specs[i].pixelFormat;
            options.fps = specs[i].fps;
            options.linkSpeedMbit = specs[i].linkSpeedMbit;
            addresses += (addresses.empty() ? "" : ",") + options.address;
            names_.push_back("Camsim::" + options.model + "::MAC" + options.mac);
            cameras.push_back(options);
        }
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", addresses.c_str(), 1);
        simulator_.emplace(std::move(cameras));
        simulator_->start();
        for (std::size_t i = 0; i < specs.size(); ++i)
            simulator_->writeRegister(i, kPacketSizeRegister, kJumboPacket);
        if (producer_.TLOpen(system_) != 0)
            throw std::runtime_error("TLOpen failed");
        for (const std::string& name : names_)
            open(name);
    }
    ~Rig() {
        windows.clear(); // each closes its device as the last window on it
        if (system_ != 0)
            producer_.TLClose(system_);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    std::uint64_t sent(std::size_t camera) const { return simulator_->streamCounters(camera).blocks; }

    SilentBoxes boxes;
    std::vector<std::unique_ptr<varda::CVideoWindow>> windows;

private:
    void open(const std::string& deviceName) {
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
        varda::GcHandle device = 0;
        if (interfaceHandle == 0 ||
            producer_.TLOpenDevice(interfaceHandle, deviceName.c_str(), 1, device) != 0)
            throw std::runtime_error("cannot open " + deviceName);
        producer_.TLCloseInterface(interfaceHandle);
        auto window = std::make_unique<varda::CVideoWindow>(producer_, boxes, owner_, system_, device, 0);
        if (!window->ready())
            throw std::runtime_error("node maps: " + boxes.shown);
        window->initialise();
        window->show();
        if (!window->stream().hasDataStream())
            throw std::runtime_error("setup: " + boxes.shown);
        windows.push_back(std::move(window));
    }

    std::optional<camsim::Simulator> simulator_;
    client::CorvanProducer producer_;
    NoOwner owner_;
    varda::GcHandle system_ = 0;
    std::vector<std::string> names_;
};

// Plays every window until each has received `frames` more frames (or the time is up) while the GUI
// thread paints, then reports per window the mean of the counters.
// `prepare` runs on each window before its first play.
void streamWindows(benchmark::State& state, const std::vector<CameraSpec>& specs, std::uint32_t frames,
                   std::chrono::seconds limit,
                   const std::function<void(varda::CVideoWindow&)>& prepare = {}) {
    std::optional<Rig> rig;
    try {
        rig.emplace(specs);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const std::size_t count = rig->windows.size();
    if (prepare)
        for (auto& window : rig->windows)
            prepare(*window);
    std::vector<std::uint32_t> receivedBefore(count);
    std::vector<std::uint64_t> paintedBefore(count);
    std::vector<std::uint64_t> sentBefore(count);
    std::vector<std::chrono::nanoseconds> latencyBefore(count);
    double seconds = 0;
    std::size_t residentGrowth = 0;
    for (auto _ : state) {
        for (auto& window : rig->windows) {
            window->runCommand(varda::command::kPlay);
            if (!window->stream().playing()) {
                state.SkipWithError(("cannot play: " + rig->boxes.shown).c_str());
                return;
            }
        }
        // Past the start: buffers, caches and the first paints are made.
        const auto warm = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < warm)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const std::size_t residentStart = residentKiB();
        for (std::size_t i = 0; i < count; ++i) {
            receivedBefore[i] = rig->windows[i]->stream().frameCount();
            paintedBefore[i] = rig->windows[i]->paintedFrames();
            sentBefore[i] = rig->sent(i);
            latencyBefore[i] = rig->windows[i]->totalDeliveryToPaint();
        }
        const auto start = std::chrono::steady_clock::now();
        const auto done = [&] {
            for (std::size_t i = 0; i < count; ++i) {
                if (rig->windows[i]->stream().frameCount() - receivedBefore[i] < frames)
                    return false;
            }
            return true;
        };
        while (!done() && std::chrono::steady_clock::now() - start < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        residentGrowth = residentKiB() - std::min(residentKiB(), residentStart);
        for (auto& window : rig->windows)
            window->runCommand(varda::command::kStop);
    }
    double received = 0;
    double sent = 0;
    double painted = 0;
    double latency = 0;
    double longest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const varda::CVideoWindow& window = *rig->windows[i];
        received += window.stream().frameCount() - receivedBefore[i];
        sent += static_cast<double>(rig->sent(i) - sentBefore[i]);
        const double newlyPainted = static_cast<double>(window.paintedFrames() - paintedBefore[i]);
        painted += newlyPainted;
        if (newlyPainted > 0)
            latency +=
                std::chrono::duration<double, std::milli>(window.totalDeliveryToPaint() - latencyBefore[i])
                    .count() /
                newlyPainted;
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(window.longestDeliveryToPaint()).count());
    }
    const double windows = static_cast<double>(count);
    state.counters["windows"] = windows;
    state.counters["received_per_s"] = received / windows / seconds;
    state.counters["received"] = received / windows;
    // Sent during the run but never counted as received: lost on the way or still in flight at the end.
    state.counters["lost"] = std::max(0.0, sent - received) / windows;
    state.counters["drawn_per_s"] = painted / windows / seconds;
    state.counters["publish_to_paint_ms"] = latency / windows;
    state.counters["publish_to_paint_max_ms"] = longest;
    state.counters["resident_growth_KiB"] = static_cast<double>(residentGrowth);
    if (!rig->boxes.shown.empty())
        state.SkipWithError(rig->boxes.shown.c_str());
}

// The paint of one 2448 x 2048 frame, stretched into 1000 x 836 through the flip the window draws
// bottom-up rows with. Argument: 3 for BGR8, 1 for grey.
void BM_PaintStretchedFrame(benchmark::State& state) {
    const int bytesPerPixel = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> pixels(std::size_t{2448} * 2048 * static_cast<std::size_t>(bytesPerPixel),
                                     0x80);
    const QImage frame(pixels.data(), 2448, 2048, 2448 * bytesPerPixel,
                       bytesPerPixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    QImage screen(1020, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.translate(0, 35 + 836);
        painter.scale(1000.0 / 2448, -836.0 / 2048);
        painter.drawImage(0, 0, frame);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PaintStretchedFrame)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindowBayerRG8_2448x2048(benchmark::State& state) {
    streamWindows(state, {{"BayerRG8", 2448, 2048, static_cast<double>(state.range(0))}}, 500, 20s);
}
BENCHMARK(BM_WindowBayerRG8_2448x2048)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WindowMono12Packed_2448x2048(benchmark::State& state) {
    streamWindows(state, {{"Mono12Packed", 2448, 2048, static_cast<double>(state.range(0))}}, 500, 20s);
}
BENCHMARK(BM_WindowMono12Packed_2448x2048)->Arg(66)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A 5-megapixel 12-bit Bayer camera asked for 30 frames per second (2.4 Gbit/s, so camsim sends
// unpaced), drawn with the histogram window and the saturation marks off (0) and on (1).
void BM_WindowAnalysisBayerRG12_2448x2048(benchmark::State& state) {
    const bool analysed = state.range(0) != 0;
    streamWindows(state, {{"BayerRG12", 2448, 2048, 30, 0}}, 300, 20s,
                  [analysed](varda::CVideoWindow& window) {
                      if (analysed) {
                          window.runCommand(varda::command::kHistogram);
                          window.runCommand(varda::command::kSaturationMarks);
                      }
                  });
    state.counters["analysed"] = analysed ? 1 : 0;
}
BENCHMARK(BM_WindowAnalysisBayerRG12_2448x2048)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// 10,000 frames: what resident memory does over a long run.
void BM_WindowMono8_640x480(benchmark::State& state) {
    streamWindows(state, {{"Mono8", 640, 480, static_cast<double>(state.range(0))}}, 10000, 60s);
}
BENCHMARK(BM_WindowMono8_640x480)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FourWindowsBayerRG8_1280x1024(benchmark::State& state) {
    const CameraSpec camera{"BayerRG8", 1280, 1024, static_cast<double>(state.range(0))};
    streamWindows(state, {camera, camera, camera, camera}, 600, 30s);
}
BENCHMARK(BM_FourWindowsBayerRG8_1280x1024)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
