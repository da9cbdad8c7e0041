// Floating-point traps in a run: the run is abandoned with its message, code
// and beep, the data file gets an empty line, the report its error section,
// and the batch goes on with the next file.
#include <gtest/gtest.h>

#include <string>

#include "batchrun.h"
#include "simfixture.h"
#include "support/testsupport.h"

using namespace batchrun;

namespace {

// Time course only, report on, data file "<name>.dat" with the columns A and
// J(removal); the removal step's rate law traps at the first rate evaluation
// unless the case says otherwise.
SimFixture trapping(const std::string& name, int type, const std::string& constants, const std::string& a0) {
    SimFixture f;
    f.title = name;
    f.removalType = type;
    f.removalConstants = constants;
    f.a0 = a0;
    f.optionsB = "1 0 0 0 0 0 0";
    f.datfile = name + ".dat";
    return f;
}

const std::string titles = "A            J(removal)  \n";

class FpRecovery : public ::testing::Test {
  protected:
    void SetUp() override {
        // Kms = 0 with S = 1: S/Kms divides by zero.
        writeFile(dir.file("divzero.sim"), trapping("divzero", 22, "0.0 1.0 1.0 0.0", "1.0").text());
        // k = 1e300 with S = 1e300: S*k overflows.
        writeFile(dir.file("overflow.sim"), trapping("overflow", 3, "1e300", "1e300").text());
        // Km = 0 with S = 0: S*V/(S+Km) is 0/0.
        writeFile(dir.file("invalid.sim"), trapping("invalid", 21, "0.0 1.0", "0.0").text());
        // Hill with Km = 0 and nh = -1: pow(0, -1) is a pole error of the
        // library, whose infinite result gives the rate 0 without any trap.
        writeFile(dir.file("pole.sim"), trapping("pole", 30, "0.0 1.0 -1.0", "1.0").text());
        writeFile(dir.file("batch.lst"), "divzero\noverflow\ninvalid\npole\n");
        result = runEnzolt({"batch.lst"}, dir.path());
    }
    TempDir dir;
    ProcessResult result;
};

TEST_F(FpRecovery, ConsoleShowsEachTrapAndTheBatchGoesOn) {
    EXPECT_EQ(maskSeconds(result.out), header + count(4) + processing("divzero.sim") +
                                           "\n  * Floating point divide by zero: (131)\n" + processing("overflow.sim") +
                                           "\n  * Floating point overflow: (132)\n" + processing("invalid.sim") +
                                           "\n  * Invalid number: (129)\n" + processing("pole.sim") +
                                           "\n  - integration completed in # s, " + "\n");
    EXPECT_EQ(result.err,
              "\a\a\apole.sim:15:17: warning: kinetic constant nh of step 2 (removal) is negative (-1)\n" + allDone);
    EXPECT_EQ(result.status, 0);
}

TEST_F(FpRecovery, DataFileGetsAnEmptyLineInsteadOfTheRunsLine) {
    EXPECT_EQ(readFile(dir.file("divzero.dat")), titles + "\n");
    EXPECT_EQ(readFile(dir.file("overflow.dat")), titles + "\n");
    EXPECT_EQ(readFile(dir.file("invalid.dat")), titles + "\n");
    // A(t) = 1 + t; the last output time is 11, and the Hill rate is 0 there.
    EXPECT_EQ(readFile(dir.file("pole.dat")), titles + " 1.2000e+01   0.0000e+00 \n");
}

TEST_F(FpRecovery, ReportEndsWithTheErrorSection) {
    const struct {
        const char* report;
        const char* section;
    } cases[] = {
        {"divzero.txt", "\n\nFLOATING-POINT ERROR\nFloating point divide by zero: (131)\n"},
        {"overflow.txt", "\n\nFLOATING-POINT ERROR\nFloating point overflow: (132)\n"},
        {"invalid.txt", "\n\nFLOATING-POINT ERROR\nInvalid number: (129)\n"},
    };
    for (const auto& c : cases) {
        const std::string report = readFile(dir.file(c.report));
        const std::string section = c.section;
        ASSERT_GE(report.size(), section.size()) << c.report;
        EXPECT_EQ(report.substr(report.size() - section.size()), section) << c.report;
    }
    EXPECT_EQ(readFile(dir.file("pole.txt")).find("FLOATING-POINT ERROR"), std::string::npos);
}

}  // namespace
