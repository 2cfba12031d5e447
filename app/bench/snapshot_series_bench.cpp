// snapshot_series_bench: files per second that a series' writer thread saves at 2448 x 2048, per format.
// Each iteration hands one frame to the series and waits until its file is written, so the figure is
// the fastest camera rate a run keeps up with without dropping frames.
#include "camera/snapshots/snapshot_series.h"
#include "support/shown_frame_maker.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pixmill.h>

namespace {

using namespace varda;

constexpr std::uint32_t kWidth = 2448;
constexpr std::uint32_t kHeight = 2048;

class SavedCounter final : public SnapshotSeriesListener {
public:
    void seriesSaved(std::int32_t) override {}
    void seriesEnded(SeriesEnd end, const std::string&) override {
        const std::lock_guard lock(mutex_);
        ++ended_;
        failed_ = failed_ || end != SeriesEnd::Completed;
        changed_.notify_all();
    }
    // Waits for the count-th end; false when a run did not complete.
    bool waitEnded(long count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ >= count; });
        return !failed_;
    }

private:
    std::mutex mutex_; // guards ended_ and failed_
    std::condition_variable changed_;
    long ended_ = 0;
    bool failed_ = false;
};

void seriesWriter(benchmark::State& state, const char* name, std::uint32_t pixelFormat) {
    const testing::ShownFrameMaker source(pixelFormat, kWidth, kHeight);
    const char* folder = std::getenv("SNAPSHOT_BENCH_DIR"); // a real disk rather than the temp folder
    const std::filesystem::path dir =
        std::filesystem::path(folder != nullptr ? folder : std::filesystem::temp_directory_path().c_str()) /
        "snapshot_series_bench";
    std::filesystem::create_directories(dir);
    const StatvfsFreeSpace space;
    SavedCounter counter;
    SnapshotSeries series(space, counter);
    const MultiSnapState run{true, (dir / name).string(), 1, 0};
    long runs = 0;
    for (auto _ : state) {
        // One file a run, so that every iteration overwrites the same file.
        series.apply(run, kWidth, kHeight, pixelFormat);
        series.step(source.frame());
        if (!counter.waitEnded(++runs)) {
            state.SkipWithError("the series could not write its file");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["dropped"] = static_cast<double>(series.droppedFrames());
    std::filesystem::remove_all(dir);
}

BENCHMARK_CAPTURE(seriesWriter, BayerRG8_as_bmp, "colour.bmp", kPixmillBayerRG8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seriesWriter, BayerRG8_as_jpg, "colour.jpg", kPixmillBayerRG8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seriesWriter, BayerRG8_as_png, "colour.png", kPixmillBayerRG8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seriesWriter, Mono8_as_bmp, "grey.bmp", kPixmillMono8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seriesWriter, Mono8_as_tif, "grey.tif", kPixmillMono8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seriesWriter, Mono12_as_tif, "deep.tif", kPixmillMono12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
