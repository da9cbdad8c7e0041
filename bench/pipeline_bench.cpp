// The whole pipeline per scan point: a random scan of 1000 points of the
// 45-metabolite, 45-step model in pipeline45.sim (time course, steady state,
// control analysis, one data line per point; no report). Reports the median
// wall time per scan point.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/fprecovery.h"
#include "engine/run.h"
#include "base/runstate.h"
#include "engine/random.h"
#include "engine/scan.h"
#include "model/model.h"
#include "rates/rates.h"
#include "columns/datafile.h"

using namespace enzolt;

namespace {

constexpr int POINTS = 1000;

// Steps: a scratch folder with the model; start-up as the program does it;
// load and bind; then per iteration one scan point drawn like the random scan
// and run quietly, its wall time recorded; the console output of the runs
// (dots, progress of the time course) goes to /dev/null meanwhile.
void pipelineScanPoint(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string scratch = (fs::temp_directory_path() / "enzolt-pipeline-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path home = fs::current_path();
    fs::copy_file(std::string(ENZOLT_SOURCE_DIR) + "/bench/pipeline45.sim", scratch + "/pipeline45.sim");
    fs::current_path(scratch);

    const std::unique_ptr<Engine> engine = newEngine();
    Engine& e = *engine;
    startEngine(e);
    randomSeed(e.random, 4660);
    const std::string simfile = "pipeline45.sim";
    LoadDiagnostic diag;
    if (loadModelFile(e, simfile, diag) != 0) {
        state.SkipWithError("pipeline45.sim does not load");
        return;
    }
    e.run.dynfile = "pipeline45.dyn";
    dat_reset(e);
    dat_header(e);

    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);

    std::vector<double> seconds;
    seconds.reserve(POINTS);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        drawRandomPoint(e);
        runSimulation(e, simfile, 0);
        const auto end = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }

    closeKeptRunFiles(e.files);  // the time-course and data files stay open across the points
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    close(devnull);
    fs::current_path(home);
    fs::remove_all(scratch);

    std::sort(seconds.begin(), seconds.end());
    const size_t n = seconds.size();
    const double median = n % 2 ? seconds[n / 2] : 0.5 * (seconds[n / 2 - 1] + seconds[n / 2]);
    state.counters["median_ms"] = 1e3 * median;
    state.counters["points"] = static_cast<double>(n);
}

}  // namespace

BENCHMARK(pipelineScanPoint)->Iterations(POINTS)->Unit(benchmark::kMillisecond)->UseRealTime();
