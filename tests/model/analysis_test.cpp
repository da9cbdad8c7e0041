// The stoichiometric analysis on hand networks: ranks, orders, the reduced
// matrix, the multipliers and the conservation relationships. The expected
// matrices follow from the elimination done by hand in exact arithmetic;
// where single precision rounds, the rounded value is given.
#include "modeltest.h"

#include "model/analysis.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

struct Network {
    std::vector<int> status;             // per metabolite (file order), nonzero internal
    std::vector<std::vector<int>> stoi;  // [metabolite][step]
};

class Analysis : public ModelTest {
  protected:
    void analyse(const Network& n) {
        model.nmetab = static_cast<int16_t>(n.status.size());
        model.nsteps = static_cast<int16_t>(n.stoi[0].size());
        for (std::size_t m = 0; m < n.status.size(); ++m) {
            model.metstatus[m] = static_cast<int16_t>(n.status[m]);
            for (std::size_t j = 0; j < n.stoi[m].size(); ++j) model.stoi[m][j] = static_cast<int16_t>(n.stoi[m][j]);
        }
        for (int j = 0; j < model.nsteps; ++j) model.kinetype[j] = static_cast<int16_t>(j + 1);
        analyseStoichiometry(model);
    }
    static std::vector<int> metorder() { return {model.metorder.begin(), model.metorder.begin() + model.nmetab}; }
    static std::vector<int> steporder(int n) { return {model.steporder.begin(), model.steporder.begin() + n}; }
    static std::vector<int> status() { return {model.metstatus.begin(), model.metstatus.begin() + model.nmetab}; }
    static std::vector<std::vector<float>> block(const Matrix45f& a, int r0, int rows, int cols) {
        std::vector<std::vector<float>> b;
        for (int r = r0; r < rows; ++r) b.emplace_back(a[r].begin(), a[r].begin() + cols);
        return b;
    }
    void expectCounts(int nint, int nindep, int nsteps) {
        EXPECT_EQ(model.nint, nint);
        EXPECT_EQ(model.next, model.nmetab - nint);
        EXPECT_EQ(model.nindep, nindep);
        EXPECT_EQ(model.ncons, nint - nindep);
        EXPECT_EQ(model.nsteps, nsteps);
    }
};

using F = std::vector<std::vector<float>>;

// X0 -> A -> B -> C -> X1: every internal metabolite independent.
TEST_F(Analysis, LinearChainHasNoConservation) {
    analyse({{1, 1, 1, 0, 0}, {{1, -1, 0, 0}, {0, 1, -1, 0}, {0, 0, 1, -1}, {-1, 0, 0, 0}, {0, 0, 0, 1}}});
    expectCounts(3, 3, 4);
    EXPECT_EQ(metorder(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(steporder(4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(status(), (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(block(model.stoi_red, 0, 3, 4), (F{{1, -1, 0, 0}, {0, 1, -1, 0}, {0, 0, 1, -1}}));
    EXPECT_EQ(block(model.redinv, 0, 3, 3), (F{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(block(model.lead_inv, 0, 3, 3), (F{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    for (int j = 0; j < 4; ++j) EXPECT_EQ(model.ktype[j], j + 1);
}

// A <=> B and nothing else: A + B is conserved.
TEST_F(Analysis, ConservedPair) {
    analyse({{1, 1}, {{-1}, {1}}});
    expectCounts(2, 1, 1);
    EXPECT_EQ(block(model.stoi_red, 0, 2, 1), (F{{-1}, {0}}));
    EXPECT_EQ(block(model.redinv, 0, 2, 2), (F{{1, 0}, {-1, 1}}));
    EXPECT_EQ(block(model.conserv, 1, 2, 2), (F{{1, 1}}));
    model.x0[0] = 0.75;
    model.x0[1] = 2.0;
    computeConservedTotals(model);
    EXPECT_EQ(model.contotal[1], 2.75);
}

// Step 0 turns A into B, step 1 B back into A (each with external partners):
// one relationship, coefficient 1 for both.
TEST_F(Analysis, CofactorPairInOppositeDirections) {
    analyse({{1, 1, 0, 0, 0, 0}, {{-1, 1}, {1, -1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}});
    expectCounts(2, 1, 2);
    EXPECT_EQ(block(model.stoi_red, 0, 2, 2), (F{{-1, 1}, {0, 0}}));
    EXPECT_EQ(block(model.conserv, 1, 2, 2), (F{{1, 1}}));
}

// The cofactor cycle of the gallery: Glc + ATP -> G6P + ADP, ADP -> ATP,
// G6P -> X. ATP + ADP is conserved, G6P does not enter the relationship.
TEST_F(Analysis, CofactorCycleWithThreeInternals) {
    analyse({{1, 1, 1, 0, 0}, {{1, 0, -1}, {-1, 1, 0}, {1, -1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    expectCounts(3, 2, 3);
    EXPECT_EQ(block(model.stoi_red, 0, 3, 3), (F{{1, 0, -1}, {0, 1, -1}, {0, 0, 0}}));
    EXPECT_EQ(block(model.redinv, 0, 3, 3), (F{{1, 0, 0}, {-1, 1, 0}, {1, -1, 1}}));
    EXPECT_EQ(block(model.lead_inv, 0, 2, 2), (F{{1, 0}, {1, 1}}));
    EXPECT_EQ(block(model.conserv, 2, 3, 3), (F{{0, 1, 1}}));
}

// An internal metabolite in no step becomes external: exchanged with the last internal one.
TEST_F(Analysis, InternalMetaboliteInNoStep) {
    analyse({{1, 1, 1, 0}, {{1, -1}, {0, 0}, {0, 1}, {-1, 0}}});
    expectCounts(2, 2, 2);
    EXPECT_EQ(metorder(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(status(), (std::vector<int>{1, 1, 0, 0}));
}

// Two unused internal metabolites, the second one the last internal: the
// row moved into place is examined too, so both leave (no bogus relationship).
TEST_F(Analysis, TwoUnusedInternalMetabolites) {
    analyse({{1, 1, 1, 1, 0}, {{1, -1, 0}, {0, 0, 0}, {0, 1, -1}, {0, 0, 0}, {-1, 0, 1}}});
    expectCounts(2, 2, 3);
    EXPECT_EQ(metorder(), (std::vector<int>{0, 2, 3, 1, 4}));
    EXPECT_EQ(status(), (std::vector<int>{1, 1, 0, 0, 0}));
}

// A step on external metabolites only leaves the model (moved to the end).
TEST_F(Analysis, StepOnExternalMetabolitesOnly) {
    analyse({{1, 0, 0}, {{0, 1, -1}, {-1, -1, 0}, {1, 0, 1}}});
    expectCounts(1, 1, 2);
    EXPECT_EQ(steporder(3), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(model.ktype[0], 3);
    EXPECT_EQ(model.ktype[1], 2);
    EXPECT_EQ(block(model.stoi_red, 0, 1, 2), (F{{-1, 1}}));
}

// Two such steps, the second one the last: both leave.
TEST_F(Analysis, TwoStepsOnExternalMetabolitesOnly) {
    analyse({{1, 0, 0}, {{1, 0, -1, 0}, {-1, 1, 0, -1}, {0, -1, 1, 1}}});
    expectCounts(1, 1, 2);
    EXPECT_EQ(steporder(4), (std::vector<int>{0, 2, 3, 1}));
}

// X -> A, A -> Y, A -> B, B -> Y: column 1 has no pivot below row 1, so
// step 2 (A -> B) is exchanged into position 1.
TEST_F(Analysis, PivotByColumnExchange) {
    analyse({{1, 1, 0, 0}, {{1, -1, -1, 0}, {0, 0, 1, -1}, {-1, 0, 0, 0}, {0, 1, 0, 1}}});
    expectCounts(2, 2, 4);
    EXPECT_EQ(steporder(4), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(block(model.stoi_red, 0, 2, 4), (F{{1, -1, -1, 0}, {0, 1, 0, -1}}));
    EXPECT_EQ((std::vector<int>{model.ktype[0], model.ktype[1], model.ktype[2], model.ktype[3]}),
              (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(model.stoi_an[1][1], 1);
    EXPECT_EQ(model.stoi_an[1][2], 0);
}

// 2A -> B and C <=> D: the pivot of column 1 is found in row 2 (C), so B and
// C exchange; B + 0.5 A and D + C are conserved.
TEST_F(Analysis, TwoRelationshipsWithNonUnitCoefficient) {
    analyse({{1, 1, 1, 1}, {{-2, 0}, {1, 0}, {0, -1}, {0, 1}}});
    expectCounts(4, 2, 2);
    EXPECT_EQ(metorder(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(block(model.stoi_red, 0, 4, 2), (F{{-2, 0}, {0, -1}, {0, 0}, {0, 0}}));
    EXPECT_EQ(block(model.redinv, 0, 4, 4), (F{{1, 0, 0, 0}, {0, 1, 0, 0}, {-0.5f, 0, 1, 0}, {0, -1, 0, 1}}));
    EXPECT_EQ(block(model.conserv, 2, 4, 4), (F{{0.5f, 0, 1, 0}, {0, 1, 0, 1}}));
    model.x0 = {};
    model.x0[0] = 4.0;  // A
    model.x0[1] = 1.0;  // C
    model.x0[2] = 3.0;  // B
    model.x0[3] = 0.5;  // D
    computeConservedTotals(model);
    EXPECT_EQ(model.contotal[2], 5.0);
    EXPECT_EQ(model.contotal[3], 1.5);
}

// X -> 3A + 5B, 3A + 5B -> Y: rank 1 and the relationship B - (5/3) A, with
// the multiplier rounded to single precision. The single-precision residual
// 5 - fl(5/3)*3 lies above NONZERO_TOL and must not count as a second rank.
TEST_F(Analysis, RankOfThreeAFiveB) {
    analyse({{1, 1, 0, 0}, {{3, -3}, {5, -5}, {-1, 0}, {0, 1}}});
    expectCounts(2, 1, 2);
    const float f = 5.0f / 3.0f;
    EXPECT_EQ(block(model.stoi_red, 0, 2, 2), (F{{3, -3}, {0, 0}}));
    EXPECT_EQ(block(model.redinv, 0, 2, 2), (F{{1, 0}, {f, 1}}));
    EXPECT_EQ(block(model.conserv, 1, 2, 2), (F{{-f, 1}}));
}

// X -> A + B twice and X -> C: after column 0 the row of B is zero and
// column 1 has no pivot, so the zero row is moved below C and the row search
// then finds C's entry by a column exchange. B - A is conserved.
TEST_F(Analysis, ZeroRowMovedDownThenRowPivot) {
    analyse({{1, 1, 1, 0}, {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}, {-1, -1, -1}}});
    expectCounts(3, 2, 3);
    EXPECT_EQ(metorder(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(steporder(3), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(block(model.stoi_red, 0, 3, 3), (F{{1, 0, 1}, {0, 1, 0}, {0, 0, 0}}));
    EXPECT_EQ(block(model.redinv, 0, 3, 3), (F{{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}));
    EXPECT_EQ(block(model.conserv, 2, 3, 3), (F{{-1, 0, 1}}));
}

}  // namespace
