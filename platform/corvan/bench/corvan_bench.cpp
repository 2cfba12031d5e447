// Throughput of the producer: streams from a camsim process on loopback (8 KiB packets by default) and
// reports payload Gbit/s, CPU seconds of this process (receiver thread included) per GB received, and
// frames lost; the receive paths (socket, packet-socket ring) at camera rates; discovery of many
// simulated cameras; plus the reassembly hot path without sockets, with and without the copy that
// direct placement saves. bench/receive_paths.sh runs the path and discovery rows in a network namespace
// of their own with segmentation offload off on its loopback, as on a real adapter.
#include "corvan.h"
#include "stream/frame_assembler.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono;

constexpr size_t kFrameBytes = 2048u * 2048u; // one frame of a simulated 2048 x 2048 Mono8 camera

double processCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// utime + stime of a /proc/.../stat file, in seconds (0 when unreadable).
double statCpuSeconds(const std::string& statPath) {
    FILE* f = std::fopen(statPath.c_str(), "r");
    if (!f)
        return 0;
    char line[1024] = {};
    (void)!std::fgets(line, sizeof line, f);
    std::fclose(f);
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const char* p = std::strrchr(line, ')');
    unsigned long utime = 0;
    unsigned long stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Voluntary plus involuntary context switches of the thread whose /proc/.../status file this is.
uint64_t statusContextSwitches(const std::string& statusPath) {
    uint64_t total = 0;
    if (FILE* f = std::fopen(statusPath.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long n = 0;
            if (std::sscanf(line, "voluntary_ctxt_switches: %lu", &n) == 1 ||
                std::sscanf(line, "nonvoluntary_ctxt_switches: %lu", &n) == 1)
                total += n;
        }
        std::fclose(f);
    }
    return total;
}

// CPU seconds and context switches of this process's receiver threads (named corvan-rx), from /proc.
struct ReceiverThreads {
    double cpuSeconds{0};
    uint64_t contextSwitches{0};
};

ReceiverThreads receiverThreads() {
    ReceiverThreads total;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string dir = std::string("/proc/self/task/") + e->d_name;
            char comm[32] = {};
            if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
                (void)!std::fgets(comm, sizeof comm, f);
                std::fclose(f);
            }
            if (std::strncmp(comm, "corvan-rx", 9) == 0) {
                total.cpuSeconds += statCpuSeconds(dir + "/stat");
                total.contextSwitches += statusContextSwitches(dir + "/status");
            }
        }
        ::closedir(d);
    }
    return total;
}

// This machine's cost of one memory copy of a stream, in CPU seconds per GB: packet payloads of
// `payload` bytes copied by memcpy from a source as large as a receive ring into 24 frame buffers in turn,
// as a receiver places them (destinations leave the caches before they are used again). Best of 3 runs of
// about 0.2 s each, so that a moment of load on a shared machine does not count as the copy's cost.
double memcpySecondsPerGB(size_t payload) {
    constexpr size_t kSourceBytes = 32u << 20;
    constexpr size_t kFrames = 24;
    std::vector<uint8_t> source(kSourceBytes, 0x5A);
    std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(kFrameBytes));
    for (auto& f : frames)
        std::memset(f.data(), 1, f.size()); // fault every page in before timing
    double best = 0;
    size_t from = 0;
    for (int run = 0; run < 3; ++run) {
        double bytes = 0;
        const auto start = steady_clock::now();
        double elapsed = 0;
        for (size_t frame = 0; elapsed < 0.2; ++frame) {
            uint8_t* to = frames[frame % kFrames].data();
            for (size_t at = 0; at < kFrameBytes; at += payload) {
                const size_t n = std::min(payload, kFrameBytes - at);
                if (from + n > kSourceBytes)
                    from = 0;
                std::memcpy(to + at, source.data() + from, n);
                from += n + 64; // packets lie apart in a ring, behind their headers
            }
            benchmark::ClobberMemory();
            bytes += kFrameBytes;
            elapsed = duration<double>(steady_clock::now() - start).count();
        }
        const double secondsPerGB = elapsed / (bytes / 1e9);
        best = run == 0 ? secondsPerGB : std::min(best, secondsPerGB);
    }
    return best;
}

// What runs the simulated camera of the receive-path rows: camsim, or the program in CORVAN_BENCH_CAMSIM
// (receive_paths.sh --checksums gives one that starts camsim in a network namespace of its own).
std::string senderProgram() {
    const char* other = std::getenv("CORVAN_BENCH_CAMSIM");
    return other && *other ? other : CAMSIM_PATH;
}

// The simulated camera as its own process, so this process's CPU time is the receiver's.
class CamsimProcess {
public:
    // linkMbit: the link camsim paces its packets to (0: as fast as it can send).
    CamsimProcess(const std::string& address, const std::string& mac, unsigned lossPermille, unsigned fps,
                  unsigned linkMbit) {
        std::vector<std::string> args{senderProgram(),
                                      "--address",
                                      address,
                                      "--mac",
                                      mac,
                                      "--width",
                                      "2048",
                                      "--height",
                                      "2048",
                                      "--pixel-format",
                                      "Mono8",
                                      "--fps",
                                      std::to_string(fps),
                                      "--packet-loss",
                                      std::to_string(lossPermille),
                                      "--link-speed",
                                      std::to_string(linkMbit)};
        spawn(args);
    }
    // `count` cameras from `firstAddress` on, each on the next address.
    CamsimProcess(const std::string& firstAddress, unsigned count) {
        spawn({CAMSIM_PATH, "--address", firstAddress, "--count", std::to_string(count), "--fps", "1"});
    }
    ~CamsimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    void spawn(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, argv[0], &quiet, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        ::posix_spawn_file_actions_destroy(&quiet);
    }

    pid_t pid_{-1};
};

uint32_t u32(uint64_t v) {
    return static_cast<uint32_t>(v);
}

void writeRegister(DEV_HANDLE d, uint64_t address, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    uint32_t size = 4;
    (void)GCWriteData(d, address, b, &size);
}

uint64_t streamInfo(DS_HANDLE ds, int32_t id) {
    uint64_t v = 0;
    uint32_t size = sizeof v;
    (void)DSGetStreamInfo(ds, id, nullptr, &v, &size);
    return v;
}

// One camera under test: its process, its device and stream on the producer, and its buffers.
struct Camera {
    std::unique_ptr<CamsimProcess> process;
    std::string mac;
    DEV_HANDLE device{0};
    DS_HANDLE ds{0};
    EVENT_HANDLE event{0};
    int efd{-1};
    std::vector<std::vector<uint8_t>> memory;
};

bool openCamera(TL_HANDLE tl, const char* ifName, Camera& c, uint32_t packetSize) {
    for (int attempt = 0; attempt < 20 && c.device == 0; ++attempt) {
        IF_HANDLE iface = 0;
        if (TLOpenInterface(tl, ifName, &iface) == GC_ERR_SUCCESS) {
            (void)TLOpenDevice(iface, c.mac.c_str(), CORVAN_ACCESS_CONTROL, &c.device);
            (void)TLCloseInterface(iface); // the device stays open
        }
        if (c.device == 0)
            std::this_thread::sleep_for(milliseconds(100));
    }
    if (c.device == 0)
        return false;
    writeRegister(c.device, 0x0D04, packetSize);
    if (DevCreateDataStream(c.device, 0, &c.ds) != GC_ERR_SUCCESS)
        return false;
    c.memory.assign(24, std::vector<uint8_t>(kFrameBytes));
    for (auto& m : c.memory) {
        BUFFER_HANDLE b = 0;
        (void)DSAnnounceBuffer(c.ds, m.data(), u32(m.size()), nullptr, &b);
        (void)DSQueueBuffer(c.ds, b);
    }
    c.efd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    (void)GCRegisterEvent(c.ds, 0, c.efd, &c.event);
    (void)DSStartAcquisition(c.ds, 0, CORVAN_ACQUIRE_UNLIMITED);
    writeRegister(c.device, 0x10000000, 1); // AcquisitionStart
    return true;
}

uint64_t lostFrames(const Camera& c) {
    return streamInfo(c.ds, CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY) +
           streamInfo(c.ds, CORVAN_STREAM_INFO_FRAMES_SKIPPED);
}

// Arguments: packet size, injected loss in permille, number of cameras (one stream and receiver each),
// direct placement on or off, receive path (StreamReceivePath: 1 socket, 2 ring), frames per second of
// each 2048 x 2048 Mono8 camera (30: 1 Gbit/s, 90: 3 Gbit/s, 300: 10 Gbit/s), and whether camsim
// is paced to a link that carries that rate (1) or sends as fast as it can (0).
//
// A paced row claims its rate: camsim's link is set to carry it with its packet and Ethernet overheads,
// the achieved rate is reported beside the claimed one, and a row that falls short of 90 % of its claim
// ends in an error instead of figures for a rate it did not run at.
void streamFromCamsim(benchmark::State& state) {
    const auto packetSize = u32(static_cast<uint64_t>(state.range(0)));
    const auto loss = static_cast<unsigned>(state.range(1));
    const auto cameras = static_cast<size_t>(state.range(2));
    const bool directPlacement = state.range(3) != 0;
    const auto path = u32(static_cast<uint64_t>(state.range(4)));
    const auto fps = static_cast<unsigned>(state.range(5));
    const bool paced = state.range(6) != 0;
    const double claimedGbit =
        static_cast<double>(fps) * kFrameBytes * 8 * static_cast<double>(cameras) / 1e9;
    // Payload, GVSP, UDP, IP and Ethernet framing per packet, and room to spare for the pacer's slack.
    const double wireFactor =
        static_cast<double>(packetSize + 38) / static_cast<double>(packetSize - 36) * 1.1;
    const double linkMbit = static_cast<double>(fps) * kFrameBytes * 8 * wireFactor / 1e6;
    const unsigned link = paced && linkMbit <= 100000 ? static_cast<unsigned>(linkMbit) + 1 : 0;
    std::vector<Camera> cams(cameras);
    std::string discovery;
    for (size_t i = 0; i < cameras; ++i) {
        const unsigned n = static_cast<unsigned>((::getpid() * 4 + i) % 250) + 2;
        // CORVAN_BENCH_CAMERA_ADDRESS: a one-camera row's camera sits there, behind CORVAN_BENCH_INTERFACE.
        const char* fixed = std::getenv("CORVAN_BENCH_CAMERA_ADDRESS");
        const std::string address =
            fixed && *fixed && cameras == 1 ? fixed : "127.2.254." + std::to_string(n);
        char mac[13];
        std::snprintf(mac, sizeof mac, "02BE%08X", 0x7F02FE00u | n);
        cams[i].mac = mac;
        cams[i].process = std::make_unique<CamsimProcess>(address, mac, loss, fps, link);
        discovery += (i ? "," : "") + address;
    }
    const char* adapter = std::getenv("CORVAN_BENCH_INTERFACE");
    ::setenv("CORVAN_INTERFACES", adapter && *adapter ? adapter : "lo", 1);
    ::setenv("CORVAN_DISCOVERY_ADDRESSES", discovery.c_str(), 1);
    TL_HANDLE tl = 0;
    (void)TLOpen(&tl);
    char ifName[128];
    uint32_t size = sizeof ifName;
    (void)TLGetInterfaceName(tl, 0, ifName, &size);
    writeRegister(tl, 0x0028, directPlacement ? 1 : 0); // StreamDirectPlacement
    writeRegister(tl, 0x002C, path);                    // StreamReceivePath
    for (Camera& c : cams) {
        if (!c.process->running() || !openCamera(tl, ifName, c, packetSize)) {
            (void)TLClose(tl);
            state.SkipWithError("camsim not reachable on lo");
            return;
        }
        if (streamInfo(c.ds, CORVAN_STREAM_INFO_RECEIVE_PATH) != path) {
            (void)TLClose(tl);
            state.SkipWithError("the receive path asked for did not start (the ring needs CAP_NET_RAW)");
            return;
        }
    }
    uint64_t frames = 0;
    uint64_t incomplete = 0;
    bool measuring = false;
    std::vector<pollfd> fds;
    for (const Camera& c : cams)
        fds.push_back({c.efd, POLLIN, 0});
    // Takes every pending frame of every camera; false after 2 s without any.
    const auto takeSome = [&]() -> bool {
        if (::poll(fds.data(), fds.size(), 2000) <= 0)
            return false;
        for (size_t i = 0; i < cams.size(); ++i) {
            if ((fds[i].revents & POLLIN) == 0)
                continue;
            BUFFER_HANDLE b = 0;
            uint32_t n = sizeof b;
            while (GCGetEventData(cams[i].event, &b, &n) == GC_ERR_SUCCESS) {
                uint64_t v = 0;
                uint32_t vs = sizeof v;
                (void)DSGetBufferInfo(cams[i].ds, b, CORVAN_BUFFER_INFO_IS_INCOMPLETE, nullptr, &v, &vs);
                if (measuring) {
                    incomplete += v;
                    ++frames;
                }
                (void)DSQueueBuffer(cams[i].ds, b);
            }
        }
        return true;
    };
    // Settle: the first frames pay for page faults of fresh buffers.
    const auto settle = steady_clock::now() + milliseconds(300);
    while (steady_clock::now() < settle && takeSome()) {
    }
    uint64_t lostBefore = 0;
    for (const Camera& c : cams)
        lostBefore += lostFrames(c);
    measuring = true;
    const auto senderCpu = [&] {
        double total = 0;
        for (const Camera& c : cams)
            total += statCpuSeconds("/proc/" + std::to_string(c.process->pid()) + "/stat");
        return total;
    };
    uint64_t callsBefore = 0;
    uint64_t packetsBefore = 0;
    for (const Camera& c : cams) {
        callsBefore += streamInfo(c.ds, CORVAN_STREAM_INFO_RECEIVE_CALLS);
        packetsBefore += streamInfo(c.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED);
    }
    const double cpuStart = processCpuSeconds();
    const ReceiverThreads rxStart = receiverThreads();
    const double senderStart = senderCpu();
    const auto wallStart = steady_clock::now();
    for (auto _ : state) {
        if (!takeSome()) {
            state.SkipWithError("no frame for 2 s");
            break;
        }
    }
    const double wall = duration<double>(steady_clock::now() - wallStart).count();
    const double cpu = processCpuSeconds() - cpuStart;
    const ReceiverThreads rxEnd = receiverThreads();
    const double rx = rxEnd.cpuSeconds - rxStart.cpuSeconds;
    const auto switches = static_cast<double>(rxEnd.contextSwitches - rxStart.contextSwitches);
    const double sender = senderCpu() - senderStart;
    const double bytes = static_cast<double>(frames) * kFrameBytes;
    uint64_t lost = 0;
    uint64_t resends = 0;
    uint64_t recovered = 0;
    uint64_t missing = 0;
    uint64_t direct = 0;
    uint64_t received = 0;
    uint64_t calls = 0;
    uint64_t checksums = 0;
    for (const Camera& c : cams) {
        calls += streamInfo(c.ds, CORVAN_STREAM_INFO_RECEIVE_CALLS);
        checksums += streamInfo(c.ds, CORVAN_STREAM_INFO_CHECKSUMS_COMPUTED);
        direct += streamInfo(c.ds, CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY);
        received += streamInfo(c.ds, CORVAN_STREAM_INFO_PACKETS_RECEIVED);
        lost += lostFrames(c);
        resends += streamInfo(c.ds, CORVAN_STREAM_INFO_RESEND_REQUESTS);
        recovered += streamInfo(c.ds, CORVAN_STREAM_INFO_PACKETS_RECOVERED);
        missing += streamInfo(c.ds, CORVAN_STREAM_INFO_PACKETS_MISSING);
        writeRegister(c.device, 0x10000004, 1); // AcquisitionStop
    }
    const double achievedGbit = bytes * 8 / wall / 1e9;
    state.counters["Gbit_per_s"] = achievedGbit;
    state.counters["claimed_Gbit_per_s"] = claimedGbit;
    state.counters["camsim_link_Mbit"] = link;
    state.counters["fps_achieved"] = static_cast<double>(frames) / wall / static_cast<double>(cameras);
    const double cpuPerGB = bytes > 0 ? cpu / (bytes / 1e9) : 0;
    state.counters["cpu_s_per_GB"] = cpuPerGB;
    state.counters["rx_cpu_s_per_GB"] = bytes > 0 ? rx / (bytes / 1e9) : 0;
    // On loopback the kernel's receive work (for the ring: its copy into the ring) runs in the sender's
    // softirq and is charged to camsim: shown so that no path hides its cost there.
    state.counters["camsim_cpu_s_per_GB"] = bytes > 0 ? sender / (bytes / 1e9) : 0;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["lost_frames"] = static_cast<double>(lost - lostBefore);
    state.counters["incomplete"] = static_cast<double>(incomplete);
    state.counters["resend_requests"] = static_cast<double>(resends);
    state.counters["recovered"] = static_cast<double>(recovered);
    state.counters["missing"] = static_cast<double>(missing);
    state.counters["direct_pct"] =
        received > 0 ? 100.0 * static_cast<double>(direct) / static_cast<double>(received) : 0;
    const double measuredPackets = static_cast<double>(received - packetsBefore);
    state.counters["rx_switches_per_s"] = switches / wall;
    state.counters["packets_per_call"] =
        calls > callsBefore ? measuredPackets / static_cast<double>(calls - callsBefore) : 0;
    state.counters["checksummed_pct"] =
        received > 0 ? 100.0 * static_cast<double>(checksums) / static_cast<double>(received) : 0;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    (void)TLClose(tl); // closes every device, stream and event
    // The machine's copy cost in the same run, once the stream has stopped: "copies" is the receiving
    // process's CPU per GB in units of one memory copy of the same packet payloads.
    const size_t payload = packetSize - 36; // IP, UDP and the GVSP header
    const double copy = memcpySecondsPerGB(payload);
    state.counters["memcpy_s_per_GB"] = copy;
    state.counters["copies"] = copy > 0 ? cpuPerGB / copy : 0;
    for (const Camera& c : cams)
        ::close(c.efd);
    if (paced && achievedGbit < 0.9 * claimedGbit) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "ran at %.2f Gbit/s, not the %.2f Gbit/s this row claims (camsim or the "
                      "receiver could not keep up)",
                      achievedGbit, claimedGbit);
        state.SkipWithError(why);
    }
}
// As fast as camsim sends (the fps asked for is more than it reaches): no rate is claimed.
BENCHMARK(streamFromCamsim)
    ->ArgNames({"packet", "loss_permille", "cameras", "direct", "path", "fps", "paced"})
    ->Args({8192, 0, 1, 1, 1, 400, 0})
    ->Args({8192, 0, 1, 0, 1, 400, 0})
    ->Args({8192, 10, 1, 1, 1, 400, 0})
    ->Args({1500, 0, 1, 1, 1, 400, 0})
    ->Args({8192, 0, 3, 1, 1, 400, 0})
    ->Args({8192, 0, 3, 0, 1, 400, 0})
    ->Args({8192, 10, 1, 1, 2, 400, 0})
    ->Args({8192, 0, 3, 1, 2, 400, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// The receive paths at camera rates: 1500 and 8192-byte packets at 1, 3 and 10 Gbit/s.
BENCHMARK(streamFromCamsim)
    ->Name("receivePaths")
    ->ArgNames({"packet", "loss_permille", "cameras", "direct", "path", "fps", "paced"})
    ->ArgsProduct({{1500, 8192}, {0}, {1}, {1}, {1, 2}, {30, 90, 300}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// Discovery of 256 simulated cameras behind one adapter (one camsim process), each iteration a fresh
// producer: the time of TLOpenInterface plus TLGetNumDevices, the cameras found and the replies the
// kernel dropped.
void discoverManyCameras(benchmark::State& state) {
    const auto cameras = static_cast<unsigned>(state.range(0));
    const unsigned base = static_cast<unsigned>(::getpid() % 200) + 10;
    const std::string first = "127.3." + std::to_string(base) + ".1";
    const CamsimProcess sim(first, cameras);
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    ::unsetenv("CORVAN_DISCOVERY_ADDRESSES");
    const uint32_t firstAddress = 0x7F030001u | (base << 8);
    // Counts our cameras in one discovery of a fresh producer, and the replies the kernel dropped.
    const auto discover = [&](uint64_t& drops) {
        TL_HANDLE tl = 0;
        (void)TLOpen(&tl);
        char ifName[128];
        uint32_t size = sizeof ifName;
        (void)TLGetInterfaceName(tl, 0, ifName, &size);
        IF_HANDLE iface = 0;
        uint32_t found = 0;
        if (TLOpenInterface(tl, ifName, &iface) == GC_ERR_SUCCESS) {
            uint32_t devices = 0;
            (void)TLGetNumDevices(iface, &devices);
            for (uint32_t i = 0; i < devices; ++i) {
                DEV_HANDLE d = 0;
                char name[256];
                uint32_t n = sizeof name;
                if (TLGetDeviceName(iface, i, name, &n) != GC_ERR_SUCCESS ||
                    TLOpenDevice(iface, name, 0, &d) != GC_ERR_SUCCESS)
                    continue;
                char ip[64] = {};
                uint32_t ipSize = sizeof ip;
                in_addr a{};
                if (DevGetInfo(d, CORVAN_DEV_INFO_IP_ADDRESS, nullptr, ip, &ipSize) == GC_ERR_SUCCESS &&
                    ::inet_pton(AF_INET, ip, &a) == 1 && ntohl(a.s_addr) - firstAddress < cameras)
                    ++found;
                (void)DevClose(d);
            }
            uint32_t dropSize = sizeof drops;
            (void)IFGetInfo(iface, CORVAN_IF_INFO_DISCOVERY_DROPS, nullptr, &drops, &dropSize);
        }
        (void)TLClose(tl);
        return found;
    };
    // camsim starts its cameras one by one: wait until a discovery sees them all.
    uint64_t drops = 0;
    const auto ready = steady_clock::now() + seconds(20);
    while (discover(drops) < cameras && steady_clock::now() < ready) {
    }
    double found = 0;
    double dropped = 0;
    double seconds = 0;
    for (auto _ : state) {
        TL_HANDLE tl = 0;
        (void)TLOpen(&tl);
        char ifName[128];
        uint32_t size = sizeof ifName;
        (void)TLGetInterfaceName(tl, 0, ifName, &size);
        const auto start = steady_clock::now();
        IF_HANDLE iface = 0;
        uint32_t devices = 0;
        if (TLOpenInterface(tl, ifName, &iface) == GC_ERR_SUCCESS)
            (void)TLGetNumDevices(iface, &devices);
        seconds += duration<double>(steady_clock::now() - start).count();
        uint64_t d = 0;
        uint32_t dropSize = sizeof d;
        (void)IFGetInfo(iface, CORVAN_IF_INFO_DISCOVERY_DROPS, nullptr, &d, &dropSize);
        (void)TLClose(tl);
        found += devices;
        dropped += static_cast<double>(d);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["seconds"] = seconds / n;
    state.counters["devices_found"] = found / n; // every camera on lo, ours among them
    state.counters["ours_found"] = discover(drops);
    state.counters["kernel_drops"] = dropped / n;
}
BENCHMARK(discoverManyCameras)->Arg(256)->ArgNames({"cameras"})->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Reassembly without sockets ----------------------------------------------------------------

class NullSink final : public corvan::FrameSink, public corvan::ResendSink {
public:
    explicit NullSink(size_t bytes) : memory_(bytes) {
        slot_ = {memory_.data(), bytes, nullptr, 1, corvan::BufferState::Queued, {}};
    }
    bool wantsFrames() const override { return true; }
    corvan::BufferSlot* takeBuffer() override { return &slot_; }
    void deliver(corvan::BufferSlot*, const corvan::FrameInfo& info) override {
        benchmark::DoNotOptimize(info.bytesFilled);
    }
    void giveBack(corvan::BufferSlot*) override {}
    void requestResend(uint64_t, uint32_t, uint32_t, bool) override {}
    uint8_t* memory() { return memory_.data(); }

private:
    std::vector<uint8_t> memory_;
    corvan::BufferSlot slot_;
};

// One 4 MiB frame of 8 KiB packets per iteration: staging copies each payload into place, direct placement
// hands the assembler payloads already where they belong (as a correct prediction does).
void reassembleFrame(benchmark::State& state) {
    const bool direct = state.range(0) != 0;
    constexpr uint32_t kPacket = 8192;
    constexpr size_t kPayload = kPacket - 28 - 20; // IP, UDP and the extended-id GVSP header
    constexpr size_t kFrame = 2048 * 2048;
    NullSink sink(kFrame);
    corvan::StreamStatistics stats;
    corvan::FrameAssembler assembler(sink, sink, stats);
    corvan::FrameAssembler::Config c;
    c.packetSize = kPacket;
    c.maxBufferSize = kFrame;
    assembler.start(c);
    std::vector<uint8_t> staging(kPayload, 0x5A);
    corvan::gvsp::ImageLeader l;
    l.payloadType = corvan::gvsp::kPayloadTypeImage;
    l.pixelFormat = 0x01080001;
    l.width = 2048;
    l.height = 2048;
    std::array<uint8_t, corvan::gvsp::kImageLeaderSize> leader{};
    (void)corvan::gvsp::writeImageLeader(leader, l);
    std::array<uint8_t, 8> trailer{};
    (void)corvan::gvsp::writeTrailer(trailer, {corvan::gvsp::kPayloadTypeImage, 2048});
    const uint32_t packets = static_cast<uint32_t>((kFrame + kPayload - 1) / kPayload);
    uint64_t block = 1;
    const auto now = corvan::FrameAssembler::Clock::now();
    for (auto _ : state) {
        assembler.onPacket({0, block, corvan::gvsp::Format::Leader, 0, true}, leader, now);
        for (uint32_t p = 1; p <= packets; ++p) {
            const size_t offset = size_t{p - 1} * kPayload;
            const size_t n = std::min(kPayload, kFrame - offset);
            const uint8_t* body = direct ? sink.memory() + offset : staging.data();
            assembler.onPacket({0, block, corvan::gvsp::Format::Payload, p, true}, {body, n}, now);
        }
        assembler.onPacket({0, block, corvan::gvsp::Format::Trailer, packets + 1, true}, trailer, now);
        ++block;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrame));
    state.counters["packets_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * (packets + 2)), benchmark::Counter::kIsRate);
}
BENCHMARK(reassembleFrame)->Arg(0)->Arg(1)->ArgNames({"direct"});

} // namespace

BENCHMARK_MAIN();
