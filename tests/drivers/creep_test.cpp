// A time course whose solution runs into a pole of a rate law: each call of
// the integrator spends all its steps on a vanishing stretch of time. The
// drivers must give up with their istate message instead of creeping on.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/testsupport.h"
#include "support/testengine.h"

namespace {

// The console text with every "in <seconds> s" shown as "in # s".
std::string maskSeconds(std::string s) {
    for (size_t at = s.find("in "); at != std::string::npos; at = s.find("in ", at + 1)) {
        size_t end = at + 3;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        if (end > at + 3 && s.compare(end, 2, " s") == 0) s.replace(at + 3, end - at - 3, "#");
    }
    return s;
}

}  // namespace

TEST(IntegrationCreep, DriversGiveUpNearAPole) {
    TempDir dir;
    writeFile(dir.file("pole.sim"), readFile(sourcePath("tests/drivers/data/pole.sim")));
    writeFile(dir.file("list"), "pole\n");
    const ProcessResult r = runEnzolt({"list"}, dir.path());
    EXPECT_EQ(r.status, 0);
    // elapsed seconds masked
    EXPECT_EQ(maskSeconds(r.out),
              "ENZOLT 2.0 pc (c) the ENZOLT authors\nrelease 2.08\n\n\n1 simulation\n\n"
              "processing pole.sim: \n  * dynamic() - fatal error: istate = -1\n"
              "\n  - integration completed in # s, \n  - ss solution "
              "\n  * int_to_ss() - fatal error: istate = -1\nin # s\n");
    const std::string report = readFile(dir.file("pole.txt"));
    EXPECT_NE(report.find("\n**** NO STEADY-STATE! ****\n"), std::string::npos);
}
