// Output times the time course moves when an integrator call runs out of
// steps: said once per run on standard error, counted in the report's
// integration section; a model that never moves one keeps its report as it
// was; with the model's keep_output_times every row stays at its time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "batch/batchrun.h"
#include "support/columnfile.h"
#include "support/simtext.h"
#include "support/testsupport.h"

namespace {

// Predator and prey at rtol 1e-10 over one output interval of 100: the first
// call spends its 1000 steps before t = 44, the next its 2000 before 137.
simtext::Sim oscillator() {
    simtext::Sim sim;
    sim.topology = simtext::predatorPrey;
    sim.constants = {"grow 1.0", "prey 1.0", "die 1.0"};
    sim.concentrations = {"2.0", "0.5", "0.0"};
    sim.optionsA = "0 1 1 100.0 1e-10 1e-14 1e-9 12 5 0";
    sim.optionsB = "1 0 0 0 0 0 0";
    return sim;
}

TEST(MovedOutputTimes, SaidOnceOnStandardErrorAndCountedInTheReport) {
    TempDir dir;
    writeFile(dir.file("pp.sim"), oscillator().text());
    const ProcessResult r = runEnzolt({"pp.sim"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "pp.sim: output time 100 moved to 44.0137: more than 1000 integrator steps were needed; later times "
              "follow from there\n" +
                  batchrun::allDone);
    const std::string report = readFile(dir.file("pp.txt"));
    const std::string line =
        "output times moved: 2 (the integrator needed more steps than allowed before them; later times follow from "
        "each)\n";
    ASSERT_NE(report.find(line), std::string::npos) << report;
    EXPECT_LT(report.find("RESULTS OF INTEGRATION"), report.find(line));
    const auto rows = columnfile::numberRows(readFile(dir.file("pp.dyn")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[1][0], 44.0137, 1e-3);
    // The standard output is the same as before: the line goes to standard error only.
    EXPECT_EQ(r.out.find("moved"), std::string::npos);
}

TEST(MovedOutputTimes, AModelThatNeverMovesOneHasNoSuchLine) {
    TempDir dir;
    simtext::Sim sim = oscillator();
    sim.optionsA = "0 1 50 100.0 1e-6 1e-12 1e-9 12 5 0";
    writeFile(dir.file("pp.sim"), sim.text());
    const ProcessResult r = runEnzolt({"pp.sim"}, dir.path());
    EXPECT_EQ(r.err, batchrun::allDone);
    EXPECT_EQ(readFile(dir.file("pp.txt")).find("moved"), std::string::npos);
}

}  // namespace
