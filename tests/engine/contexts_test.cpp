// Two engines in one process: each owns its state, and a floating-point trap
// returns to the recovery point of the engine whose thread trapped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/simfixture.h"
#include "engine/core.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

// Output streams that keep nothing (no file, no lock shared with another
// engine), and after each run the bits of what the run computed.
class DiscardSink : public RunSink {
  public:
    explicit DiscardSink(const Engine& e) : e_(e) {}
    DiscardSink(const DiscardSink&) = delete;
    DiscardSink& operator=(const DiscardSink&) = delete;
    std::FILE* open(OutputFile, const char*, const char*) override {
        cookie_io_functions_t io{};
        io.write = [](void*, const char*, std::size_t n) { return static_cast<ssize_t>(n); };
        return fopencookie(nullptr, "w", io);
    }
    void close(OutputFile, std::FILE* f) override {
        if (f) std::fclose(f);
    }
    void discard(OutputFile, const char*) override {}
    void runEnd(const RunOutcome& o) override {
        const Model& m = e_.model;
        std::string bits(reinterpret_cast<const char*>(m.xss.data()), sizeof m.xss);
        bits.append(reinterpret_cast<const char*>(m.flux.data()), sizeof m.flux);
        bits.append(reinterpret_cast<const char*>(m.ccc.data()), sizeof m.ccc);
        bits.append(reinterpret_cast<const char*>(&e_.integ), sizeof e_.integ);
        runs.push_back(bits);
        fpErrors.push_back(o.fpError);
    }
    std::vector<std::string> runs;
    std::vector<int> fpErrors;

  private:
    const Engine& e_;
};

// A started engine with text loaded, quiet, writing through sink.
std::unique_ptr<Engine> loaded(const std::string& text) {
    std::unique_ptr<Engine> e = newEngine();
    EXPECT_EQ(startEngine(*e), 0);
    LoadDiagnostic diag;
    EXPECT_EQ(loadModelText(*e, text, diag), 0) << diag.item;
    e->console.quiet = true;
    return e;
}

// Time course, steady state and control analysis, n runs of one point.
void runPoints(Engine& e, int n) {
    startFileOutputs(e, "context.sim");
    for (int k = 0; k < n; ++k) runPoint(e, "context.sim", 0);
    finishFileOutputs(e);
}

SimFixture steady() {
    SimFixture f;
    f.removalType = 21;  // Michaelis-Menten removal: a steady state and its control analysis
    f.removalConstants = "1.0 2.0";
    f.optionsA = "0 1 20 10.0 1e-6 1e-12 1e-9 12 5 1";
    f.optionsB = "1 1 1 1 1 1 1";
    return f;
}

// Every run of this one divides by zero in its first rate (Km = 0, S = 0).
SimFixture trapping() {
    SimFixture f;
    f.removalType = 22;
    f.removalConstants = "0.0 1.0 1.0 0.0";
    f.a0 = "1.0";
    return f;
}

}  // namespace

TEST(Contexts, ATrapInOneThreadLeavesTheOtherEnginesRunsBitForBit) {
    constexpr int RUNS = 200;
    // Alone: the reference runs of the steady engine.
    std::unique_ptr<Engine> solo = loaded(steady().text());
    DiscardSink soloSink(*solo);
    setRunSink(*solo, &soloSink);
    testing::internal::CaptureStdout();
    runPoints(*solo, RUNS);

    // Together: the same runs on one thread while another engine traps at
    // every run on a second thread.
    std::unique_ptr<Engine> quiet = loaded(steady().text()), trap = loaded(trapping().text());
    DiscardSink quietSink(*quiet), trapSink(*trap);
    setRunSink(*quiet, &quietSink);
    setRunSink(*trap, &trapSink);
    std::atomic<bool> started{false}, done{false};
    std::thread trapping([&] {
        startFileOutputs(*trap, "trap.sim");
        for (int k = 0; k < RUNS || !done; ++k) {
            runPoint(*trap, "trap.sim", 0);
            started = true;
        }
    });
    std::thread computing([&] {
        while (!started) std::this_thread::yield();  // the traps run all along
        runPoints(*quiet, RUNS);
        done = true;
    });
    trapping.join();
    computing.join();
    testing::internal::GetCapturedStdout();

    ASSERT_GE(trapSink.fpErrors.size(), static_cast<size_t>(RUNS));
    for (int code : trapSink.fpErrors) EXPECT_EQ(code, 131);  // floating-point division by zero
    ASSERT_EQ(quietSink.runs.size(), static_cast<size_t>(RUNS));
    ASSERT_EQ(soloSink.runs.size(), static_cast<size_t>(RUNS));
    for (int k = 0; k < RUNS; ++k) {
        EXPECT_EQ(quietSink.fpErrors[static_cast<size_t>(k)], 0) << "run " << k;
        EXPECT_TRUE(quietSink.runs[static_cast<size_t>(k)] == soloSink.runs[static_cast<size_t>(k)]) << "run " << k;
    }
    EXPECT_EQ(quiet->model.xss[0], solo->model.xss[0]);
    EXPECT_GT(quiet->model.xss[0], 0.0);
}
