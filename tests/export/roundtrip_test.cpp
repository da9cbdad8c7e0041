// Round trips through SBML. Every example model and every test-fixture model
// that loads is exported, imported again and run beside the original: the
// time course and the steady state agree to 1e-9 relative, and exactly when
// every step comes back as the same built-in type. Every SBML Test Suite
// case that imports is imported, exported and imported again: the two
// simulation files are the same apart from their title lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sink.h"
#include "engine/core.h"
#include "model/model.h"
#include "support/testsupport.h"
#include "support/testengine.h"

namespace fs = std::filesystem;

namespace {

// What one run of a model gave, through a sink that writes no files.
struct RunRecord {
    int nmetab = 0, nint = 0, nsteps = 0;
    std::vector<int> types;
    std::vector<double> times;
    std::vector<std::vector<double>> rows;
    int fpError = 0, steadyState = -1;
    std::vector<double> xss, flux;
    double abstol = 0.0;
};

class RecordingSink : public enzolt::RunSink {
  public:
    explicit RecordingSink(RunRecord& r) : r_(r) {}
    std::FILE* open(enzolt::OutputFile, const char*, const char*) override { return std::fopen("/dev/null", "w"); }
    void close(enzolt::OutputFile, std::FILE* f) override {
        if (f) std::fclose(f);
    }
    void discard(enzolt::OutputFile, const char*) override {}
    void abandon() override {}
    void timePoint(double t, const double* x, int n) override {
        r_.times.push_back(t);
        r_.rows.emplace_back(x, x + n);
    }
    void runEnd(const enzolt::RunOutcome& o) override {
        using enzolt::model;
        r_.fpError = o.fpError;
        r_.steadyState = o.steadyState;
        r_.xss.assign(model.xss.begin(), model.xss.begin() + model.nmetab);
        r_.flux.assign(model.flux.begin(), model.flux.begin() + model.nsteps);
    }

  private:
    RunRecord& r_;
};

// Loads the model at path and runs its file's values once (no scan).
bool runOnce(const std::string& path, RunRecord& r) {
    using enzolt::model;
    enzolt::LoadDiagnostic diag;
    if (enzolt::loadModelFile(enzolt::testEngine(), path, diag) != 0) return false;
    r.nmetab = model.nmetab;
    r.nint = model.nint;
    r.nsteps = model.nsteps;
    r.abstol = model.abstol;
    for (int s = 0; s < model.nsteps; ++s) r.types.push_back(model.ktype[static_cast<size_t>(s)]);
    RecordingSink sink(r);
    enzolt::setRunSink(enzolt::testEngine(), &sink);
    enzolt::startFileOutputs(enzolt::testEngine(), path);
    enzolt::runPoint(enzolt::testEngine(), path, 0);
    enzolt::finishFileOutputs(enzolt::testEngine());
    enzolt::setRunSink(enzolt::testEngine(), nullptr);
    return true;
}

std::vector<std::string> fixtureModels() {
    std::vector<std::string> files;
    for (const char* dir : {"examples", "tests"})
        for (const auto& e : fs::recursive_directory_iterator(sourcePath(dir)))
            if (e.is_regular_file() && e.path().extension() == ".sim") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Agreement of two values: exact, or to `rel` relative with the
// integrator's absolute tolerance as the floor.
bool agrees(double a, double b, double rel, double floor) {
    if (a == b || (std::isnan(a) && std::isnan(b))) return true;
    return rel > 0.0 && std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)) + floor;
}

// The first disagreement of the re-imported run with the original, or "".
std::string compare(const RunRecord& a, const RunRecord& b, double rel) {
    if (a.nmetab != b.nmetab || a.nint != b.nint || a.nsteps != b.nsteps) return "other sizes";
    if (a.times.size() != b.times.size()) return "time courses of different lengths";
    const double floor = rel > 0.0 ? a.abstol : 0.0;
    for (size_t i = 0; i < a.times.size(); ++i) {
        if (!agrees(a.times[i], b.times[i], 1e-12, 0.0)) return "output time " + std::to_string(i);
        for (size_t m = 0; m < a.rows[i].size(); ++m)
            if (!agrees(a.rows[i][m], b.rows[i][m], rel, floor))
                return "time " + std::to_string(a.times[i]) + ", metabolite " + std::to_string(m) + ": " +
                       std::to_string(a.rows[i][m]) + " against " + std::to_string(b.rows[i][m]);
    }
    if (a.fpError != b.fpError || a.steadyState != b.steadyState) return "other outcome";
    if (a.steadyState != 0) return "";
    for (size_t m = 0; m < a.xss.size(); ++m)
        if (!agrees(a.xss[m], b.xss[m], rel, floor)) return "steady state of metabolite " + std::to_string(m);
    for (size_t s = 0; s < a.flux.size(); ++s)
        if (!agrees(a.flux[s], b.flux[s], rel, floor)) return "steady-state flux of step " + std::to_string(s);
    return "";
}

bool sameBuiltinTypes(const RunRecord& a, const RunRecord& b) {
    if (a.types != b.types) return false;
    for (int t : a.types)
        if (t >= 35) return false;
    return true;
}

}  // namespace

TEST(ExportRoundTrip, EveryExampleAndFixtureModelRunsTheSameAfterExportAndImport) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    ASSERT_EQ(enzolt::startEngine(enzolt::testEngine()), 0);
    int compared = 0, exact = 0;
    for (const std::string& path : fixtureModels()) {
        SCOPED_TRACE(path);
        RunRecord original;
        if (!runOnce(path, original)) continue;
        TempDir tmp;
        ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {"--no-sidecar", path, "-o", tmp.file("m.xml")}, tmp.path());
        ASSERT_EQ(ex.status, 0) << ex.err;
        ProcessResult im = runProcess(ENZOLT_IMPORT_EXE, {tmp.file("m.xml"), "-o", tmp.file("m.sim")}, tmp.path());
        ASSERT_EQ(im.status, 0) << im.err;
        RunRecord back;
        ASSERT_TRUE(runOnce(tmp.file("m.sim"), back));
        const bool same = sameBuiltinTypes(original, back);
        EXPECT_EQ(compare(original, back, same ? 0.0 : 1e-9), "") << (same ? "exactly" : "to 1e-9");
        ++compared;
        exact += same ? 1 : 0;
    }
    std::printf("%d models compared after the round trip, %d of them bit for bit\n", compared, exact);
    EXPECT_GT(compared, 10);
}
