// The AVX2 form of the integrator's loops against the baseline form, bit for
// bit: each loop on vectors of every length up to past four groups of four,
// filled with ordinary numbers and with zeros of both signs, infinities,
// NaNs and subnormals; then whole integrations of the test problems, whose
// counts, orders, methods, step sizes, times and states must be identical at
// every output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lsoda/linpack.h"
#include "lsoda/lsoda.h"
#include "lsoda/lsoda_rows.h"
#include "lsoda/lsoda_state.h"
#include "lsoda/vector_path.h"
#include "tests/lsoda/lsoda_problems.h"

using namespace enzolt;

namespace {

// Restores the form in use when a test ends.
class VectorPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!avx2Supported()) GTEST_SKIP() << "no AVX2 on this processor";
        saved_ = activeVectorPath();
    }
    void TearDown() override {
        if (avx2Supported()) forceVectorPath(saved_);
    }

  private:
    VectorPath saved_ = VectorPath::baseline;
};

// The bits of a number; every NaN as one pattern. Where both operands of a
// sum or product are NaN, which one's sign and payload the result keeps is
// the compiler's choice of operand order in the baseline loops as well; only
// that the result is a NaN is fixed.
uint64_t bits(double v) {
    if (std::isnan(v)) return 0x7ff8000000000000u;
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::vector<uint64_t> bits(const std::vector<double>& v) {
    std::vector<uint64_t> b;
    for (double x : v) b.push_back(bits(x));
    return b;
}

// Three 1-based vectors of n elements (plus a guard after the end that no
// loop may touch) and a result.
struct Vectors {
    std::vector<double> a, b, c, d;
    double result = 0.0;
};

// Random contents: mostly ordinary magnitudes of both signs, and with
// `special` the awkward values as well.
Vectors randomVectors(int n, bool special, std::mt19937_64& rng) {
    const double awkward[] = {0.0,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::denorm_min(),
                              -4.9e-310,
                              1e308,
                              -1e-300};
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    auto fill = [&](std::vector<double>& v) {
        v.assign(static_cast<size_t>(n) + 2, 12345.0);  // [0] unused, [n+1] guard
        for (int i = 1; i <= n; ++i) {
            v[i] = std::ldexp(mantissa(rng), exponent(rng));
            if (special && rng() % 4 == 0) v[i] = awkward[rng() % (sizeof awkward / sizeof awkward[0])];
        }
    };
    Vectors x;
    fill(x.a);
    fill(x.b);
    fill(x.c);
    fill(x.d);
    return x;
}

using Loop = std::function<void(Vectors&, int)>;

struct LoopCase {
    const char* name;
    Loop loop;
};

// Every loop with a wide form, as the integrator and its linear algebra call it.
const std::vector<LoopCase>& loops() {
    static const std::vector<LoopCase> all = {
        {"rowAdd", [](Vectors& x, int n) { rowAdd(x.a.data(), x.b.data(), n); }},
        {"rowSub", [](Vectors& x, int n) { rowSub(x.a.data(), x.b.data(), n); }},
        {"rowAddScaled", [](Vectors& x, int n) { rowAddScaled(x.a.data(), -0.37, x.b.data(), n); }},
        {"rowSumScaled", [](Vectors& x, int n) { rowSumScaled(x.d.data(), x.b.data(), 1.7e3, x.c.data(), n); }},
        {"rowScale", [](Vectors& x, int n) { rowScale(x.a.data(), 0.3, n); }},
        {"rowAxpby", [](Vectors& x, int n) { rowAxpby(x.d.data(), 3.0, x.b.data(), -0.6, n); }},
        {"rowScaledDifference",
         [](Vectors& x, int n) { rowScaledDifference(x.d.data(), x.b.data(), x.c.data(), -7.1e-5, n); }},
        {"rowWeights", [](Vectors& x, int n) { rowWeights(x.d.data(), 1e-6, x.b.data(), 1e-12, n); }},
        {"rowFunctionalCorrection",
         [](Vectors& x, int n) { rowFunctionalCorrection(x.a.data(), 0.01, x.b.data(), x.d.data(), x.c.data(), n); }},
        {"rowChordResidual",
         [](Vectors& x, int n) { rowChordResidual(x.d.data(), 0.02, x.a.data(), x.b.data(), x.c.data(), n); }},
        {"vmnorm", [](Vectors& x, int n) { x.result = vmnorm(n, x.a.data(), x.b.data()); }},
        {"daxpy", [](Vectors& x, int n) { daxpy(n, 2.5, x.b.data() + 1, 1, x.a.data() + 1, 1); }},
        {"dscal", [](Vectors& x, int n) { dscal(n, -1.3, x.a.data() + 1, 1); }},
        {"ddot", [](Vectors& x, int n) { x.result = ddot(n, x.a.data() + 1, 1, x.b.data() + 1, 1); }},
    };
    return all;
}

TEST_F(VectorPathTest, EveryLoopGivesTheBaselineBits) {
    std::mt19937_64 rng(11);
    for (const LoopCase& c : loops()) {
        for (int n = 0; n <= 21; ++n) {
            for (int round = 0; round < 40; ++round) {
                const Vectors start = randomVectors(n, round % 2 == 1, rng);
                Vectors base = start, wide = start;
                ASSERT_EQ(forceVectorPath(VectorPath::baseline), 0);
                c.loop(base, n);
                ASSERT_EQ(forceVectorPath(VectorPath::avx2), 0);
                c.loop(wide, n);
                SCOPED_TRACE(std::string(c.name) + " n " + std::to_string(n) + " round " + std::to_string(round));
                ASSERT_EQ(bits(base.a), bits(wide.a));
                ASSERT_EQ(bits(base.b), bits(wide.b));
                ASSERT_EQ(bits(base.c), bits(wide.c));
                ASSERT_EQ(bits(base.d), bits(wide.d));
                ASSERT_EQ(bits(base.result), bits(wide.result));
            }
        }
    }
}

TEST_F(VectorPathTest, FactorisationAndSolvesGiveTheBaselineBits) {
    // Dense random matrices of sizes around the wide form's threshold and the
    // model limit, with a zero pivot among them; both solve directions.
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : {1, 3, 7, 8, 9, 16, 31, 45}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::vector<double>> rows(static_cast<size_t>(n) + 1, std::vector<double>(n + 1, 0.0));
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j) rows[i][j] = round == 3 && j == 1 ? 0.0 : u(rng);
            std::vector<double> b(static_cast<size_t>(n) + 1);
            for (double& v : b) v = u(rng);
            std::vector<std::vector<uint64_t>> results;
            for (VectorPath path : {VectorPath::baseline, VectorPath::avx2}) {
                ASSERT_EQ(forceVectorPath(path), 0);
                auto m = rows;
                std::vector<double*> a(static_cast<size_t>(n) + 1);
                for (int i = 1; i <= n; ++i) a[i] = m[i].data();
                std::vector<int> ipvt(static_cast<size_t>(n) + 1);
                int info = 0;
                dgefa(a.data(), n, ipvt.data(), &info);
                auto x0 = b, x1 = b;
                dgesl(a.data(), n, ipvt.data(), x0.data(), 0);
                dgesl(a.data(), n, ipvt.data(), x1.data(), 1);
                std::vector<uint64_t> all = bits(x0);
                const auto solved = bits(x1);
                all.insert(all.end(), solved.begin(), solved.end());
                for (int i = 1; i <= n; ++i) {
                    const auto r = bits(m[i]);
                    all.insert(all.end(), r.begin(), r.end());
                }
                all.insert(all.end(), ipvt.begin(), ipvt.end());
                all.push_back(static_cast<uint64_t>(info));
                results.push_back(all);
            }
            ASSERT_EQ(results[0], results[1]) << "n " << n << " round " << round;
        }
    }
}

// One integration as the time-course driver runs it: every output's counts,
// order, method, and the bits of hu, tcur and y.
std::vector<uint64_t> integrate(ProblemRhs f, std::vector<double> y, double rtol, double atol,
                                const std::vector<double>& touts, int mxords) {
    const int neq = static_cast<int>(y.size()) - 1;
    std::vector<double> rt(y.size(), rtol), at(y.size(), atol);
    LsodaOptions o;
    o.rtol = rt.data();
    o.atol = at.data();
    o.mxords = mxords;
    setIntegratorTrace(testIntegrator(), 0);
    double t = 0.0;
    int istate = 1;
    std::vector<uint64_t> seen;
    for (double tout : touts) {
        lsoda(testIntegrator(), f, neq, y.data(), &t, tout, &istate, o);
        if (tout == 0.0) continue;  // the first call only starts the problem
        for (int v : {istate, integ.nst, integ.nfe, integ.nje, integ.nqu, integ.mused})
            seen.push_back(static_cast<uint64_t>(v));
        seen.push_back(bits(integ.hu));
        seen.push_back(bits(integ.tcur));
        seen.push_back(bits(t));
        for (int i = 1; i <= neq; ++i) seen.push_back(bits(y[i]));
        if (istate < 0) break;
    }
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
    return seen;
}

struct Problem {
    const char* name;
    ProblemRhs f;
    std::vector<double> y0;  // 1-based
    double rtol, atol;
    std::vector<double> touts;
    int mxords;
};

std::vector<double> evenly(double step, int count) {
    std::vector<double> t;
    for (int k = 0; k <= count; ++k) t.push_back(k * step);
    return t;
}

TEST_F(VectorPathTest, IntegrationsAreBitForBitTheSame) {
    std::vector<double> robertsonTimes = {0.0};
    for (double t = 0.4; t < 5e10; t *= 10.0) robertsonTimes.push_back(t);
    const std::vector<Problem> problems = {
        {"mm_chain", mmChainRhs, std::vector<double>(MMCHAIN_NEQ + 1, 0.0), 1e-6, 1e-12, evenly(1.0, 100), 5},
        {"mm_chain_bdf2", mmChainRhs, std::vector<double>(MMCHAIN_NEQ + 1, 0.0), 1e-8, 1e-12, evenly(0.5, 100), 2},
        {"robertson", robertsonRhs, {0.0, 1.0, 0.0, 0.0}, 1e-4, 1e-6, robertsonTimes, 5},
        {"van_der_pol", vanDerPolRhs, {0.0, 2.0, 0.0}, 1e-6, 1e-8, evenly(0.5, 120), 5},
        {"rigid_body", rigidBodyRhs, {0.0, 0.0, 1.0, 1.0}, 1e-8, 1e-10, evenly(1.0, 60), 5},
    };
    for (const Problem& p : problems) {
        ASSERT_EQ(forceVectorPath(VectorPath::baseline), 0);
        const auto base = integrate(p.f, p.y0, p.rtol, p.atol, p.touts, p.mxords);
        ASSERT_EQ(forceVectorPath(VectorPath::avx2), 0);
        const auto wide = integrate(p.f, p.y0, p.rtol, p.atol, p.touts, p.mxords);
        ASSERT_GT(base.size(), p.touts.size()) << p.name;
        EXPECT_EQ(base, wide) << p.name;
    }
}

TEST(VectorPath, AForcedPathIsTheOneInUse) {
    const VectorPath saved = activeVectorPath();
    EXPECT_EQ(forceVectorPath(VectorPath::baseline), 0);
    EXPECT_EQ(activeVectorPath(), VectorPath::baseline);
    EXPECT_FALSE(avx2Path(1000));
    if (avx2Supported()) {
        EXPECT_EQ(forceVectorPath(VectorPath::avx2), 0);
        EXPECT_EQ(activeVectorPath(), VectorPath::avx2);
        EXPECT_TRUE(avx2Path(AVX2_MIN_LENGTH));
        EXPECT_FALSE(avx2Path(AVX2_MIN_LENGTH - 1));
    } else {
        EXPECT_EQ(forceVectorPath(VectorPath::avx2), -1);
        EXPECT_EQ(activeVectorPath(), VectorPath::baseline);
    }
    forceVectorPath(saved);
}

}  // namespace
