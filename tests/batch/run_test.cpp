// One simulation run through the real executable: the order of its outputs,
// the timing messages and the start point of a steady-state search without a
// time course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "batchrun.h"
#include "simfixture.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace batchrun;

namespace {

ProcessResult runOne(const TempDir& dir, const std::string& name, const std::string& text) {
    writeFile(dir.file(name + ".sim"), text);
    writeFile(dir.file("batch.lst"), name + "\n");
    return runEnzolt({"batch.lst"}, dir.path());
}

TEST(Run, TimeCourseAndSteadyStateOfTheWorkedExample) {
    // Supply 1 into A, removal 0.5 A: A(t) = 2 (1 - e^(-t/2)), steady state A = 2.
    SimFixture f;
    f.optionsA = "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1";
    f.optionsB = "1 0 0 0 0 0 0";
    f.columns = {"2 A", "5 J(removal)", "20 tend"};
    TempDir dir;
    const ProcessResult r = runOne(dir, "two-step", f.text());
    EXPECT_EQ(maskSeconds(r.out), header + count(1) + processing("two-step.sim") +
                                      "\n  - integration completed in # s, " + "\n  - ss solution in # s" + "\n");
    EXPECT_EQ(r.err, allDone);
    EXPECT_EQ(r.status, 0);
    // One data line, written after the time course: the state at the last
    // output time 10.1.
    const auto rows = dataRows(readFile(dir.file("out.dat")));
    ASSERT_EQ(rows.size(), 1u);
    const double a = 2.0 * (1.0 - std::exp(-10.1 / 2.0));
    EXPECT_NEAR(rows[0][0], a, 1e-4 * a);
    EXPECT_NEAR(rows[0][1], 0.5 * a, 1e-4 * a);
    EXPECT_EQ(rows[0][2], 10.0);
    EXPECT_TRUE(fileExists(dir.file("two-step.txt")));
    EXPECT_TRUE(fileExists(dir.file("two-step.dyn")));
}

TEST(Run, TracingShowsTheSteadyStateTimeOnItsOwnLine) {
    SimFixture f;
    f.optionsA = "1 1 10 10.0 1e-6 1e-12 1e-9 12 5 1";
    TempDir dir;
    const ProcessResult r = runOne(dir, "traced", f.text());
    const std::string out = maskSeconds(r.out);
    const std::string end = "\n\n  - ss solution in # s\n\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
    EXPECT_NE(out.find("\n  - integration completed in # s, "), std::string::npos);
    EXPECT_EQ(out.find("\n  - ss solution \n"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

TEST(Run, NothingToComputeGivesOnlyTheReportHeader) {
    SimFixture f;
    f.optionsA = "0 0 10 10.0 1e-6 1e-12 1e-9 12 5 0";
    f.optionsB = "1 0 0 0 0 0 0";
    TempDir dir;
    const ProcessResult r = runOne(dir, "idle", f.text());
    EXPECT_EQ(r.out, header + count(1) + processing("idle.sim") + "\n");
    EXPECT_EQ(r.err, allDone);
    EXPECT_TRUE(fileExists(dir.file("idle.txt")));
    EXPECT_FALSE(fileExists(dir.file("idle.dyn")));
    EXPECT_EQ(readFile(dir.file("out.dat")), "A            J(removal)  \n");  // titles, no line
}

TEST(Run, SteadyStateWithoutTimeCourseStartsOnTheConservedTotals) {
    // A <=> B with k1 = k2 and A + B = 3. Started with both at 10 x ssres the
    // rates would balance at once and give A = B = 1e-8; the dependent B must
    // start from the total instead, and the steady state is A = B = 1.5.
    TempDir dir;
    std::filesystem::copy_file(sourcePath("tests/batch/data/conserved-start.sim"), dir.file("conserved-start.sim"));
    writeFile(dir.file("batch.lst"), "conserved-start\n");
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(maskSeconds(r.out),
              header + count(1) + processing("conserved-start.sim") + "\n  - ss solution in # s" + "\n");
    EXPECT_EQ(r.err, allDone);
    const auto rows = dataRows(readFile(dir.file("conserved.dat")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0][0], 1.5, 1e-8);
    EXPECT_NEAR(rows[0][1], 1.5, 1e-8);
}

}  // namespace

// A time course with end time 0 ends on illegal input (five first calls with
// tout = t); the next simulation file's time course must run normally.
TEST(Run, EndTimeZeroDoesNotSpoilTheNextTimeCourse) {
    SimFixture broken;
    broken.optionsA = "0 1 10 0.0 1e-6 1e-12 1e-9 12 5 0";
    SimFixture good;
    TempDir dir;
    writeFile(dir.file("broken.sim"), broken.text());
    writeFile(dir.file("good.sim"), good.text());
    writeFile(dir.file("batch.lst"), "broken\ngood\n");
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(r.status, 0);
    const std::string illegal = "\n  * dynamic() - fatal error: illegal data\n";
    const size_t first = r.out.find(illegal);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(illegal, first + 1), std::string::npos) << r.out;
    // the good file's time course: 11 output times and the final line
    const std::string dyn = readFile(dir.file("good.dyn"));
    EXPECT_EQ(std::count(dyn.begin(), dyn.end(), '\n'), 1 + 12);
}
