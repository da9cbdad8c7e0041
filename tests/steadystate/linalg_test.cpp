// Dense LU inversion and the vector operations: exact small cases, the pivot
// rules, and inverses checked by multiplying back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "steadystate/linalg.h"

using namespace enzolt;

namespace {

// Fills the cells a test does not set, so that a write outside the block in use shows up; the
// value is exact in a double, so plain equality detects any change.
constexpr double SENTINEL = -777.0;

Matrix45d filled(double v) {
    Matrix45d a;
    for (auto& row : a) row.fill(v);
    return a;
}

// The leading block of a sentinel-filled matrix set from rows.
Matrix45d matrix(const std::vector<std::vector<double>>& rows) {
    Matrix45d a = filled(SENTINEL);
    for (size_t i = 0; i < rows.size(); i++)
        for (size_t j = 0; j < rows[i].size(); j++) a[i][j] = rows[i][j];
    return a;
}

// Entries outside the leading n x n block still hold the sentinel.
void expectOutsideUntouched(const Matrix45d& a, int n) {
    // The whole array is scanned, not just the border of the block. A failed ASSERT_EQ leaves only
    // this helper, and the calling test runs on.
    for (int i = 0; i < MAXMET; i++)
        for (int j = 0; j < MAXMET; j++) {
            if (i >= n || j >= n) { ASSERT_EQ(a[i][j], SENTINEL) << i << "," << j; }
        }
}

TEST(Linalg, OneByOne) {
    Matrix45d a = matrix({{4.0}}), y = filled(SENTINEL);
    EXPECT_EQ(invertMatrix(a, y, 1), 0);
    EXPECT_EQ(y[0][0], 0.25);
    // The inversion decomposes a in place, so both the input and the result are checked for stray
    // writes.
    expectOutsideUntouched(a, 1);
    expectOutsideUntouched(y, 1);
}

TEST(Linalg, ZeroRowIsReportedAndNothingChanges) {
    Matrix45d a = matrix({{1.0, 2.0}, {0.0, 0.0}}), y = filled(SENTINEL);
    // A successful inversion overwrites its input, so a copy is needed to show that the zero row
    // is found before anything is written.
    Matrix45d a0 = a;
    EXPECT_EQ(invertMatrix(a, y, 2), 2);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(y, filled(SENTINEL));

    PivotRecord indx{};
    double d = 0.0;
    EXPECT_EQ(luDecompose(a, 2, indx, d), 2);
}

TEST(Linalg, SingularMatrixWithoutZeroRowGetsTheTinyPivot) {
    Matrix45d a = matrix({{1.0, 2.0}, {2.0, 4.0}});
    Matrix45d lu = a;
    PivotRecord indx{};
    double d = 0.0;
    EXPECT_EQ(luDecompose(lu, 2, indx, d), 0);
    // Scaled candidates 1/2 and 2/4 tie: the later row is the pivot.
    EXPECT_EQ(indx[0], 1);
    // The last column has one candidate left, so it records its own index and the parity reflects
    // the first exchange alone.
    EXPECT_EQ(indx[1], 1);
    EXPECT_EQ(d, -1.0);
    // After the exchange the rows are (2, 4) and (1, 2). The multiplier is 1/2, and the last pivot
    // 2 - 0.5 * 4 = 0 is replaced by 1e-20.
    EXPECT_EQ(lu[0][0], 2.0);
    EXPECT_EQ(lu[0][1], 4.0);
    EXPECT_EQ(lu[1][0], 0.5);
    EXPECT_EQ(lu[1][1], 1e-20);

    Matrix45d y = filled(SENTINEL);
    EXPECT_EQ(invertMatrix(a, y, 2), 0);
    // Column 0 of the inverse: the exchange turns (1, 0) into (0, 1), the tiny pivot gives 1 /
    // 1e-20 = 1e20, and the first row gives (0 - 4 * 1e20) / 2 = -2e20.
    EXPECT_DOUBLE_EQ(y[0][0], -2e20);
    EXPECT_DOUBLE_EQ(y[0][1], 1e20);
    EXPECT_DOUBLE_EQ(y[1][0], 1e20);
    EXPECT_DOUBLE_EQ(y[1][1], -5e19);
    expectOutsideUntouched(y, 2);
}

TEST(Linalg, PivotChoiceByScaledMagnitude) {
    struct Case {
        std::vector<std::vector<double>> rows;
        int pivot0;
        double parity;
    };
    std::vector<Case> cases = {
        {{{2.0, 1.0}, {2.0, 1.5}}, 1, -1.0},   // equal scaled candidates: the later row
        {{{1.0, 0.0}, {3.0, 1.0}}, 1, -1.0},   // 1/1 and 3/3 tie: the later row
        {{{1.0, 0.0}, {1.0, 4.0}}, 0, 1.0},    // 1/1 against 1/4: the earlier row
        {{{1.0, 10.0}, {2.0, 1.0}}, 1, -1.0},  // 0.1 against 1: the later row
    };
    for (const Case& c : cases) {
        Matrix45d a = matrix(c.rows);
        PivotRecord indx{};
        double d = 0.0;
        EXPECT_EQ(luDecompose(a, 2, indx, d), 0);
        EXPECT_EQ(indx[0], c.pivot0);
        EXPECT_EQ(d, c.parity);

        // The decomposition has overwritten a, so the inversion starts from a fresh copy.
        Matrix45d a2 = matrix(c.rows), y = filled(SENTINEL);
        ASSERT_EQ(invertMatrix(a2, y, 2), 0);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++) {
                // Entry i,j of the original matrix times its inverse; c.rows is used because a2
                // now holds the factors.
                double s = c.rows[i][0] * y[0][j] + c.rows[i][1] * y[1][j];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-15);
            }
    }
}

TEST(Linalg, ThreeByThreeInverse) {
    // Inverse of the second-difference matrix: 1/4 [[3,2,1],[2,4,2],[1,2,3]].
    Matrix45d a = matrix({{2.0, -1.0, 0.0}, {-1.0, 2.0, -1.0}, {0.0, -1.0, 2.0}});
    Matrix45d y = filled(SENTINEL);
    ASSERT_EQ(invertMatrix(a, y, 3), 0);
    double ref[3][3] = {{0.75, 0.5, 0.25}, {0.5, 1.0, 0.5}, {0.25, 0.5, 0.75}};
    // The last pivot is 2 - 2/3 = 4/3, which a double cannot hold exactly, hence the tolerance.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(y[i][j], ref[i][j], 1e-15) << i << "," << j;
    expectOutsideUntouched(y, 3);
    expectOutsideUntouched(a, 3);
}

TEST(Linalg, InverseOfAPermutedMatrixMultipliesBackToTheIdentity) {
    // The zero in the top left corner forces an exchange at once: the scaled candidates are 0, 0,
    // 4/4 and 1/5, so the third row becomes the first pivot row.
    std::vector<std::vector<double>> rows = {
        {0.0, 0.0, 3.0, 1.0}, {0.0, 2.0, 0.5, 0.0}, {4.0, 1.0, 0.0, -2.0}, {1.0, -1.0, 2.0, 5.0}};
    Matrix45d a = matrix(rows), y = filled(SENTINEL);
    ASSERT_EQ(invertMatrix(a, y, 4), 0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double s = 0.0;
            for (int k = 0; k < 4; k++) s += rows[i][k] * y[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        }
}

TEST(Linalg, BackSubstitutionSolvesWithLeadingZerosInTheRightHandSide) {
    std::vector<std::vector<double>> rows = {{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}};
    Matrix45d a = matrix(rows);
    PivotRecord indx{};
    double d = 0.0;
    ASSERT_EQ(luDecompose(a, 3, indx, d), 0);
    // The forward substitution begins its sums only after the first non-zero entry, here the last
    // one. The solution replaces b.
    double b[3] = {0.0, 0.0, 18.0};
    luBackSubstitute(a, 3, indx, b);
    // Solution of the system for (0, 0, 18): (1, -4, 11).
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], -4.0, 1e-14);
    EXPECT_NEAR(b[2], 11.0, 1e-14);
}

TEST(Linalg, VectorOperations) {
    double a[3] = {1.0, 2.0, 3.0}, b[3] = {0.5, 0.25, 4.0}, c[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
    // Computes a + scale * b, for example 2 - 0.25 = 1.75; the fourth cell of c shows that the
    // length 3 is respected.
    vectorAddScaled(a, b, -1.0, c, 3);
    EXPECT_EQ(c[0], 0.5);
    EXPECT_EQ(c[1], 1.75);
    EXPECT_EQ(c[2], -1.0);
    EXPECT_EQ(c[3], SENTINEL);
    // The output is also the first operand, so each element must be read before it is overwritten:
    // 3 + 2 * 4 = 11.
    vectorAddScaled(a, b, 2.0, a, 3);  // in place
    EXPECT_EQ(a[0], 2.0);
    EXPECT_EQ(a[2], 11.0);

    Matrix45d m = matrix({{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
    double v[2] = {1.0, -1.0}, y[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
    // The row count comes before the column count; each row gives its first entry minus its
    // second, so -1 throughout.
    matrixTimesVector(m, v, y, 3, 2);
    EXPECT_EQ(y[0], -1.0);
    EXPECT_EQ(y[1], -1.0);
    EXPECT_EQ(y[2], -1.0);
    EXPECT_EQ(y[3], SENTINEL);
    matrixTimesVector(m, v, y, 2, 0);  // no columns: zeros for the rows
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(y[1], 0.0);
    // Left over from the previous product, since just two rows were asked for this time.
    EXPECT_EQ(y[2], -1.0);
    // The last call left 0.0 here, which would hide a wrongly written zero.
    y[0] = SENTINEL;
    matrixTimesVector(m, v, y, 0, 2);  // no rows: nothing
    EXPECT_EQ(y[0], SENTINEL);
}

}  // namespace
