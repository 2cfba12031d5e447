// Camera windows on simulated cameras over loopback, drawing offscreen: frames received, lost and
// drawn, the time from a frame's publication by the acquisition thread to its paint, resident memory
// and the CPU the whole process spends (Qt's worker threads and the producer's receiver included), for
// one window at the rates loopback carries, for a 5-megapixel camera fitted into a 1280 x 1100 window
// and for four windows at once.
//
// Each camera is a camsim process of its own, paced to a link that carries the frame rate the row asks
// for, so that this process's CPU time is the application's alone; camsim's is reported beside it.
// Every row claims a rate received (the camera's) and a rate drawn (the camera's, at most the window's
// maximum display rate), reports what it achieved beside each, and ends in an error below 90 % of
// either claim.
#include "camera/stream/camera_stream.h"
#include "camera/window/camera_commands.h"
#include "camera/window/camera_window.h"
#include "camera/window/video_window.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <client/corvan_producer.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// CPU seconds of this process, all its threads.
double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process from its /proc stat line (0 when unreadable).
double processCpuSeconds(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr)
        return 0;
    std::array<char, 1024> line{};
    const bool read = std::fgets(line.data(), static_cast<int>(line.size()), stat) != nullptr;
    std::fclose(stat);
    // The fields after the command's closing parenthesis: utime is field 14, stime 15.
    const char* rest = read ? std::strrchr(line.data(), ')') : nullptr;
    unsigned long user = 0;
    unsigned long system = 0;
    if (rest == nullptr ||
        std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct SimulatedCamera {
    std::string pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
    double fps;
    std::uint32_t bitsPerPixel;
    // What the window does with the picture before playing: nothing (as it opens), or fitted into a
    // window of this size.
    std::optional<QSize> fittedWindow = std::nullopt;
};

// The link camsim paces a camera to: its frames at 8 KiB packets with GVSP, UDP, IP and Ethernet
// framing, four times over. camsim makes each frame before it sends it and its pacer reaches about two
// thirds of a link above 2 Gbit/s (1.68 Gbit/s on a 2.7 Gbit/s link); at twice the rate a 5-megapixel
// 12-bit camera at 30 fps sent 29.0 frames a second, at four times 30.2.
std::uint32_t linkMbitFor(const SimulatedCamera& camera) {
    const double frameBits = static_cast<double>(camera.width) * camera.height * camera.bitsPerPixel;
    const double wireFactor = static_cast<double>(kJumboPacket + 38) / (kJumboPacket - 36) * 4;
    return static_cast<std::uint32_t>(camera.fps * frameBits * wireFactor / 1e6) + 1;
}

// A camsim process with one camera; stopped with SIGTERM and reaped when it goes.
class CamsimProcess {
public:
    CamsimProcess(const SimulatedCamera& camera, const std::string& address, const std::string& mac) {
        std::vector<std::string> arguments{CAMSIM_PATH,
                                           "--address",
                                           address,
                                           "--mac",
                                           mac,
                                           "--model",
                                           "Window Bench",
                                           "--width",
                                           std::to_string(camera.width),
                                           "--height",
                                           std::to_string(camera.height),
                                           "--pixel-format",
                                           camera.pixelFormat,
                                           "--fps",
                                           std::to_string(camera.fps),
                                           "--link-speed",
                                           std::to_string(linkMbitFor(camera))};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const int spawned = ::posix_spawn(&pid_, CAMSIM_PATH, &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (spawned != 0) {
            ::close(output[0]);
            pid_ = -1;
            throw std::runtime_error("cannot start camsim");
        }
        // camsim names each camera once it answers: "camera 0: address ...".
        std::string line;
        pollfd readable{output[0], POLLIN, 0};
        char c = 0;
        while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 5000) == 1 &&
               ::read(output[0], &c, 1) == 1)
            line += c;
        ::close(output[0]);
        if (line.rfind("camera 0: address " + address, 0) != 0)
            throw std::runtime_error("camsim did not start: " + line);
    }
    ~CamsimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CamsimProcess(const CamsimProcess&) = delete;
    CamsimProcess& operator=(const CamsimProcess&) = delete;

    double cpuSeconds() const { return processCpuSeconds(pid_); }

private:
    pid_t pid_ = -1;
};

// Simulated cameras on 127.14.x.y, each opened into a shown camera window over the real producer.
class Rig {
public:
    explicit Rig(const std::vector<SimulatedCamera>& cameras) {
        std::string addresses;
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            // A range of addresses of this process's own, so that two runs at once do not meet.
            const auto self = static_cast<unsigned>(::getpid()) % 200 + 1;
            const std::string address = "127.14." + std::to_string(self) + "." + std::to_string(i + 1);
            char mac[13];
            std::snprintf(mac, sizeof mac, "02CA%02X%02X%04X", self, static_cast<unsigned>(i + 1), 0u);
            cameras_.push_back(std::make_unique<CamsimProcess>(cameras[i], address, mac));
            addresses += (addresses.empty() ? "" : ",") + address;
            names_.push_back(std::string("Camsim::Window Bench::MAC") + mac);
        }
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", addresses.c_str(), 1);
        if (producer_.TLOpen(system_) != 0)
            throw std::runtime_error("TLOpen failed");
        for (std::size_t i = 0; i < cameras.size(); ++i)
            open(names_[i], cameras[i]);
    }
    ~Rig() {
        windows.clear(); // each closes its device as the last window on it
        if (system_ != 0)
            producer_.TLClose(system_);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    double simulatorCpuSeconds() const {
        double seconds = 0;
        for (const auto& camera : cameras_)
            seconds += camera->cpuSeconds();
        return seconds;
    }

    SilentBoxes boxes;
    std::vector<std::unique_ptr<varda::CVideoWindow>> windows;

private:
    void open(const std::string& deviceName, const SimulatedCamera& camera) {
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
        // Jumbo packets, as a camera of these rates streams with (the register is big-endian).
        const std::array<std::uint8_t, 4> packetSize{0, 0, kJumboPacket >> 8 & 0xFF, kJumboPacket & 0xFF};
        std::uint32_t size = packetSize.size();
        if (producer_.GCWriteData(device, kPacketSizeRegister, packetSize.data(), size) != 0)
            throw std::runtime_error("cannot set the packet size of " + deviceName);
        auto window = std::make_unique<varda::CVideoWindow>(producer_, boxes, owner_, system_, device, 0);
        if (!window->ready())
            throw std::runtime_error("node maps: " + boxes.shown);
        window->initialise();
        window->show();
        if (!window->stream().hasDataStream())
            throw std::runtime_error("setup: " + boxes.shown);
        if (camera.fittedWindow) {
            window->resize(*camera.fittedWindow);
            QCoreApplication::processEvents();
            if (window->size() != *camera.fittedWindow)
                throw std::runtime_error("the screen is too small for the window asked for");
            window->runCommand(varda::command::kFitToWindow);
        }
        windows.push_back(std::move(window));
    }

    std::vector<std::unique_ptr<CamsimProcess>> cameras_;
    client::CorvanProducer producer_;
    NoOwner owner_;
    varda::GcHandle system_ = 0;
    std::vector<std::string> names_;
};

// The GUI thread runs its event loop for this long, as the application does: it sleeps while nothing is
// to paint, so that its CPU time is what the frames cost.
void runEventLoop(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Plays every window for `seconds` while the GUI thread paints, then reports per window the mean of
// the counters, and the CPU of this process and of the simulators over that time.
// `prepare` runs on each window before its first play.
void streamWindows(benchmark::State& state, const std::vector<SimulatedCamera>& cameras,
                   std::chrono::seconds measured,
                   const std::function<void(varda::CVideoWindow&)>& prepare = {}) {
    std::optional<Rig> rig;
    try {
        rig.emplace(cameras);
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
    std::vector<std::chrono::nanoseconds> latencyBefore(count);
    double seconds = 0;
    double cpu = 0;
    double simulatorCpu = 0;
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
        runEventLoop(1s);
        const std::size_t residentStart = residentKiB();
        for (std::size_t i = 0; i < count; ++i) {
            receivedBefore[i] = rig->windows[i]->stream().frameCount();
            paintedBefore[i] = rig->windows[i]->paintedFrames();
            latencyBefore[i] = rig->windows[i]->totalDeliveryToPaint();
        }
        const double cpuStart = processCpuSeconds();
        const double simulatorStart = rig->simulatorCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        runEventLoop(measured);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = processCpuSeconds() - cpuStart;
        simulatorCpu = rig->simulatorCpuSeconds() - simulatorStart;
        residentGrowth = residentKiB() - std::min(residentKiB(), residentStart);
        for (auto& window : rig->windows)
            window->runCommand(varda::command::kStop);
    }
    double received = 0;
    double painted = 0;
    double latency = 0;
    double longest = 0;
    double claimedDrawn = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const varda::CVideoWindow& window = *rig->windows[i];
        received += window.stream().frameCount() - receivedBefore[i];
        const double newlyPainted = static_cast<double>(window.paintedFrames() - paintedBefore[i]);
        painted += newlyPainted;
        if (newlyPainted > 0)
            latency +=
                std::chrono::duration<double, std::milli>(window.totalDeliveryToPaint() - latencyBefore[i])
                    .count() /
                newlyPainted;
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(window.longestDeliveryToPaint()).count());
        claimedDrawn += std::min(cameras[i].fps, static_cast<double>(window.stream().maximumDisplayRate()));
    }
    double claimedReceived = 0;
    for (const SimulatedCamera& camera : cameras)
        claimedReceived += camera.fps;
    const double windows = static_cast<double>(count);
    state.counters["windows"] = windows;
    state.counters["claimed_fps"] = claimedReceived / windows;
    state.counters["received_per_s"] = received / windows / seconds;
    state.counters["claimed_drawn_per_s"] = claimedDrawn / windows;
    state.counters["drawn_per_s"] = painted / windows / seconds;
    state.counters["publish_to_paint_ms"] = latency / windows;
    state.counters["publish_to_paint_max_ms"] = longest;
    state.counters["resident_growth_KiB"] = static_cast<double>(residentGrowth);
    // Per second of video: the whole of this process, and the simulators on their own.
    state.counters["cpu_pct_of_core"] = 100 * cpu / seconds;
    state.counters["camsim_cpu_pct_of_core"] = 100 * simulatorCpu / seconds;
    if (!rig->boxes.shown.empty()) {
        state.SkipWithError(rig->boxes.shown.c_str());
        return;
    }
    if (received / seconds < 0.9 * claimedReceived || painted / seconds < 0.9 * claimedDrawn) {
        char why[160];
        std::snprintf(why, sizeof why, "received %.1f/s of %.1f claimed, drawn %.1f/s of %.1f claimed",
                      received / windows / seconds, claimedReceived / windows, painted / windows / seconds,
                      claimedDrawn / windows);
        state.SkipWithError(why);
    }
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
    streamWindows(state, {{"BayerRG8", 2448, 2048, static_cast<double>(state.range(0)), 8}}, 5s);
}
BENCHMARK(BM_WindowBayerRG8_2448x2048)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A 5-megapixel Bayer camera at 30 frames per second, the picture fitted into a 1280 x 1100 window:
// what the window costs a user watching such a camera.
void BM_WindowFittedBayerRG8_2448x2048(benchmark::State& state) {
    streamWindows(state,
                  {{"BayerRG8", 2448, 2048, static_cast<double>(state.range(0)), 8, QSize(1280, 1100)}}, 10s);
}
BENCHMARK(BM_WindowFittedBayerRG8_2448x2048)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same for a 5-megapixel Mono8 camera, drawn as delivered.
void BM_WindowFittedMono8_2448x2048(benchmark::State& state) {
    streamWindows(state, {{"Mono8", 2448, 2048, static_cast<double>(state.range(0)), 8, QSize(1280, 1100)}},
                  10s);
}
BENCHMARK(BM_WindowFittedMono8_2448x2048)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WindowMono12Packed_2448x2048(benchmark::State& state) {
    streamWindows(state, {{"Mono12Packed", 2448, 2048, static_cast<double>(state.range(0)), 12}}, 5s);
}
BENCHMARK(BM_WindowMono12Packed_2448x2048)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A 5-megapixel 12-bit Bayer camera at 30 frames per second, drawn with the histogram window and the
// saturation marks off (0) and on (1).
void BM_WindowAnalysisBayerRG12_2448x2048(benchmark::State& state) {
    const bool analysed = state.range(0) != 0;
    streamWindows(state, {{"BayerRG12", 2448, 2048, 30, 16}}, 10s, [analysed](varda::CVideoWindow& window) {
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
    streamWindows(state, {{"Mono8", 640, 480, static_cast<double>(state.range(0)), 8}}, 10s);
}
BENCHMARK(BM_WindowMono8_640x480)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FourWindowsBayerRG8_1280x1024(benchmark::State& state) {
    const SimulatedCamera camera{"BayerRG8", 1280, 1024, static_cast<double>(state.range(0)), 8};
    streamWindows(state, {camera, camera, camera, camera}, 10s);
}
BENCHMARK(BM_FourWindowsBayerRG8_1280x1024)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
