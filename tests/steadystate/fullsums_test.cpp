// The decomposition, the inversion and the control-analysis products pass
// over zero terms; here they are held bit for bit against the full sums,
// written out plainly below, on matrices built to provoke every case: sparse
// and dense patterns, +0.0 and -0.0, infinities, NaN, overflow during the
// elimination, zero pivots, zero rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kinetics/binding.h"
#include "model/model.h"
#include "steadystate/linalg.h"
#include "steadystate/mca.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// ---- the full sums

// Crout's method with implicit scaled partial pivoting, every term summed.
int fullDecompose(Matrix45d& a, int n, PivotRecord& indx, double& d) {
    Vector45d vv{};
    d = 1.0;
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++)
            if (std::fabs(a[i][j]) > big) big = std::fabs(a[i][j]);
        if (big == 0.0) return 2;
        vv[i] = 1.0 / big;
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            double sum = a[i][j];
            for (int k = 0; k < i; k++) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; i++) {
            double sum = a[i][j];
            for (int k = 0; k < j; k++) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            if (vv[i] * std::fabs(sum) >= big) {
                big = vv[i] * std::fabs(sum);
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < n; k++) std::swap(a[imax][k], a[j][k]);
            d = -d;
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = 1e-20;
        if (j < n - 1)
            for (int i = j + 1; i < n; i++) a[i][j] *= 1.0 / a[j][j];
    }
    return 0;
}

// Inverse by one luBackSubstitute per unit vector (that routine sums every
// term after the first non-zero of the right-hand side).
int fullInvert(Matrix45d& a, Matrix45d& y, int n) {
    for (int i = 0; i < n; i++) {
        bool zero = true;
        for (int j = 0; j < n; j++) zero = zero && a[i][j] == 0.0;
        if (zero) return 2;
    }
    PivotRecord indx{};
    double d = 1.0;
    if (fullDecompose(a, n, indx, d) != 0) return 2;
    for (int j = 0; j < n; j++) {
        Vector45d col{};
        col[j] = 1.0;
        luBackSubstitute(a, n, indx, col.data());
        for (int i = 0; i < n; i++) y[i][j] = col[i];
    }
    return 0;
}

// c = a b over [0, rows) x [0, cols), k < inner; sign -1 subtracts from 0.0.
template <typename A, typename B>
void fullProduct(const A& a, const B& b, Matrix45d& c, int rows, int cols, int inner, int sign = 1) {
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            double sum = 0.0;
            for (int k = 0; k < inner; k++) {
                double t = static_cast<double>(a[i][k]) * static_cast<double>(b[k][j]);
                if (sign > 0)
                    sum += t;
                else
                    sum -= t;
            }
            c[i][j] = sum;
        }
}

// ---- comparison and generation

// Equal bits; any two NaN count as equal: which of two NaN operands an
// operation hands on depends on the operand order the compiler picks, in the
// full sums as much as in the routines. (In a run no NaN arises at all: the
// invalid operation that would make one stops the run.)
bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y)); }

::testing::AssertionResult sameBlock(const Matrix45d& got, const Matrix45d& want, int rows, int cols) {
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (!sameBits(got[i][j], want[i][j]))
                return ::testing::AssertionFailure()
                       << "entry " << i << "," << j << ": " << got[i][j] << " against " << want[i][j];
    return ::testing::AssertionSuccess();
}

// Kinds of test matrices.
enum Pattern { DENSE, SPARSE, BANDED, CHAIN };

struct Generator {
    std::mt19937_64 rng;
    explicit Generator(uint64_t seed) : rng(seed) {}

    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    int below(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }

    // A non-zero entry: mostly moderate, some huge or tiny, either sign.
    double value() {
        double v = std::uniform_real_distribution<double>(-2.0, 2.0)(rng);
        switch (below(20)) {
            case 0: return v * 1e300;
            case 1: return v * 1e-300;
            case 2: return std::round(v * 4.0);  // small integers, exact cancellations
            default: return v;
        }
    }

    // An n x n block with the pattern; special (0..1) is the share of
    // entries replaced by -0.0, infinities or NaN.
    Matrix45d matrix(int n, Pattern p, double special) {
        Matrix45d a{};
        for (auto& row : a) row.fill(-777.0);
        double density = p == SPARSE ? 0.1 + 0.3 * uniform() : 1.0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                bool inside = p == DENSE || p == SPARSE || (p == BANDED && std::abs(i - j) <= 2) ||
                              (p == CHAIN && std::abs(i - j) <= 1);
                a[i][j] = inside && uniform() < density ? value() : 0.0;
                if (uniform() < special) {
                    int k = below(4);
                    a[i][j] = k == 0 ? -0.0 : k == 1 ? INF : k == 2 ? -INF : NaN;
                }
            }
        if (p == CHAIN || p == BANDED) {  // a row exchange scheme as in a Jacobian with pivoting
            for (int i = 0; i < n; i++) a[i][i] = value() * (uniform() < 0.2 ? 1e-3 : 1.0);
        }
        if (n > 1 && uniform() < 0.1) a[below(n)] = a[below(n)];  // repeated row: singular
        if (uniform() < 0.05) a[below(n)].fill(0.0);              // zero row
        return a;
    }
};

void checkDecompositionAndInverse(const Matrix45d& m, int n) {
    Matrix45d a = m, ref = m;
    PivotRecord indx{}, refIndx{};
    double d = 0.0, refD = 0.0;
    int rc = luDecompose(a, n, indx, d);
    ASSERT_EQ(rc, fullDecompose(ref, n, refIndx, refD));
    ASSERT_TRUE(sameBlock(a, ref, MAXMET, MAXMET));
    ASSERT_EQ(d, refD);
    if (rc == 0) {
        for (int i = 0; i < n; i++) ASSERT_EQ(indx[i], refIndx[i]) << i;
    }

    Matrix45d b = m, refB = m, y{}, refY{};
    for (auto& row : y) row.fill(-777.0);
    refY = y;
    ASSERT_EQ(invertMatrix(b, y, n), fullInvert(refB, refY, n));
    ASSERT_TRUE(sameBlock(b, refB, MAXMET, MAXMET));
    ASSERT_TRUE(sameBlock(y, refY, MAXMET, MAXMET));
}

TEST(FullSums, DecompositionAndInverseOnEveryKindOfMatrix) {
    Generator g(20240611);
    const double specials[] = {0.0, 0.0, 0.002, 0.02};
    for (int trial = 0; trial < 3000; trial++) {
        int n = trial < 200 ? 1 + trial % 8 : 1 + g.below(MAXMET);
        Pattern p = static_cast<Pattern>(trial % 4);
        Matrix45d m = g.matrix(n, p, specials[trial / 4 % 4]);
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " n " << n << " pattern " << p);
        checkDecompositionAndInverse(m, n);
        if (HasFatalFailure()) return;
    }
}

TEST(FullSums, SparsePatternsUnderRowExchanges) {
    // Chains, bands and arrows with their rows shuffled, so that pivoting
    // moves non-zeros far down and the fill lands in other rows; values with
    // huge and tiny magnitudes for overflowing multipliers; no special values
    // (the elimination then follows the pattern).
    Generator g(99);
    for (int trial = 0; trial < 2000; trial++) {
        const int n = 2 + g.below(MAXMET - 1);
        Matrix45d m = g.matrix(n, trial % 2 ? CHAIN : BANDED, 0.0);
        if (trial % 3 == 0)  // an arrow: a dense last row and column
            for (int k = 0; k < n; k++) m[n - 1][k] = m[k][n - 1] = g.value();
        for (int i = n - 1; i > 0; i--) std::swap(m[i], m[g.below(i + 1)]);
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " n " << n);
        checkDecompositionAndInverse(m, n);
        if (HasFatalFailure()) return;
    }
}

TEST(FullSums, HandPickedMatrices) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
    };
    const std::vector<Case> cases = {
        {"-0.0 entries", {{2.0, -0.0, 0.0}, {-0.0, 3.0, -0.0}, {1.0, 0.0, -0.0}}},
        {"zero pivot", {{1.0, 2.0, 0.0}, {2.0, 4.0, 0.0}, {0.0, 0.0, 1.0}}},
        {"overflow in the elimination", {{1e-300, 1.0, 0.0}, {1.0, 1e300, 0.0}, {0.0, 1e300, 1.0}}},
        // 1e308 + 1e308 overflows into the second pivot row; the last row's
        // multiplier there is 0, and the full sum makes its last entry NaN.
        {"overflow in a pivot row above a zero multiplier", {{1.0, 0.0, 1e308}, {1.0, 1.0, -1e308}, {0.0, 0.0, 1.0}}},
        {"infinite entry beside a zero multiplier", {{1.0, INF, 0.0}, {0.0, 1.0, 2.0}, {3.0, 0.0, 1.0}}},
        {"NaN entry", {{1.0, 0.0, 0.0}, {0.0, NaN, 1.0}, {0.0, 1.0, 1.0}}},
        {"infinite inverse", {{1e-310, 0.0}, {0.0, 1.0}}},
        {"zero row", {{1.0, 2.0}, {0.0, 0.0}}},
        {"NaN row", {{NaN, 0.0}, {0.0, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix45d m{};
        for (size_t i = 0; i < c.rows.size(); i++)
            for (size_t j = 0; j < c.rows[i].size(); j++) m[i][j] = c.rows[i][j];
        checkDecompositionAndInverse(m, static_cast<int>(c.rows.size()));
    }
}

// ---- the control-analysis products

// Sets up the tables the products read: nint internal metabolites, of which
// nindep independent, nsteps steps; U with one to three small integers per
// row, L0 the identity over the independent rows plus link rows, elast sparse.
void setUpTables(Generator& g, int nint, int nindep, int nsteps, double special) {
    model = Model();
    model.nmetab = static_cast<int16_t>(nint + 2);
    model.nint = static_cast<int16_t>(nint);
    model.nindep = static_cast<int16_t>(nindep);
    model.nsteps = static_cast<int16_t>(nsteps);
    for (int a = 0; a < nindep; a++) {
        model.stoi_red[a][a % nsteps] = 1.0f;
        for (int e = 0, k = g.below(3); e < k; e++)
            model.stoi_red[a][g.below(nsteps)] = static_cast<float>(g.below(5) - 2);
    }
    for (int i = 0; i < nint; i++) {
        if (i < nindep) {
            model.redinv[i][i] = 1.0f;
        } else {
            for (int j = 0; j < nindep; j++) {
                if (g.uniform() < 0.3) model.redinv[i][j] = static_cast<float>(g.below(3) - 1);
                if (g.uniform() < special) model.redinv[i][j] = g.below(2) ? INFINITY : NAN;
            }
        }
    }
    for (int s = 0; s < nsteps; s++)
        for (int m = 0; m < model.nmetab; m++) {
            double v = m < nint && g.uniform() < 0.1 ? g.value() : 0.0;
            if (m < nint && g.uniform() < special) v = g.below(2) ? INF : NaN;
            model.elast[s][m] = v;
        }
    for (int a = 0; a < nindep; a++)  // keep Dxv mostly invertible
        if (g.uniform() < 0.95) model.elast[a % nsteps][a] = g.value();
}

TEST(FullSums, ControlCoefficients) {
    Generator g(7);
    const double specials[] = {0.0, 0.0, 0.001, 0.01};
    int invertible = 0;
    int nint = 0, nindep = 0, nsteps = 0;
    for (int trial = 0; trial < 600; trial++) {
        if (trial % 2 == 0) {  // odd trials: new tables of the same size
            nint = 1 + g.below(MAXMET - 2);
            nindep = 1 + g.below(nint);
            nsteps = 1 + g.below(MAXSTEP);
        }
        setUpTables(g, nint, nindep, nsteps, specials[trial % 4]);
        SCOPED_TRACE(::testing::Message()
                     << "trial " << trial << " nint " << nint << " nindep " << nindep << " nsteps " << nsteps);
        const Model before = model;

        // Full sums: W1 = U elast, Dxv = W1 L0, W2 = L0 Dxv^-1, ccc = 0 - W2 U,
        // fcc = elast ccc + 1 on the diagonal.
        Matrix45d w1{}, dxv{}, dxvinv{}, w2{}, ccc{}, fcc{};
        fullProduct(before.stoi_red, before.elast, w1, nindep, nint, nsteps);
        fullProduct(w1, before.redinv, dxv, nindep, nindep, nint);
        int refRc = fullInvert(dxv, dxvinv, nindep) == 2 ? 1 : 0;

        testing::internal::CaptureStdout();
        int rc = computeConcentrationControl(testEngine());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, refRc);
        if (rc != 0) continue;
        invertible++;
        fullProduct(before.redinv, dxvinv, w2, nint, nindep, nindep);
        fullProduct(w2, before.stoi_red, ccc, nint, nsteps, nindep, -1);
        ASSERT_TRUE(sameBlock(model.ccc, ccc, nint, nsteps));
        for (int m = nint; m < model.nmetab; m++)
            for (int j = 0; j < nsteps; j++) ASSERT_TRUE(sameBits(model.ccc[m][j], 0.0));

        computeFluxControl(testEngine());
        fullProduct(before.elast, model.ccc, fcc, nsteps, nsteps, nint);
        for (int i = 0; i < nsteps; i++) fcc[i][i] += 1.0;
        ASSERT_TRUE(sameBlock(model.fcc, fcc, nsteps, nsteps));
    }
    EXPECT_GT(invertible, 300);
}

// Elasticities: a column bound to zeroDerivative is 0.0 without a call, the
// others are their derivative's value.
double twiceTheConcentration(const KineticsContext&, double* x, int, int m) { return 2.0 * x[m]; }

TEST(FullSums, ElasticitiesOfZeroDerivativeColumns) {
    model = Model();
    model.nmetab = 4;
    model.nint = 3;
    model.nsteps = 2;
    model.xss = {1.5, -2.0, 4.0, 8.0};
    for (int s = 0; s < 2; s++)
        for (int m = 0; m < MAXMET; m++) dratefn[s][m] = &zeroDerivative;
    dratefn[0][1] = &twiceTheConcentration;
    dratefn[1][0] = &twiceTheConcentration;
    dratefn[1][3] = &twiceTheConcentration;  // external: no elasticity
    for (auto& row : model.elast) row.fill(-777.0);
    computeElasticities(testEngine());
    const double want[2][4] = {{0.0, -4.0, 0.0, 0.0}, {3.0, 0.0, 0.0, 0.0}};
    for (int s = 0; s < 2; s++)
        for (int m = 0; m < 4; m++) EXPECT_TRUE(sameBits(model.elast[s][m], want[s][m])) << s << "," << m;
    EXPECT_EQ(model.elast[2][0], -777.0);
}

}  // namespace
