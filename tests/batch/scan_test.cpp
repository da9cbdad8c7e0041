// Grid and random scans and parameter links through the real executable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batchrun.h"
#include "simfixture.h"
#include "support/testsupport.h"

using namespace batchrun;

namespace {

// A short time course per point (output step 0.5 up to 1, last line at 1.5),
// no steady state, no report, data file without titles: one line per point.
SimFixture scanFixture() {
    SimFixture f;
    f.title = "scan fixture";
    f.optionsA = "0 1 2 1.0 1e-8 1e-12 1e-9 12 5 0";
    f.optionsC = "1 0 12 2 0 0 %n 0 0";
    f.scanMode = "1 0";
    return f;
}

struct ScanRun {
    TempDir dir;
    ProcessResult result;
    std::string data;  // data file text
    std::string dyn;   // time-course file text
};

void run(ScanRun& r, const SimFixture& f) {
    writeFile(r.dir.file("scan.sim"), f.text());
    writeFile(r.dir.file("batch.lst"), "scan\n");
    r.result = runEnzolt({"batch.lst"}, r.dir.path());
    r.data = readFile(r.dir.file("out.dat"));
    r.dyn = readFile(r.dir.file("scan.dyn"));
}

// Standard output of a scan whose points print these numbers and texts.
std::string scanOut(const std::vector<std::string>& points) {
    std::string s = header + count(1) + processing("scan.sim");
    for (const auto& p : points) s += p;
    return s + "\n";
}

// Quiet points: the number, then one dot per finished time course and steady state.
std::vector<std::string> quietPoints(int first, int last, const std::string& dots = ".") {
    std::vector<std::string> v;
    for (int p = first; p <= last; ++p) v.push_back("\n " + std::to_string(p) + " " + dots);
    return v;
}

// Standard error of a scan (not a terminal, so no time counter): the beep of
// each trap, then the closing message.
std::string stderrOf(int traps = 0) { return std::string(static_cast<size_t>(traps), '\a') + allDone; }

// Concentration of A at the last output time 1.5 of a time course from A0 with
// supply k1 and removal k2: A = k1/k2 + (A0 - k1/k2) e^(-k2 t).
double analyticA(double k1, double k2, double a0 = 0.0) { return k1 / k2 + (a0 - k1 / k2) * std::exp(-k2 * 1.5); }

// One letter per line of a file: d for a line with text, e for an empty one.
std::string shape(const std::string& text) {
    std::string s;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) s += line.empty() ? 'e' : 'd';
    return s;
}

// Column c of every row, and the number of empty lines.
std::vector<double> column(const std::string& text, size_t c, int* empty = nullptr) {
    std::vector<double> v;
    for (const auto& row : dataRows(text, empty)) v.push_back(row.at(c));
    return v;
}

TEST(GridScan, OneLinearParameter) {
    SimFixture f = scanFixture();
    f.columns = {"6 k supply", "2 A"};
    f.scans = {"2 1.0 3.0 2 0"};
    ScanRun r;
    run(r, f);
    EXPECT_EQ(r.result.out, scanOut(quietPoints(1, 3)));
    EXPECT_EQ(r.result.err, stderrOf());
    EXPECT_EQ(r.result.status, 0);
    int empty = -1;
    const auto rows = dataRows(r.data, &empty);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(empty, 0);
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(rows[p][0], 1.0 + static_cast<double>(p));
        EXPECT_NEAR(rows[p][1], analyticA(rows[p][0], 0.5), 1e-3 * rows[p][1]);
    }
}

TEST(GridScan, TimeCourseFileHoldsOneBlockPerPoint) {
    SimFixture f = scanFixture();
    f.scans = {"2 1.0 3.0 2 0"};
    ScanRun r;
    run(r, f);
    // Per point: the lines at 0, 0.5, 1 and 1.5, then an empty line.
    std::string times;
    for (const auto& row : dataRows(r.dyn)) times += std::to_string(row.at(0)).substr(0, 3) + " ";
    EXPECT_EQ(times, "0.0 0.5 1.0 1.5 0.0 0.5 1.0 1.5 0.0 0.5 1.0 1.5 ");
    int empty = -1;
    dataRows(r.dyn, &empty);
    EXPECT_EQ(empty, 3);
    EXPECT_EQ(r.dyn.substr(r.dyn.size() - 2), "\n\n");
}

TEST(GridScan, TwoParametersInnerCyclesFirst) {
    SimFixture f = scanFixture();
    f.columns = {"6 k supply", "7 k removal"};
    f.scans = {"2 1.0 3.0 2 0", "3 0.5 1.0 1 0"};  // dimension 0 (inner), 1 (outer)
    ScanRun r;
    run(r, f);
    EXPECT_EQ(r.result.out, scanOut(quietPoints(1, 6)));
    EXPECT_EQ(r.result.status, 0);
    const auto rows = dataRows(r.data);
    ASSERT_EQ(rows.size(), 6u);
    const double expected[6][2] = {{1, 0.5}, {2, 0.5}, {3, 0.5}, {1, 1}, {2, 1}, {3, 1}};
    for (size_t p = 0; p < 6; ++p) {
        EXPECT_EQ(rows[p][0], expected[p][0]) << p;
        EXPECT_EQ(rows[p][1], expected[p][1]) << p;
    }
    // Two blocks of three lines, each followed by an empty line.
    EXPECT_EQ(shape(r.data), "dddeddde");
}

TEST(GridScan, TwoAndThreeIntervalsGiveThreeBlocksOfFour) {
    SimFixture f = scanFixture();
    f.optionsC = "1 0 12 1 0 0 %n 0 0";  // titles at the end
    f.columns = {"6 k supply", "7 k removal"};
    f.scans = {"2 1.0 4.0 3 0", "3 1.0 3.0 2 0"};
    ScanRun r;
    run(r, f);
    EXPECT_EQ(r.result.out, scanOut(quietPoints(1, 12)));
    EXPECT_EQ(shape(r.data), "ddddeddddedddded");
    const std::string titles = "k supply     k removal   \n";
    EXPECT_EQ(r.data.substr(r.data.size() - titles.size()), titles);
    EXPECT_EQ(column(r.data, 0), (std::vector<double>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(column(r.data, 1), (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
}

// Scans of one parameter whose data file holds just its values.
TEST(GridScan, ValuesVisited) {
    const struct {
        const char* what;
        int column;  // quantity in the data file
        std::vector<std::string> scans;
        std::string data;  // whole data file
        std::vector<std::string> points;
    } cases[] = {
        {"logarithmic 0.1 to 10 in 2 intervals",
         6,
         {"2 0.1 10.0 2 1"},
         " 1.0000e-01 \n 1.0000e+00 \n 1.0000e+01 \n",
         quietPoints(1, 3)},
        {"0 intervals: the minimum once", 6, {"2 5.0 9.0 0 0"}, " 5.0000e+00 \n", quietPoints(1, 1)},
        {"no scanned parameter: one verbose run", 6, {}, " 1.0000e+00 \n", {"\n  - integration completed in # s, "}},
        {"scanned end time kept per run",
         20,
         {"4 1.0 3.0 2 0"},
         " 1.0000e+00 \n 2.0000e+00 \n 3.0000e+00 \n",
         quietPoints(1, 3)},
    };
    for (const auto& c : cases) {
        SimFixture f = scanFixture();
        f.columns = {std::to_string(c.column) + " value"};
        f.scans = c.scans;
        ScanRun r;
        run(r, f);
        EXPECT_EQ(maskSeconds(r.result.out), scanOut(c.points)) << c.what;
        EXPECT_EQ(r.data, c.data) << c.what;
    }
}

TEST(GridScan, ScannedEndTimeIsKeptForTheTimeCourse) {
    SimFixture f = scanFixture();
    f.scans = {"4 1.0 3.0 2 0"};
    ScanRun r;
    run(r, f);
    // Each time course ends one output step (tend/2) past its own end time.
    std::vector<double> lastTimes;
    std::istringstream in(r.dyn);
    double last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            lastTimes.push_back(last);
        } else {
            last = std::stod(line);
        }
    }
    EXPECT_EQ(lastTimes, (std::vector<double>{1.5, 3.0, 4.5}));
}

TEST(GridScan, ScannedEndTimeIsKeptWhileAnInnerParameterIsSet) {
    SimFixture f = scanFixture();
    f.columns = {"6 k supply", "20 tend"};
    f.scans = {"2 1.0 2.0 1 0", "4 1.0 3.0 2 0"};  // supply k inner, end time outer
    ScanRun r;
    run(r, f);
    EXPECT_EQ(column(r.data, 1), (std::vector<double>{1, 1, 2, 2, 3, 3}));
}

TEST(GridScan, LinkAppliedBeforeEveryRun) {
    SimFixture f = scanFixture();
    f.columns = {"6 k supply", "7 k removal", "2 A"};
    f.scans = {"2 1.0 3.0 2 0"};
    f.links = {"3 2 1 0.5"};  // removal k := 0.5 x supply k
    ScanRun r;
    run(r, f);
    const auto rows = dataRows(r.data);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(rows[p][1], 0.5 * rows[p][0]);
        EXPECT_NEAR(rows[p][2], analyticA(rows[p][0], rows[p][1]), 1e-3 * rows[p][2]);
    }
}

TEST(GridScan, FloatingPointErrorAbandonsOnlyItsPoint) {
    // Michaelis-Menten with Km = 0: S*V/(S+Km) is 0/0 when A starts at 0, the
    // third of the values 2, 1, 0, -1, -2; elsewhere the rate is V = 0.5.
    SimFixture f = scanFixture();
    f.removalType = 21;
    f.removalConstants = "0.0 0.5";
    f.columns = {"0 A0", "2 A"};
    f.scans = {"0 2.0 -2.0 4 0"};
    ScanRun r;
    run(r, f);
    std::vector<std::string> points = quietPoints(1, 2);
    points.push_back("\n 3 \n  * Invalid number: (129)\n");
    for (const auto& p : quietPoints(4, 5)) points.push_back(p);
    EXPECT_EQ(r.result.out, scanOut(points));
    EXPECT_EQ(r.result.err, stderrOf(1));
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(shape(r.data), "ddedd");
    const double a0[] = {2.0, 1.0, -1.0, -2.0};
    const auto rows = dataRows(r.data);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(rows[p][0], a0[p]);
        EXPECT_NEAR(rows[p][1], a0[p] + 0.75, 1e-6);  // dA/dt = 1 - 0.5
    }
    // The abandoned run's time-course file was closed at once and without the
    // line it had begun: four whole blocks, and no late flush of the third.
    EXPECT_EQ(shape(r.dyn), "ddddeddddeddddedddde");
    const auto dynRows = dataRows(r.dyn);
    ASSERT_FALSE(dynRows.empty());
    EXPECT_EQ(dynRows.back().at(0), 1.5);
    EXPECT_NEAR(dynRows.back().at(1), -1.25, 1e-6);
    EXPECT_EQ(r.dyn.substr(r.dyn.size() - 2), "\n\n");
}

TEST(RandomScan, SamplesNumberedFromZeroWithinTheirRanges) {
    SimFixture f = scanFixture();
    f.optionsA = "0 1 2 1.0 1e-8 1e-12 1e-9 12 5 1";  // with the steady state
    f.optionsC = "1 0 12 2 0 1 %n 0 0";               // data line after it
    f.columns = {"6 k supply", "7 k removal", "2 A"};
    f.scanMode = "2 3";
    f.scans = {"2 1.0 3.0 0 0", "3 0.1 10.0 0 1"};
    ScanRun r;
    run(r, f);
    EXPECT_EQ(r.result.out, scanOut(quietPoints(0, 2, "..")));
    EXPECT_EQ(r.result.err, stderrOf());
    const auto rows = dataRows(r.data);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_GE(row[0], 1.0);
        EXPECT_LT(row[0], 3.0);
        EXPECT_GE(row[1], 0.1 * (1 - 1e-4));
        EXPECT_LT(row[1], 10.0);
        EXPECT_NEAR(row[2], row[0] / row[1], 2e-4 * row[2]);  // A = k1/k2, from 5-digit cells
    }
}

TEST(Scan, DataFileOffLeavesNoFile) {
    SimFixture f = scanFixture();
    f.optionsC = "0 0 12 2 0 0 %n 0 0";
    f.scans = {"2 1.0 3.0 2 0", "3 0.5 1.0 1 0"};
    ScanRun r;
    run(r, f);
    EXPECT_EQ(r.result.out, scanOut(quietPoints(1, 6)));
    EXPECT_FALSE(fileExists(r.dir.file("out.dat")));
}

TEST(Scan, AppendedReportHoldsOneReportPerPoint) {
    SimFixture f = scanFixture();
    f.optionsB = "1 0 0 0 0 0 0";
    f.optionsC = "1 0 12 2 0 0 %n 1 0";
    f.scans = {"2 1.0 3.0 2 0"};
    ScanRun r;
    run(r, f);
    const std::string report = readFile(r.dir.file("scan.txt"));
    size_t n = 0;
    for (size_t at = 0; (at = report.find("release 2.08", at)) != std::string::npos; ++at) ++n;
    EXPECT_EQ(n, 3u);
}

}  // namespace
