// Recording benchmarks at 2448x2048 BayerRG8 (5 MP, 5 MB a frame).
//
//   BM_PacedRaw/<folder>: 100 frames/s for RECORDER_BENCH_SECONDS (default 10; 60 for the full run) into
//     RECORDER_BENCH_DIR (default /dev/shm, a tmpfs) and, as BM_PacedRaw/disk, into RECORDER_BENCH_DISK
//     (default the working folder). Reports the acquisition side's cost of offer() (mean and worst), the
//     frames dropped and the MB/s written; fails when the loop did not hold its 100 frames/s or when the
//     counts do not add up.
//   BM_Ffv1/<threads>: FFV1 encoding of noisy pattern frames, frames per second and per core.
#include "write/container_writer.h"

#include <benchmark/benchmark.h>
#include <camsim/test_pattern.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <recorder/recorder.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kWidth = 2448;
constexpr uint32_t kHeight = 2048;
constexpr double kFps = 100;

std::string env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

// A few distinct frames of the pattern with sensor-like noise, so that compression sees real work.
std::vector<std::vector<uint8_t>> frames(size_t count) {
    std::vector<std::vector<uint8_t>> out;
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        camsim::FrameGeometry g;
        g.pixelFormat = camsim::pfnc::BayerRG8;
        g.width = kWidth;
        g.height = kHeight;
        std::vector<uint8_t> f(camsim::payloadSize(g));
        camsim::fillTestPattern(g, i, f);
        for (auto& b : f) {
            b = static_cast<uint8_t>(b + (random() & 7) - 3);
        }
        out.push_back(std::move(f));
    }
    return out;
}

void pacedRaw(benchmark::State& state, const std::string& folder) {
    const double seconds = std::stod(env("RECORDER_BENCH_SECONDS", "10"));
    const auto source = frames(8);
    for (auto _ : state) {
        recorder::RecordingOptions o;
        o.format = {camsim::pfnc::BayerRG8, kWidth, kHeight};
        o.path = folder + "/recorder_bench.nut";
        recorder::Recorder r(std::move(o));
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / kFps));
        const auto start = Clock::now();
        const auto frameCount = static_cast<uint64_t>(seconds * kFps);
        double offerTotal = 0;
        double offerWorst = 0;
        uint64_t accepted = 0;
        for (uint64_t i = 0; i < frameCount; ++i) {
            std::this_thread::sleep_until(start + i * period);
            const auto before = Clock::now();
            accepted += r.offer(source[i % source.size()], i, i * 10'000'000) ? 1 : 0;
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            offerTotal += took;
            offerWorst = std::max(offerWorst, took);
        }
        const double offering = std::chrono::duration<double>(Clock::now() - start).count();
        // The rate the folder sustains counts the end of the file too (its index, the flush to disk).
        const recorder::RecordingProgress p = r.stop();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double achievedFps = static_cast<double>(frameCount) / offering;
        state.counters["offered_fps"] = achievedFps;
        state.counters["offer_ms_mean"] = offerTotal / static_cast<double>(frameCount);
        state.counters["offer_ms_worst"] = offerWorst;
        state.counters["frames"] = static_cast<double>(frameCount);
        state.counters["dropped"] = static_cast<double>(p.framesDropped);
        state.counters["written_MBps"] = static_cast<double>(p.bytesWritten) / elapsed / 1e6;
        std::filesystem::remove(folder + "/recorder_bench.nut");
        if (achievedFps < kFps * 0.99) {
            state.SkipWithError(
                ("the loop offered " + std::to_string(achievedFps) + " frames/s, not 100").c_str());
        } else if (p.framesWritten + p.framesDropped != frameCount || p.framesWritten != accepted) {
            state.SkipWithError("written and dropped frames do not add up to the frames offered");
        } else if (p.state == recorder::StopReason::WriteFailed) {
            state.SkipWithError(("the file failed: " + p.error).c_str());
        }
    }
}

void BM_PacedRawTmpfs(benchmark::State& state) {
    pacedRaw(state, env("RECORDER_BENCH_DIR", "/dev/shm"));
}
BENCHMARK(BM_PacedRawTmpfs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PacedRawDisk(benchmark::State& state) {
    pacedRaw(state, env("RECORDER_BENCH_DISK", std::filesystem::current_path().string()));
}
BENCHMARK(BM_PacedRawDisk)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A sink that takes everything and keeps nothing: FFV1's own speed, no disk.
class NullSink final : public recorder::Sink {
public:
    bool write(std::span<const uint8_t> data) override {
        at_ += data.size();
        end_ = std::max(end_, at_);
        return true;
    }
    std::optional<uint64_t> seek(int64_t offset, int whence) override {
        at_ = static_cast<uint64_t>(whence == SEEK_SET   ? offset
                                    : whence == SEEK_END ? static_cast<int64_t>(end_) + offset
                                                         : static_cast<int64_t>(at_) + offset);
        return at_;
    }
    bool flush() override { return true; }
    std::string error() const override { return {}; }

private:
    uint64_t at_{0};
    uint64_t end_{0};
};

void BM_Ffv1(benchmark::State& state) {
    const auto source = frames(4);
    recorder::RecordingOptions o;
    o.format = {camsim::pfnc::BayerRG8, kWidth, kHeight};
    o.codec = recorder::Codec::Ffv1;
    o.encoderThreads = static_cast<unsigned>(state.range(0));
    o.path = "ffv1.mkv";
    recorder::detail::ContainerWriter writer(o, std::make_unique<NullSink>(), recorder::Container::Matroska);
    uint64_t i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!writer.write(source[i % source.size()], {i, i * 10'000'000})) {
            state.SkipWithError(writer.error().c_str());
            break;
        }
        ++i;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    (void)writer.finish();
    const double fps = static_cast<double>(i) / elapsed;
    state.counters["fps"] = fps;
    state.counters["fps_per_thread"] = fps / static_cast<double>(state.range(0));
    state.counters["compressed_ratio"] =
        static_cast<double>(writer.bytesWritten()) / static_cast<double>(i * source[0].size());
}
BENCHMARK(BM_Ffv1)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

BENCHMARK_MAIN();
