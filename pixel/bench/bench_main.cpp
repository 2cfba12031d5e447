// Entry of pixmill_bench: registers every case, runs them single-threaded and prints the ratio table.
#include "bench_registry.h"

#include <benchmark/benchmark.h>

#if PIXMILL_BENCH_OPENCV
#include <opencv2/core/utility.hpp>
#endif

int main(int argc, char** argv) {
#if PIXMILL_BENCH_OPENCV
    // Every case runs on one thread; OpenCV would otherwise spread its conversions over all cores.
    cv::setNumThreads(1);
#endif
    pixmill::bench::registerBayerCases();
    pixmill::bench::registerHistogramCases();
    pixmill::bench::registerMonoCases();
    pixmill::bench::registerRotateCases();
    pixmill::bench::registerYuvCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const auto reporter = pixmill::bench::makeRatioReporter();
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    benchmark::Shutdown();
    return 0;
}
