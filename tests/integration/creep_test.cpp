// A time course whose solution runs into a pole of a rate law: each call of
// the integrator spends all its steps on a vanishing stretch of time. The
// drivers must give up with their istate message instead of creeping on.
#include <gtest/gtest.h>

#include "support/testsupport.h"

TEST(IntegrationCreep, DriversGiveUpNearAPole) {
    TempDir dir;
    writeFile(dir.file("pole.sim"), readFile(sourcePath("tests/integration/data/pole.sim")));
    writeFile(dir.file("list"), "pole\n");
    const ProcessResult r = runEnzolt({"list"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "ENZOLT 2.0 pc (c) the ENZOLT authors\nrelease 2.08\n\n\n1 simulation\n\n"
              "processing pole.sim: \n  * dynamic() - fatal error: istate = -1\n"
              "\n  - integration completed in 0 s, \n  - ss solution "
              "\n  * int_to_ss() - fatal error: istate = -1\nin 0 s\n");
    const std::string report = readFile(dir.file("pole.txt"));
    EXPECT_NE(report.find("\n**** NO STEADY-STATE! ****\n"), std::string::npos);
}
