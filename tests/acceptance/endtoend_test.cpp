// Whole runs through the executable, compared byte for byte with the
// committed outputs: standard output (elapsed seconds masked), standard
// error, and every file the runs write (report dates masked). The numbers in
// the committed outputs are checked independently below: analytic solutions,
// flux balance, the summation theorems, the conserved totals.
//
// Each case is a folder of tests/acceptance/data with its simulation files, the
// list "files.lst" and the folder "expected". With ENZOLT_REGENERATE_GOLDEN
// set, the outputs are written to "expected" instead of being compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/columnfile.h"
#include "support/masks.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

std::string caseDir(const std::string& name) { return sourcePath("tests/acceptance/data/" + name); }

std::string expectedFile(const std::string& name, const std::string& file) {
    return readFile(caseDir(name) + "/expected/" + file);
}

struct Case {
    const char* name;
    int runs;  // invocations of the program on the same folder
};

// worked: the two-step example with every report option and a data file;
// worked-trace: the same with tracing (integrator and Newton progress,
// technical section); branched: a branch point; conserved: four conservation
// relationships with coefficients 1, 2, -0.5 and 0.5; nosteady: an overflow
// in the steady-state search, a search stuck in a local minimum, a singular
// Jacobian; zeroflux: a step without flux; dxv: rates that depend on no
// concentration; append: two invocations appending report and data file;
// leftover: a model whose failed search leaves derivatives at positions that
// are external in the next model of the batch.
const Case kCases[] = {{"worked", 1},   {"worked-trace", 1}, {"branched", 1}, {"conserved", 1}, {"nosteady", 1},
                       {"zeroflux", 1}, {"dxv", 1},          {"append", 2},   {"leftover", 1}};

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, WholeOutputs) {
    const Case& c = GetParam();
    const std::string src = caseDir(c.name);
    const bool regenerate = std::getenv("ENZOLT_REGENERATE_GOLDEN") != nullptr;
    TempDir dir;
    std::set<std::string> inputs;
    for (const auto& e : fs::directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        inputs.insert(e.path().filename().string());
        fs::copy_file(e.path(), dir.file(e.path().filename().string()));
    }
    std::map<std::string, std::string> outputs;
    for (int k = 1; k <= c.runs; ++k) {
        const ProcessResult r = runEnzolt({"files.lst"}, dir.path());
        EXPECT_EQ(r.status, 0);
        const std::string suffix = c.runs > 1 ? "." + std::to_string(k) : "";
        outputs["stdout" + suffix] = masks::seconds(r.out);
        outputs["stderr" + suffix] = r.err;
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string file = e.path().filename().string();
        if (inputs.count(file)) continue;
        const std::string text = readFile(e.path().string());
        outputs[file] = e.path().extension() == ".txt" ? masks::date(text) : text;
    }
    const std::string expected = src + "/expected";
    if (regenerate) {
        fs::remove_all(expected);
        fs::create_directories(expected);
        for (const auto& [file, text] : outputs) writeFile(expected + "/" + file, text);
        return;
    }
    std::set<std::string> expectedFiles;
    for (const auto& e : fs::directory_iterator(expected)) expectedFiles.insert(e.path().filename().string());
    std::set<std::string> written;
    for (const auto& [file, text] : outputs) written.insert(file);
    EXPECT_EQ(written, expectedFiles);
    for (const auto& [file, text] : outputs) {
        if (!expectedFiles.count(file)) continue;
        EXPECT_EQ(text, readFile(expected + "/" + file)) << c.name << "/" << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& info) {
    return columnfile::testName(info.param.name);
});

// ---- independent checks of the committed numbers

// The value after "<label> =" on the report line that starts with label.
double reportValue(const std::string& report, const std::string& label) {
    const size_t at = report.find("\n" + label + " =");
    EXPECT_NE(at, std::string::npos) << label;
    if (at == std::string::npos) return NAN;
    return std::stod(report.substr(at + label.size() + 3));
}

// The part of the report from a section title to the next empty line.
std::string section(const std::string& report, const std::string& title) {
    const size_t at = report.find("\n" + title + "\n");
    EXPECT_NE(at, std::string::npos) << title;
    return at == std::string::npos ? "" : report.substr(at);
}

// Printed with five significant digits: a relative rounding of 5e-5.
constexpr double kPrinted = 5e-5;

// A(t) = 2 (1 - exp(-t/2)); at the steady state A = 2, J = 1, tt = A/J,
// C^A = (2, -2) unscaled, (1, -1) scaled; every flux row (1, 0).
TEST(EndToEndNumbers, WorkedExampleAgainstAnalyticResults) {
    const auto rows = columnfile::numberRows(expectedFile("worked", "worked.dyn"));
    ASSERT_EQ(rows.size(), 101u + 1u);
    for (const auto& r : rows) {
        const double a = 2.0 * (1.0 - std::exp(-r[0] / 2.0));
        EXPECT_NEAR(r[1], a, kPrinted * a + 1e-6) << "t = " << r[0];
        EXPECT_NEAR(r[3], 0.5 * r[1], kPrinted * r[3] + 1e-12);
    }
    EXPECT_NEAR(rows.back()[0], 10.1, 1e-12);
    const std::string rep = expectedFile("worked", "worked.txt");
    const std::string ss = section(rep, "STEADY STATE SOLUTION");
    EXPECT_EQ(std::stod(ss.substr(ss.find("[A] =") + 5)), 2.0);
    EXPECT_EQ(std::stod(ss.substr(ss.find("tt =") + 4)), 2.0);
    EXPECT_EQ(reportValue(rep, "C([A],J(supply))"), 2.0);
    EXPECT_EQ(reportValue(rep, "C([A],J(removal))"), -2.0);
    const std::string scaled = section(rep, "CONCENTRATION CONTROL COEFFICIENTS (scaled)");
    EXPECT_EQ(reportValue(scaled, "C([A],J(supply))"), 1.0);
    EXPECT_EQ(reportValue(scaled, "C([A],J(removal))"), -1.0);
    for (const char* i : {"supply", "removal"}) {
        EXPECT_EQ(reportValue(rep, std::string("C(J(") + i + "),supply)"), 1.0);
        EXPECT_EQ(reportValue(rep, std::string("C(J(") + i + "),removal)"), 0.0);
    }
    // The data line after the steady state: A, J(removal), the scaled
    // C(J(supply),supply) and tend.
    const auto data = columnfile::numberRows(expectedFile("worked", "worked.dat"));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], (std::vector<double>{2.0, 1.0, 1.0, 10.0}));
}

// 1 = 2A/(1+A) + A/(2+A) gives A = (sqrt 5 - 1)/2; fluxes balance at the
// branch point; scaled flux control coefficients of each row sum to 1, scaled
// concentration control coefficients of each metabolite to 0.
TEST(EndToEndNumbers, BranchedPathwayTheorems) {
    const std::string rep = expectedFile("branched", "branched.txt");
    const std::string ss = section(rep, "STEADY STATE SOLUTION");
    EXPECT_NEAR(std::stod(ss.substr(ss.find("[A] =") + 5)), (std::sqrt(5.0) - 1.0) / 2.0, 1e-6);
    const double j0 = reportValue(ss, "J(supply)"), j1 = reportValue(ss, "J(A to B)"),
                 j2 = reportValue(ss, "J(A to C)");
    EXPECT_NEAR(j0, j1 + j2, 2e-6);
    EXPECT_NEAR(reportValue(ss, "J(B out)"), j1, 1e-6);
    const char* steps[] = {"supply", "A to B", "A to C", "B out", "C out"};
    const std::string fcc = section(rep, "FLUX CONTROL COEFFICIENTS (scaled)");
    const std::string ccc = section(rep, "CONCENTRATION CONTROL COEFFICIENTS (scaled)");
    for (const char* i : steps) {
        double sum = 0.0;
        for (const char* j : steps) sum += reportValue(fcc, std::string("C(J(") + i + ")," + j + ")");
        EXPECT_NEAR(sum, 1.0, 5 * kPrinted) << i;
    }
    for (const char* m : {"A", "B", "C"}) {
        double sum = 0.0;
        for (const char* j : steps) sum += reportValue(ccc, std::string("C([") + m + "],J(" + j + "))");
        EXPECT_NEAR(sum, 0.0, 5 * kPrinted) << m;
    }
}

// Totals from the initial concentrations: A + 2B + C = 3, F - E/2 = 0.5,
// G + E/2 = 1.5, S + P = 1; the steady state keeps them.
TEST(EndToEndNumbers, ConservedTotalsAreKept) {
    const std::string rep = expectedFile("conserved", "conserved.txt");
    const std::string lines =
        "  [A] + 2.0*[B] + [C] = 3 mM\n"
        "- 0.5*[E] + [F] = 0.5 mM\n"
        "  0.5*[E] + [G] = 1.5 mM\n"
        "  [S] + [P] = 1 mM\n";
    EXPECT_NE(rep.find("\nCONSERVATION RELATIONSHIPS\n" + lines), std::string::npos);
    const std::string ss = section(rep, "EQUILIBRIUM SOLUTION");
    EXPECT_NE(ss.find(lines), std::string::npos);
    EXPECT_EQ(ss.find("BOGUS!"), std::string::npos);
}

// An external metabolite has no rate of change, whatever an earlier model
// of the batch left in the derivatives (0.75 at position 1 here).
TEST(EndToEndNumbers, ExternalMetaboliteRateIsZero) {
    EXPECT_NE(
        expectedFile("leftover", "drains.txt").find("[B] =  9.000000e+09 mM, tt =  0.000000e+00 s, rate =  7.500e-01"),
        std::string::npos);
    EXPECT_NE(expectedFile("leftover", "twostep.txt")
                  .find("\n[Z] =  0.000000e+00 mM, tt =  0.000000e+00 s, rate =  0.000e+00 mM/s\n"),
              std::string::npos);
}

}  // namespace
