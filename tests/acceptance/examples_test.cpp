// Runs the example batch through the real executable in a scratch folder and
// checks what a biochemist would check in its outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

class ExampleBatch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        for (const auto& entry : fs::directory_iterator(sourcePath("examples"))) {
            const auto ext = entry.path().extension();
            if (ext == ".sim" || ext == ".lst")
                fs::copy_file(entry.path(), fs::path(dir->path()) / entry.path().filename());
        }
        result = new ProcessResult(runEnzolt({"batch.lst"}, dir->path()));
    }
    static void TearDownTestSuite() {
        delete result;
        delete dir;
    }
    static std::string file(const std::string& name) { return readFile(dir->file(name)); }

    static TempDir* dir;
    static ProcessResult* result;
};

TempDir* ExampleBatch::dir = nullptr;
ProcessResult* ExampleBatch::result = nullptr;

std::vector<std::string> lines(const std::string& text);

// A heading of the report: capitals and blanks, perhaps "(scaled)" or
// "(unscaled)" after them (the gallery has no step name of that shape).
bool isHeading(std::string l) {
    for (const char* tail : {" (scaled)", " (unscaled)"})
        if (l.size() > std::strlen(tail) && l.compare(l.size() - std::strlen(tail), std::string::npos, tail) == 0)
            l.erase(l.size() - std::strlen(tail));
    if (l.find(' ') == std::string::npos) return false;
    for (char c : l)
        if (!(std::isupper(static_cast<unsigned char>(c)) || c == ' ' || c == '!' || c == '*' || c == '-'))
            return false;
    return true;
}

// The lines of a report from a heading to the next heading.
std::vector<std::string> section(const std::string& report, const std::string& heading) {
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& l : lines(report)) {
        if (isHeading(l)) {
            if (inside) break;
            inside = l == heading;
            continue;
        }
        if (inside) out.push_back(l);
    }
    return out;
}

// "<open>name<close> = value": the name between the delimiters at the start of
// a line and the number after " = ".
std::map<std::string, double> values(const std::vector<std::string>& text, const std::string& open,
                                     const std::string& close) {
    std::map<std::string, double> v;
    for (const auto& l : text) {
        if (l.compare(0, open.size(), open) != 0) continue;
        const size_t end = l.find(close + " = ", open.size());
        if (end == std::string::npos) continue;
        v[l.substr(open.size(), end - open.size())] = std::stod(l.substr(end + close.size() + 3));
    }
    return v;
}

std::map<std::string, double> steadyFluxes(const std::string& report) {
    return values(section(report, "STEADY STATE SOLUTION"), "J(", ")");
}

std::map<std::string, double> steadyConcentrations(const std::string& report) {
    return values(section(report, "STEADY STATE SOLUTION"), "[", "]");
}

// Sums of the coefficients "C(<row>,<column>) = value" of a section by row,
// where the row is the text between open and close.
std::map<std::string, double> rowSums(const std::vector<std::string>& text, const std::string& open,
                                      const std::string& close) {
    std::map<std::string, double> sum;
    for (const auto& l : text) {
        if (l.compare(0, open.size(), open) != 0) continue;
        const size_t end = l.find(close, open.size());
        const size_t eq = l.rfind(" = ");
        if (end == std::string::npos || eq == std::string::npos) continue;
        sum[l.substr(open.size(), end - open.size())] += std::stod(l.substr(eq + 3));
    }
    return sum;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(ExampleBatch, RunsToTheEnd) {
    EXPECT_EQ(result->status, 0) << result->out << result->err;
    EXPECT_NE(result->err.find("\nAll done.\n\n"), std::string::npos);
}

TEST_F(ExampleBatch, WritesTheFilesEachExampleAsksFor) {
    for (const char* name :
         {"two-step", "linear-pathway", "branched", "cofactor-cycle", "two-cycles", "feedback", "udf", "stiff"}) {
        EXPECT_TRUE(fileExists(dir->file(std::string(name) + ".txt"))) << name;
        EXPECT_TRUE(fileExists(dir->file(std::string(name) + ".dyn"))) << name;
    }
    EXPECT_TRUE(fileExists(dir->file("grid-scan.csv")));
    EXPECT_TRUE(fileExists(dir->file("random-scan.csv")));
    EXPECT_FALSE(fileExists(dir->file("grid-scan.dyn")));  // time course off in the scans
    EXPECT_FALSE(fileExists(dir->file("example.dat")));    // data file off
}

TEST_F(ExampleBatch, TwoStepFollowsTheAnalyticSolution) {
    // A(t) = 2 (1 - exp(-t/2)); the line at t = 10 of the time course.
    for (const auto& l : lines(file("two-step.dyn"))) {
        std::istringstream in(l);
        double t = 0, a = 0;
        if (!(in >> t >> a)) continue;
        // the file carries 5 significant digits
        EXPECT_NEAR(a, 2.0 * (1.0 - std::exp(-t / 2.0)), 1e-4 * 2.0) << l;
    }
    auto x = steadyConcentrations(file("two-step.txt"));
    EXPECT_NEAR(x["A"], 2.0, 2e-6);  // 7 significant digits in the report
}

TEST_F(ExampleBatch, BranchPointFluxesBalance) {
    auto j = steadyFluxes(file("branched.txt"));
    ASSERT_EQ(j.size(), 4u);
    EXPECT_NEAR(j["supply"], j["branch1"] + j["branch2"], 2e-6 * j["supply"]);
    EXPECT_NEAR(j["branch1"], j["exit1"], 2e-6 * j["supply"]);
    EXPECT_GT(j["branch1"], 0.0);
    EXPECT_GT(j["branch2"], 0.0);
}

TEST_F(ExampleBatch, ConservedTotalsAreKept) {
    auto c = steadyConcentrations(file("cofactor-cycle.txt"));
    EXPECT_NEAR(c["ATP"] + c["ADP"], 3.0, 2e-6);
    auto d = steadyConcentrations(file("two-cycles.txt"));
    EXPECT_NEAR(d["ATP"] + d["ADP"], 2.0, 2e-6);
    EXPECT_NEAR(d["NAD"] + d["NADH"], 2.0, 2e-6);
    EXPECT_EQ(file("cofactor-cycle.txt").find("BOGUS!"), std::string::npos);
    EXPECT_EQ(file("two-cycles.txt").find("BOGUS!"), std::string::npos);
    EXPECT_NE(file("cofactor-cycle.txt").find("\nCONSERVATION RELATIONSHIPS\n"), std::string::npos);
    // Along the time course too (columns: time, G6P, ATP, ADP; 5 significant digits).
    int checked = 0;
    for (const auto& l : lines(file("cofactor-cycle.dyn"))) {
        std::istringstream in(l);
        double t = 0, g6p = 0, atp = 0, adp = 0;
        if (!(in >> t >> g6p >> atp >> adp)) continue;
        EXPECT_NEAR(atp + adp, 3.0, 3e-4) << l;
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST_F(ExampleBatch, ControlCoefficientsObeySummation) {
    for (const char* name : {"linear-pathway", "branched", "cofactor-cycle", "two-cycles", "feedback"}) {
        const std::string report = file(std::string(name) + ".txt");
        const auto fcc = rowSums(section(report, "FLUX CONTROL COEFFICIENTS (scaled)"), "C(J(", "),");
        ASSERT_FALSE(fcc.empty()) << name;
        for (const auto& [step, sum] : fcc) EXPECT_NEAR(sum, 1.0, 1e-3) << name << " " << step;
        const auto cSum = rowSums(section(report, "CONCENTRATION CONTROL COEFFICIENTS (scaled)"), "C([", "],");
        ASSERT_FALSE(cSum.empty()) << name;
        for (const auto& [met, sum] : cSum) EXPECT_NEAR(sum, 0.0, 1e-3) << name << " " << met;
    }
}

TEST_F(ExampleBatch, UserDefinedLawReachesItsSteadyState) {
    // 4 S / (1 + S + S^2/2) = 1  =>  S = 3 - sqrt(7)
    auto c = steadyConcentrations(file("udf.txt"));
    EXPECT_NEAR(c["S"], 3.0 - std::sqrt(7.0), 1e-6);
}

TEST_F(ExampleBatch, StiffModelConservesMassAndSwitchesToBdf) {
    int checked = 0;
    for (const auto& l : lines(file("stiff.dyn"))) {
        std::istringstream in(l);
        double t = 0, a = 0, b = 0, c = 0;
        if (!(in >> t >> a >> b >> c)) continue;
        EXPECT_NEAR(a + b + c, 1.0, 2e-4) << l;  // 5 significant digits per value
        EXPECT_GE(a, 0.0);
        ++checked;
    }
    EXPECT_EQ(checked, 22);  // t = 0, 20 output times and the final line
    EXPECT_NE(file("stiff.txt").find("order gear"), std::string::npos);
}

TEST_F(ExampleBatch, GridScanWritesOneBlockPerOuterValue) {
    auto l = lines(file("grid-scan.csv"));
    // title line, then 3 blocks of 5 lines, each followed by an empty line
    ASSERT_EQ(l.size(), 1u + 3u * 6u);
    EXPECT_EQ(l[0].substr(0, 1), "\"");
    for (int b = 0; b < 3; ++b) {
        for (int k = 0; k < 5; ++k) EXPECT_FALSE(l[1 + b * 6 + k].empty());
        EXPECT_TRUE(l[1 + b * 6 + 5].empty());
    }
}

TEST_F(ExampleBatch, RandomScanWritesOneLinePerSample) {
    auto l = lines(file("random-scan.csv"));
    ASSERT_EQ(l.size(), 51u);
    for (size_t k = 1; k < l.size(); ++k) {
        std::istringstream in(l[k]);
        std::string cell;
        std::getline(in, cell, ',');
        const double v = std::stod(cell);
        EXPECT_GE(v, 1.0);
        EXPECT_LE(v, 10.0);
    }
}

}  // namespace
