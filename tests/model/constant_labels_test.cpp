// Kinetic-constant lines bound to steps by their labels. A branched pathway
// whose analysis exchanges two steps (branch2 and branch1, of types with 2
// and 4 constants) gives the same report whichever order its constant lines
// are written in; lines whose labels do not name the steps one to one are
// read by analysed position.
#include "modeltest.h"

#include <algorithm>
#include "support/testengine.h"

namespace {

// The exchanged-steps model with its four constant lines replaced.
std::string withConstantLines(const std::vector<std::string>& constantLines) {
    auto lines = splitLines(readFile(sourcePath("tests/model/data/exchanged-steps.sim")));
    const auto first = std::find(lines.begin(), lines.end(), "supply 1.0 1.0 10.0 1.0") - lines.begin();
    for (std::size_t i = 0; i < constantLines.size(); ++i) lines[std::size_t(first) + i] = constantLines[i];
    return joinLines(lines);
}

const std::vector<std::string> FILE_ORDER = {"supply 1.0 1.0 10.0 1.0", "branch2 2.0 6.0", "branch1 1.0 1.0 5.0 1.0",
                                             "exit1 0.5 4.0"};
const std::vector<std::string> ANALYSED_ORDER = {"supply 1.0 1.0 10.0 1.0", "branch1 1.0 1.0 5.0 1.0",
                                                 "branch2 2.0 6.0", "exit1 0.5 4.0"};

// The report of the file run by the program, without its clock line.
std::string reportOf(const std::string& text) {
    TempDir dir;
    writeFile(dir.file("pathway.sim"), text);
    writeFile(dir.file("batch.lst"), "pathway.sim\n");
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    auto lines = splitLines(readFile(dir.file("pathway.txt")));
    EXPECT_GT(lines.size(), 3u);
    if (lines.size() > 3) lines.erase(lines.begin() + 3);  // the date and time of the run
    return joinLines(lines);
}

TEST(ConstantLabels, ExchangedStepsGiveOneReportInEitherOrder) {
    const std::string analysed = reportOf(withConstantLines(ANALYSED_ORDER));
    ASSERT_NE(analysed.find("branch1 (Reversible Michaelis-Menten)\n Kms =  1.0000e+00\n Kmp =  1.0000e+00\n"
                            " Vf =  5.0000e+00\n Vr =  1.0000e+00\nbranch2 (Michaelis-Menten)\n Km =  2.0000e+00\n"
                            " V =  6.0000e+00\n"),
              std::string::npos)
        << analysed;
    EXPECT_EQ(reportOf(withConstantLines(FILE_ORDER)), analysed);
    // Labels that name no step: read by analysed position, as before.
    EXPECT_EQ(reportOf(withConstantLines({"k1 1.0 1.0 10.0 1.0", "k2 1.0 1.0 5.0 1.0", "k3 2.0 6.0", "k4 0.5 4.0"})),
              analysed);
}

class ConstantLabelBinding : public ModelTest {
  protected:
    // kconst of each analysed step after loading the model with these lines.
    std::vector<std::vector<double>> constantsWith(const std::vector<std::string>& constantLines) {
        EXPECT_EQ(load(withConstantLines(constantLines)), 0);
        std::vector<std::vector<double>> k;
        for (int s = 0; s < model.nsteps; ++s) {
            const int nc = model.ktype_table[std::size_t(model.ktype[std::size_t(s)])].nconstants;
            k.emplace_back(model.kconst[std::size_t(s)], model.kconst[std::size_t(s)] + nc);
        }
        return k;
    }
};

TEST_F(ConstantLabelBinding, WhichLabelsBind) {
    const std::vector<std::vector<double>> expected = {{1, 1, 10, 1}, {1, 1, 5, 1}, {2, 6}, {0.5, 4}};
    ASSERT_EQ(constantsWith(ANALYSED_ORDER), expected);
    ASSERT_EQ(model.stepname[1], "branch1");
    EXPECT_EQ(constantsWith(FILE_ORDER), expected);
    // A label matches the step name up to its first blank.
    auto lines = splitLines(withConstantLines(FILE_ORDER));
    std::replace(lines.begin(), lines.end(), std::string("22 0 branch1"), std::string("22 0 branch1 A to B"));
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.stepname[1], "branch1 A to B");
    EXPECT_EQ(model.kconst[1][2], 5.0);
    // A label longer than 20 characters is compared on its first 20.
    std::replace(lines.begin(), lines.end(), std::string("22 0 branch1 A to B"),
                 std::string("22 0 branch1 from A to B, long"));
    std::replace(lines.begin(), lines.end(), std::string("branch1 1.0 1.0 5.0 1.0"),
                 std::string("branch1_from_A_to_B_and_more 1.0 1.0 5.0 1.0"));
    std::replace(lines.begin(), lines.end(), std::string("22 0 branch1 from A to B, long"),
                 std::string("22 0 branch1_from_A_to_B_and_more"));
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.stepname[1], "branch1_from_A_to_B_");
    EXPECT_EQ(model.kconst[1][2], 5.0);
}

// Two lines naming one step, or a label naming no step: analysed position,
// so lines written in file order are read as before (here running out).
TEST_F(ConstantLabelBinding, PositionalWhenLabelsDoNotBindOneToOne) {
    const std::vector<std::vector<double>> positional = {{1, 1, 10, 1}, {1, 1, 5, 1}, {2, 6}, {0.5, 4}};
    EXPECT_EQ(constantsWith({"supply 1.0 1.0 10.0 1.0", "supply 1.0 1.0 5.0 1.0", "branch2 2.0 6.0", "exit1 0.5 4.0"}),
              positional);
    EXPECT_EQ(load(withConstantLines(
                  {"supply 1.0 1.0 10.0 1.0", "branch2 2.0 6.0", "branch1 1.0 1.0 5.0 1.0", "exit 0.5 4.0"})),
              22);
    EXPECT_EQ(model.kconst[1][0], 2.0);  // branch1 took the branch2 line and the next line's first two values
    EXPECT_EQ(model.kconst[1][2], 1.0);
}

}  // namespace
