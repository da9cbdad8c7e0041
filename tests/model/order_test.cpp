// After the analysis every table is by position: names, concentrations,
// stoichiometry, interaction-loop rows (renumbered), modifier rows and
// columns, kinetic types and constants follow their metabolite or step.
#include "modeltest.h"

#include "kinetics/binding.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

using AnalysedOrder = ModelTest;

std::vector<int> participants(int s, int n) { return {model.stepmet[s], model.stepmet[s] + n}; }
std::vector<int> row(const std::array<int16_t, MAXMET>& r, int n) { return {r.begin(), r.begin() + n}; }

// X -> A, A -> Y, A -> B, B -> Y: the analysis exchanges steps 1 and 2.
const char* const BRANCHED =
    "version 2.05\n"
    "Branched with a step exchange\n"
    "4 4\n"
    "1 -1 -1 0\n"
    "0 0 1 -1\n"
    "-1 0 0 0\n"
    "0 1 0 1\n"
    "1 0 feed\n"
    "21 0 A to Y\n"
    "4 0 A to B\n"
    "3 0 B to Y\n"
    "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-2 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0\n"
    "0 0 0 0\n"
    "0 0 0 0\n"
    "0 0 0 0\n"
    "1 A\n"
    "1 B\n"
    "0 X\n"
    "0 Y\n"
    "feed 1.5\n"
    "AtoB 0.7 0.2\n"
    "AtoY 0.3 2.0\n"
    "BtoY 0.9\n"
    "0.1\n"
    "0.2\n"
    "5\n"
    "0\n"
    "mM s\n"
    "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n"
    "1 0 0 0 0 0 0\n"
    "0 0 12 0 0 0 1 0 0\n"
    "branched.dat\n"
    "9 J(A to B)\n"
    "0 0 0 0 0\n";

TEST_F(AnalysedOrder, StepsFollowTheirPosition) {
    ASSERT_EQ(load(BRANCHED), 0);
    EXPECT_EQ(std::vector<int>(model.steporder.begin(), model.steporder.begin() + 4), (std::vector<int>{0, 2, 1, 3}));
    const std::vector<std::string> names{"feed", "A to B", "A to Y", "B to Y"};
    const std::vector<int> types{1, 4, 21, 3};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(model.stepname[j], names[j]);
        EXPECT_EQ(model.ktype[j], types[j]);
        EXPECT_EQ(model.kinetype[j], types[j]);
    }
    // Constants are given in analysed order and land there.
    EXPECT_EQ(model.kconst[1][0], 0.7);
    EXPECT_EQ(model.kconst[1][1], 0.2);
    EXPECT_EQ(model.kconst[2][0], 0.3);
    EXPECT_EQ(model.kconst[2][1], 2.0);
    EXPECT_EQ(model.kconst[3][0], 0.9);
    // Stoichiometry columns and loop rows by step position.
    EXPECT_EQ(row(model.stoi[0], 4), (std::vector<int>{1, -1, -1, 0}));
    EXPECT_EQ(row(model.stoi[1], 4), (std::vector<int>{0, 1, 0, -1}));
    EXPECT_EQ(row(model.stoi[3], 4), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(model.loopmat[1][0], -1);
    EXPECT_EQ(model.loopmat[1][1], 2);
    EXPECT_EQ(model.loopmat[2][1], 4);
    // The data column names the flux at position 1, the step A to B.
    EXPECT_EQ(model.datcol[0], &model.flux[1]);
    bindKinetics(testEngine());
    EXPECT_EQ(participants(1, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(participants(2, 2), (std::vector<int>{0, 3}));
    EXPECT_EQ(participants(3, 2), (std::vector<int>{1, 3}));
}

// Metabolites in file order X (external), U (internal, in no step), A, I
// (external, the inhibitor of A -> B), B. Positions after the analysis:
// A, B (independent), U, X, I (external).
const char* const PERMUTED =
    "version 2.05\n"
    "Metabolites out of order\n"
    "3 5\n"
    "-1 0 1\n"
    "0 0 0\n"
    "1 -1 0\n"
    "0 0 0\n"
    "0 1 -1\n"
    "1 0 supply\n"
    "23 0 inhibited\n"
    "3 0 drain\n"
    "3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-3 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0\n"
    "0 0 0 1 0\n"
    "0 0 0 0 0\n"
    "0 X\n"
    "1 U\n"
    "1 A\n"
    "0 I\n"
    "1 B\n"
    "supply 1.0\n"
    "inhibited 1 1 2 0.5 0.1\n"
    "drain 0.25\n"
    "5\n"
    "7\n"
    "1\n"
    "0.5\n"
    "2\n"
    "mM s\n"
    "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n"
    "1 0 0 0 0 0 0\n"
    "0 0 12 0 0 0 0 0 0\n"
    "permuted.dat\n"
    "1 0 0 1 0\n"
    "4 0.1 1 4 0\n";

TEST_F(AnalysedOrder, MetabolitesFollowTheirPosition) {
    ASSERT_EQ(load(PERMUTED), 0);
    EXPECT_EQ(model.nint, 2);
    EXPECT_EQ(model.nindep, 2);
    EXPECT_EQ(std::vector<int>(model.metorder.begin(), model.metorder.begin() + 5), (std::vector<int>{2, 4, 1, 0, 3}));
    const std::vector<std::string> names{"A", "B", "U", "X", "I"};
    const std::vector<double> x0{1, 2, 7, 5, 0.5};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(model.metname[p], names[p]);
        EXPECT_EQ(model.x0[p], x0[p]);
        EXPECT_EQ(model.x[p], x0[p]);
        EXPECT_EQ(model.metstatus[p], p < 2 ? 1 : 0);
    }
    EXPECT_EQ(row(model.stoi[0], 3), (std::vector<int>{1, -1, 0}));
    EXPECT_EQ(row(model.stoi[1], 3), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(row(model.stoi[3], 3), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(row(model.stoi_an[3], 3), (std::vector<int>{-1, 0, 1}));
    // Loop slots renumbered to positions, the modifier column moved with I.
    EXPECT_EQ(model.loopmat[0][0], 1);
    EXPECT_EQ(model.loopmat[1][0], -1);
    EXPECT_EQ(model.loopmat[1][1], 2);
    EXPECT_EQ(model.loopmat[2][0], -2);
    EXPECT_EQ(model.loopmat[2][1], 4);
    EXPECT_EQ((std::vector<int>(model.modif[1].begin(), model.modif[1].begin() + 5)),
              (std::vector<int>{0, 0, 0, 0, 1}));
    // Parameter 4 is x0 at position 4: the inhibitor I.
    EXPECT_EQ(model.param[4].value, &model.x0[4]);
    EXPECT_EQ(model.param[4].max, 1.0);
    bindKinetics(testEngine());
    EXPECT_EQ(participants(0, 1), (std::vector<int>{0}));
    EXPECT_EQ(participants(1, 3), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(participants(2, 2), (std::vector<int>{1, 3}));
}

// A smaller model loaded after it overwrites only what it uses.
TEST_F(AnalysedOrder, SmallerModelLeavesTheRest) {
    ASSERT_EQ(load(PERMUTED), 0);
    ASSERT_EQ(load(WORKED_EXAMPLE), 0);
    EXPECT_EQ(model.metname[0], "A");
    EXPECT_EQ(model.metname[1], "Z");
    EXPECT_EQ(model.metname[4], "I");
    EXPECT_EQ(model.x0[4], 0.5);
    EXPECT_EQ(model.stepname[2], "drain");
    EXPECT_EQ(model.modif[1][4], 1);
}

}  // namespace
