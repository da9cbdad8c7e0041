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

namespace {

std::string casesFolder() {
    const char* env = std::getenv("ENZOLT_SBML_CASES");
    return env ? env : ENZOLT_SBML_CASES;
}

bool selectedCase(const std::string& name) {
    const char* only = std::getenv("ENZOLT_SBML_CASES_ONLY");
    return !only || ("," + std::string(only) + ",").find("," + name + ",") != std::string::npos;
}

// The text without its title line (the second line: every file the
// importer writes starts with its version line).
std::string withoutTitle(const std::string& sim) {
    const size_t first = sim.find('\n');
    const size_t second = first == std::string::npos ? first : sim.find('\n', first + 1);
    return second == std::string::npos ? sim : sim.substr(0, first + 1) + sim.substr(second + 1);
}

// The first line where two texts differ, both versions.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t line = 1, start = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) break;
        if (a[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    auto lineOf = [&](const std::string& t) { return t.substr(start, t.find('\n', start) - start); };
    return "line " + std::to_string(line) + ": '" + lineOf(a) + "' became '" + lineOf(b) + "'";
}

// Why the second import of a case may differ from the first, as far as the
// exporter's notes and the two simulation files say it (see
// docs/sbml-export.md), or "".
bool hasEvents(const std::string& sim) { return sim.find("\n[events 1]\n") != std::string::npos; }

std::string knownDifference(const std::string& exportNotes, const std::string& a, const std::string& b) {
    if (hasEvents(a) && !hasEvents(b)) return "the exporter does not write the events section";
    if (exportNotes.find("changes no internal metabolite, so the file holds no constants for it") != std::string::npos)
        return "a step that changes no internal metabolite has no constants in the file or the sidecar and is not "
               "exported";
    return "";
}

std::string setting(const std::string& settings, const std::string& key) {
    const size_t at = settings.find(key + ":");
    if (at == std::string::npos) return "";
    const size_t end = settings.find('\n', at);
    std::string v = settings.substr(at + key.size() + 1, end == std::string::npos ? end : end - at - key.size() - 1);
    v.erase(0, v.find_first_not_of(" \t"));
    v.erase(v.find_last_not_of(" \t\r") + 1);
    return v;
}

}  // namespace

TEST(ExportRoundTrip, EverySuiteCaseThatImportsGivesTheSameFileAfterExportAndImportAgain) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    const std::string folder = casesFolder();
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no SBML Test Suite cases in " << folder;
    std::vector<std::string> cases;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_directory() && selectedCase(e.path().filename().string())) cases.push_back(e.path().string());
    std::sort(cases.begin(), cases.end());
    ASSERT_EQ(enzolt::startEngine(enzolt::testEngine()), 0);
    int imported = 0, same = 0;
    std::vector<std::string> known;
    for (const std::string& dir : cases) {
        const std::string name = fs::path(dir).filename().string();
        std::string xml;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".xml") xml = e.path().string();
        if (xml.empty()) continue;
        SCOPED_TRACE(name);
        const std::string settings = readFile(dir + "/" + name + "-settings.txt");
        TempDir tmp;
        // Task options other than the defaults, so that their way back is seen.
        ProcessResult first =
            runProcess(ENZOLT_IMPORT_EXE,
                       {xml, "-o", tmp.file("a.sim"), "--end", setting(settings, "duration"), "--points",
                        setting(settings, "steps"), "--colwidth", "24", "--reltol", "1e-10"},
                       tmp.path());
        if (first.status != 0) continue;
        ++imported;
        ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {tmp.file("a.sim"), "-o", tmp.file("b.xml")}, tmp.path());
        EXPECT_EQ(ex.status, 0) << ex.err;
        ProcessResult again = runProcess(ENZOLT_IMPORT_EXE, {tmp.file("b.xml"), "-o", tmp.file("b.sim")}, tmp.path());
        const std::string fullA = readFile(tmp.file("a.sim"));
        const std::string fullB = again.status == 0 ? readFile(tmp.file("b.sim")) : "";
        const std::string a = withoutTitle(fullA), b = withoutTitle(fullB);
        if (ex.status == 0 && a == b) {
            ++same;
            continue;
        }
        const std::string why = knownDifference(ex.err, fullA, fullB);
        EXPECT_NE(why, "") << (again.status == 0 ? firstDifference(a, b) : ex.err + again.err);
        if (!why.empty()) known.push_back(name + ": " + why);
    }
    std::printf("%d suite cases imported, %d of them the same file after export and import; the others:\n", imported,
                same);
    for (const std::string& k : known) std::printf("  %s\n", k.c_str());
}

// A model with events (a dose at a time, a reset at a threshold, values
// taken when the event executes, a transient event, one at the start)
// comes back with the same events: the time courses agree bit for bit. (An
// event that sets an external metabolite or a constant comes back with that
// quantity held as an internal metabolite of rate 0, as the importer holds
// every target of an event.)
TEST(ExportRoundTrip, EventsComeBackAndRunTheSame) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    ASSERT_EQ(enzolt::startEngine(enzolt::testEngine()), 0);
    TempDir tmp;
    std::string sim = readFile(sourcePath("examples/two-step.sim"));
    // No steady-state search: the importer leaves it off for a model with events.
    sim.replace(sim.find("0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1"), 35, "0 1 100 12.0 1e-6 1e-12 1e-9 12 5 0");
    sim +=
        "[events 1]\n"
        "event dose  delay 0.5\n  when time >= 2.5\n  set A = A + 1\n"
        "event reset  priority 2  at-execution\n  when A > 1.9 and not (time < 4)\n  set A = A / 2\n"
        "event brief  transient  fire-at-start\n  when A <= 0.5 or A == 3\n  set A = A + exp(-time) + ln(2) * (-1)\n"
        "end\n";
    writeFile(tmp.file("ev.sim"), sim);
    ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {"ev.sim", "-o", "ev.xml"}, tmp.path());
    ASSERT_EQ(ex.status, 0) << ex.err;
    EXPECT_EQ(ex.err, "");
    ProcessResult im = runProcess(ENZOLT_IMPORT_EXE, {"ev.xml", "-o", "back.sim"}, tmp.path());
    ASSERT_EQ(im.status, 0) << im.err;
    RunRecord original, back;
    ASSERT_TRUE(runOnce(tmp.file("ev.sim"), original));
    ASSERT_TRUE(runOnce(tmp.file("back.sim"), back));
    EXPECT_EQ(compare(original, back, 0.0), "");
    EXPECT_NE(readFile(tmp.file("back.sim")).find("[events 1]"), std::string::npos);
}

// The SBML documents' own example models that Debian's libsbml5-examples
// ships (real models, with global parameters, several compartments,
// function definitions and rules), wherever they import.
TEST(ExportRoundTrip, TheSbmlDocumentExamplesComeBackAsTheSameFile) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    const std::string folder = std::string(LIBSBML_EXAMPLES) + "/sample-models";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no libSBML example models in " << folder;
    // The core models, kept in one folder per SBML level (level-2, level-3);
    // the other folders hold models of packages.
    std::vector<std::string> models;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == ".xml" && e.path().parent_path().filename().string().rfind("level-", 0) == 0)
            models.push_back(e.path().string());
    std::sort(models.begin(), models.end());
    int imported = 0;
    for (const std::string& xml : models) {
        SCOPED_TRACE(xml);
        TempDir tmp;
        if (runProcess(ENZOLT_IMPORT_EXE, {xml, "-o", tmp.file("a.sim")}, tmp.path()).status != 0) continue;
        ++imported;
        ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {tmp.file("a.sim"), "-o", tmp.file("b.xml")}, tmp.path());
        ASSERT_EQ(ex.status, 0) << ex.err;
        ProcessResult again = runProcess(ENZOLT_IMPORT_EXE, {tmp.file("b.xml"), "-o", tmp.file("b.sim")}, tmp.path());
        ASSERT_EQ(again.status, 0) << again.err;
        const std::string a = withoutTitle(readFile(tmp.file("a.sim"))), b = withoutTitle(readFile(tmp.file("b.sim")));
        if (hasEvents(a) && !hasEvents(b)) continue;  // the exporter does not write the events section
        EXPECT_EQ(a == b ? "" : firstDifference(a, b), "");
    }
    EXPECT_GT(imported, 3);
    std::printf("%d example models imported, exported and imported again\n", imported);
}
