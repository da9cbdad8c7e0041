// The integrator's LU routines and vector kernels on 1-based row-pointer
// matrices. Expected values are worked by hand (exact in binary) or checked
// by substituting the solution back.
#include <gtest/gtest.h>

#include <vector>

#include "lsoda/linpack.h"

using namespace enzolt;

namespace {

// An n x n matrix with 1-based rows a[1..n], each a[i][1..n].
struct Matrix {
    explicit Matrix(int n, std::vector<std::vector<double>> rows) : store(n + 1), ptr(n + 1) {
        for (int i = 1; i <= n; ++i) {
            store[i].assign(1, 0.0);
            store[i].insert(store[i].end(), rows[i - 1].begin(), rows[i - 1].end());
            ptr[i] = store[i].data();
        }
    }
    double* const* a() const { return ptr.data(); }
    std::vector<std::vector<double>> store;
    std::vector<double*> ptr;
};

TEST(Linpack, OneByOne) {
    Matrix m(1, {{4.0}});
    int ipvt[2] = {0, 0};
    int info = -1;
    dgefa(m.a(), 1, ipvt, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipvt[1], 1);
    double b[2] = {0.0, 10.0};
    dgesl(m.a(), 1, ipvt, b, 0);
    EXPECT_EQ(b[1], 2.5);

    Matrix z(1, {{0.0}});
    dgefa(z.a(), 1, ipvt, &info);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(ipvt[1], 1);
}

// Equal magnitudes in the pivot search: the smaller column index wins, so
// no exchange happens and the multipliers are those of the first column.
TEST(Linpack, PivotTieTakesFirstColumn) {
    Matrix m(2, {{2.0, -2.0}, {1.0, 3.0}});
    int ipvt[3] = {};
    int info = -1;
    dgefa(m.a(), 2, ipvt, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipvt[1], 1);
    EXPECT_EQ(ipvt[2], 2);
    // Row 1 keeps the pivot and holds -a12/a11 = 1; row 2 is eliminated:
    // a22 = 3 + a21 * 1 = 4.
    EXPECT_EQ(m.store[1][1], 2.0);
    EXPECT_EQ(m.store[1][2], 1.0);
    EXPECT_EQ(m.store[2][2], 4.0);
    // Solve [2 -2; 1 3] x = (0, 8): x = (2, 2).
    double b[3] = {0.0, 0.0, 8.0};
    dgesl(m.a(), 2, ipvt, b, 0);
    EXPECT_DOUBLE_EQ(b[1], 2.0);
    EXPECT_DOUBLE_EQ(b[2], 2.0);
}

// The larger entry further along the row is taken as pivot and exchanged.
TEST(Linpack, PivotSearchAlongStoredRow) {
    Matrix m(2, {{1.0, 4.0}, {2.0, 1.0}});
    int ipvt[3] = {};
    int info = -1;
    dgefa(m.a(), 2, ipvt, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipvt[1], 2);
    EXPECT_EQ(m.store[1][1], 4.0);
    EXPECT_EQ(m.store[1][2], -0.25);
    EXPECT_EQ(m.store[2][2], 1.75);
    double b[3] = {0.0, 9.0, 4.0};  // x = (1, 2)
    dgesl(m.a(), 2, ipvt, b, 0);
    EXPECT_DOUBLE_EQ(b[1], 1.0);
    EXPECT_DOUBLE_EQ(b[2], 2.0);
}

// A stored row whose remaining part is zero: info records the step, and the
// later steps still run (the last pivot here is non-zero).
TEST(Linpack, ZeroPivotStepIsRecordedAndOthersRun) {
    Matrix m(3, {{1.0, 2.0, 4.0}, {2.0, 4.0, 8.0}, {1.0, 0.0, 1.0}});
    int ipvt[4] = {};
    int info = -1;
    dgefa(m.a(), 3, ipvt, &info);
    // Step 1 pivots on 4 (column 3) and leaves row 2 zero from column 2 on;
    // step 2 finds no pivot; the last pivot is 1 - 0.25 = 0.75.
    EXPECT_EQ(ipvt[1], 3);
    EXPECT_EQ(ipvt[2], 2);
    EXPECT_EQ(ipvt[3], 3);
    EXPECT_EQ(info, 2);
    EXPECT_EQ(m.store[2][2], 0.0);
    EXPECT_EQ(m.store[2][3], 0.0);
    EXPECT_EQ(m.store[3][2], -0.5);
    EXPECT_EQ(m.store[3][3], 0.75);

    // A zero first row: info 1, and step 2 still pivots (on 3, column 3).
    Matrix z(3, {{0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}, {4.0, 5.0, 7.0}});
    dgefa(z.a(), 3, ipvt, &info);
    EXPECT_EQ(ipvt[1], 1);
    EXPECT_EQ(ipvt[2], 3);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(z.store[2][2], 3.0);
}

// Three by three: the solution of a*x = b for a as stored by rows, and the
// transposed solve with any other job.
TEST(Linpack, ThreeByThreeSolve) {
    const std::vector<std::vector<double>> rows = {{2.0, 1.0, -1.0}, {-3.0, -1.0, 2.0}, {-2.0, 1.0, 2.0}};
    Matrix m(3, rows);
    int ipvt[4] = {};
    int info = -1;
    dgefa(m.a(), 3, ipvt, &info);
    ASSERT_EQ(info, 0);
    double b[4] = {0.0, 8.0, -11.0, -3.0};  // x = (2, 3, -1)
    dgesl(m.a(), 3, ipvt, b, 0);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);
    EXPECT_NEAR(b[3], -1.0, 1e-14);

    // Transposed: a^T x = c with x = (1, 2, 3).
    double c[4] = {0.0, 2.0 - 6.0 - 6.0, 1.0 - 2.0 + 3.0, -1.0 + 4.0 + 6.0};
    dgesl(m.a(), 3, ipvt, c, 1);
    EXPECT_NEAR(c[1], 1.0, 1e-14);
    EXPECT_NEAR(c[2], 2.0, 1e-14);
    EXPECT_NEAR(c[3], 3.0, 1e-14);
}

// Vector kernels: unrolled lengths, strides (a negative one walks from the
// far end) and the empty cases.
TEST(Linpack, VectorKernels) {
    std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<double> y = {0, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(ddot(7, x.data(), 1, y.data(), 1), 28.0);
    EXPECT_EQ(ddot(0, x.data(), 1, y.data(), 1), 0.0);
    EXPECT_EQ(ddot(3, x.data(), 2, x.data(), 2), 1.0 + 9.0 + 25.0);
    // x walked forwards against x walked backwards: 1*5 + 3*3 + 5*1.
    EXPECT_EQ(ddot(3, x.data(), 2, x.data(), -2), 19.0);

    daxpy(6, 2.0, x.data(), 1, y.data(), 1);
    EXPECT_EQ(y, (std::vector<double>{0, 3, 5, 7, 9, 11, 13, 1}));
    daxpy(6, 0.0, x.data(), 1, y.data(), 1);
    daxpy(-1, 1.0, x.data(), 1, y.data(), 1);
    EXPECT_EQ(y, (std::vector<double>{0, 3, 5, 7, 9, 11, 13, 1}));
    std::vector<double> z = {0, 0, 0, 0};
    daxpy(3, 1.0, x.data(), 1, z.data(), -1);
    EXPECT_EQ(z, (std::vector<double>{0, 3, 2, 1}));

    dscal(7, -1.0, x.data(), 1);
    EXPECT_EQ(x, (std::vector<double>{0, -1, -2, -3, -4, -5, -6, -7}));
    dscal(2, 0.5, x.data(), 3);
    EXPECT_EQ(x, (std::vector<double>{0, -0.5, -2, -3, -2, -5, -6, -7}));

    std::vector<double> v = {0, 1, -7, 3, 7, -2};
    EXPECT_EQ(idamax(5, v.data(), 1), 2);
    EXPECT_EQ(idamax(2, v.data(), 3), 2);  // |1| and |7|
    EXPECT_EQ(idamax(0, v.data(), 1), 0);
    EXPECT_EQ(idamax(1, v.data(), 1), 1);
    EXPECT_EQ(idamax(5, v.data(), -1), 1);
}

}  // namespace
