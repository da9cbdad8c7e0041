// Built-in rate laws against their formulas, and analytic derivatives against
// a high-accuracy difference quotient of the rate law itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kinetics_support.h"
#include "support/testengine.h"

namespace {

using Formula = std::function<double(const double* c, const double* k)>;

// Checks the rate laws from a table: each row ties a kinetic type code to constants and an
// independent reference formula. lawCases() builds the rows, setUpCase() installs one as step 0 of
// the shared model, and place() spreads a concentration point over x. The first two tests then
// compare rates and derivatives at those points, while the later ones set up single steps with
// hand-picked numbers. Rates are called through ratefn[0], so a step has to be set up and x filled
// before any evaluation.
struct LawCase {
    const char* label;
    int code;
    std::vector<double> k;
    Formula formula;
    bool zerosAllowed = true;  // false: the law is only real for positive concentrations
};

// Reference formulas, written the way a textbook states them (not in the
// operation order of the code under test). c holds the participants in list
// order; k the constants in registry order.
double product(const double* c, int from, int n) {
    // Starting from 1 makes an empty range give 1, the neutral factor, so a side without
    // participants would leave its constant unchanged.
    double p = 1.0;
    for (int i = from; i < from + n; ++i) p *= c[i];
    return p;
}

// The lambda copies n, so the formula stays valid after this call returns. Products are in the
// participant list but do not enter: for code 7, with one substrate and two products, the rate is
// k[0]·c[0].
Formula irreversible(int n) {
    return [n](const double* c, const double* k) { return k[0] * product(c, 0, n); };
}

Formula reversibleMA(int n, int q) {
    // Products follow the substrates in c, so the reverse term starts at index n. For (n, q) = (2,
    // 1) this is k[0]·c[0]·c[1] − k[1]·c[2].
    return [n, q](const double* c, const double* k) { return k[0] * product(c, 0, n) - k[1] * product(c, n, q); };
}

// Forward minus reverse term of the reversible enzyme laws: Vf·S/Kms − Vr·P/Kmp.
double drive(const double* c, const double* k) { return k[2] * c[0] / k[0] - k[3] * c[1] / k[1]; }
// Leaves out the leading 1 of the denominator, because the mixed laws scale only this part by a
// modifier factor and the 1 by another.
double saturation(const double* c, const double* k) { return c[0] / k[0] + c[1] / k[1]; }

const std::vector<double> kMA = {1.7};
const std::vector<double> kMARev = {1.7, 0.6};
// The order has to stay Kms, Kmp, Vf, Vr, since drive() and saturation() index by position. The
// values all differ, so exchanging two constants changes the result; kMod and kMod2 append the
// modifier constants at indices 4 and 5.
const std::vector<double> kRev = {0.7, 1.3, 2.1, 0.9};
const std::vector<double> kMod = {0.7, 1.3, 2.1, 0.9, 0.45};
const std::vector<double> kMod2 = {0.7, 1.3, 2.1, 0.9, 0.45, 1.7};

// Covers codes 1 to 32 and 34. Code 30 appears twice, because an integer and a fractional exponent
// behave differently at zero.
std::vector<LawCase> lawCases() {
    std::vector<LawCase> cases = {
        {"constant rate, product", 1, {1.7}, [](const double*, const double* k) { return k[0]; }},
        {"constant rate, substrate", 2, {1.7}, [](const double*, const double* k) { return k[0]; }},
    };
    // Mass action, in code order: (n, q) = (1,1) (2,1) (1,2) (3,1) (1,3) (2,2) (3,2) (2,3) (3,3).
    const int shape[9][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}, {3, 2}, {2, 3}, {3, 3}};
    // Each shape yields an odd irreversible code and the even reversible code after it: i = 6 is
    // (3, 2) and gives 15 and 16. Reordering the shapes would attach formulas to the wrong codes.
    for (int i = 0; i < 9; ++i) {
        const int n = shape[i][0], q = shape[i][1];
        cases.push_back({"mass action", 3 + 2 * i, kMA, irreversible(n)});
        cases.push_back({"reversible mass action", 4 + 2 * i, kMARev, reversibleMA(n, q)});
    }
    const std::vector<LawCase> enzyme = {
        {"Michaelis-Menten",
         21,
         {0.8, 2.3},
         [](const double* c, const double* k) { return k[1] * c[0] / (k[0] + c[0]); }},
        {"reversible Michaelis-Menten", 22, kRev,
         [](const double* c, const double* k) { return drive(c, k) / (1.0 + saturation(c, k)); }},
        {"specific inhibition", 23, kMod,
         [](const double* c, const double* k) { return drive(c, k) / (1.0 + saturation(c, k) + c[2] / k[4]); }},
        {"catalytic inhibition", 24, kMod,
         [](const double* c, const double* k) {
             // The modifier factor multiplies the whole denominator, the 1 included, whereas
             // specific inhibition adds its modifier term once. At c[2] = 0 both reduce to the
             // reversible Michaelis-Menten law.
             return drive(c, k) / ((1.0 + saturation(c, k)) * (1.0 + c[2] / k[4]));
         }},
        {"mixed inhibition", 25, kMod2,
         [](const double* c, const double* k) {
             return drive(c, k) / (1.0 + c[2] / k[4] + saturation(c, k) * (1.0 + c[2] / k[5]));
         }},
        {"specific activation", 26, kMod,
         [](const double* c, const double* k) {
             // k[4] / c[2] grows without bound as the activator vanishes, which drives the rate to
             // 0. The limit is written out so that the reference never divides by zero at the
             // points with c[2] = 0.
             return c[2] == 0.0 ? 0.0 : drive(c, k) / (1.0 + k[4] / c[2] + saturation(c, k));
         }},
        {"catalytic activation", 27, kMod,
         [](const double* c, const double* k) {
             return c[2] == 0.0 ? 0.0 : drive(c, k) / ((1.0 + saturation(c, k)) * (1.0 + k[4] / c[2]));
         }},
        {"mixed activation", 28, kMod2,
         [](const double* c, const double* k) {
             return c[2] == 0.0 ? 0.0 : drive(c, k) / (1.0 + k[4] / c[2] + saturation(c, k) * (1.0 + k[5] / c[2]));
         }},
        {"Botts-Morales", 29, kMod2,
         [](const double* c, const double* k) {
             // The same expression as for code 25. MixedInhibitionAndBottsMoralesAreOneLaw checks
             // that the two codes also share their functions.
             return drive(c, k) / (1.0 + c[2] / k[4] + saturation(c, k) * (1.0 + c[2] / k[5]));
         }},
        {"Hill, nh = 2",
         30,
         {0.8, 2.3, 2.0},
         [](const double* c, const double* k) {
             return k[1] * std::pow(c[0], k[2]) / (std::pow(k[0], k[2]) + std::pow(c[0], k[2]));
         }},
        {"Hill, nh = 0.7",
         30,
         {0.8, 2.3, 0.7},
         [](const double* c, const double* k) {
             // With exponent 0.7 the slope behaves like c[0] to the power −0.3 near zero and has
             // no finite value there, and a central difference would need the power of a negative
             // number. The false below therefore skips points with a zero among the two
             // participants, which leaves the third and the fifth point.
             return k[1] * std::pow(c[0], k[2]) / (std::pow(k[0], k[2]) + std::pow(c[0], k[2]));
         },
         false},
        {"ordered Uni Bi A=P+Q",
         31,
         {0.6, 1.1, 0.8, 0.5, 2.0, 0.7},
         [](const double* c, const double* k) {
             const double A = c[0], P = c[1], Q = c[2];
             const double Ka = k[0], Kp = k[1], Kq = k[2], Kpq = k[3], Vf = k[4], Vr = k[5];
             // With these constants the factor is 1 + 2.0·(1 − 0.88/0.5)/0.7, about −1.17, so the
             // A·P term is subtracted from the denominator. A sign error in this factor would
             // therefore show in the rate.
             const double haldane = 1.0 + Vf * (1.0 - Kp * Kq / Kpq) / Vr;
             return (Vf * A / Ka - Vr * P * Q / Kpq) /
                    (1.0 + A / Ka + A * P / (Ka * Kp) * haldane + P * Q / Kpq + P / Kp + Q / Kq);
         }},
        // The denominator as a polynomial in P: an independent grouping of the law.
        {"ordered Uni Bi A=2P",
         32,
         {0.6, 1.1, 2.0, 0.7, 3.0, 4.0},
         [](const double* c, const double* k) {
             const double A = c[0], P = c[1], Ka = k[0], Kp = k[1], Vf = k[2], Vr = k[3];
             // Only the first four constants are read; UniBiDimerIgnoresItsLastTwoConstants checks
             // the same of the code under test. Here W is 0.7 + 2·2.0 = 4.7.
             const double W = Vr + 2.0 * Vf;
             const double num = 4.0 * Vf * Vf * (W * A * Kp * Kp - 2.0 * P * P * Vr * Ka);
             // The part without P keeps the denominator above zero when both concentrations are 0:
             // 4·4.7·2.0·1.21·0.6 is about 27.3, so the all-zero point gives a rate of 0 and not
             // 0/0.
             const double den = 4.0 * W * Vf * Kp * Kp * (A + Ka) +
                                P * (Kp * Kp * W * A * Vr + 8.0 * Kp * (Vr + Vf) * Vf * Ka) +
                                8.0 * P * P * Vf * Vf * Ka;
             return num / den;
         }},
        {"allosteric inhibition",
         34,
         {0.7, 1.3, 2.1, 0.9, 0.45, 2.0},
         [](const double* c, const double* k) {
             // The modifier is raised to k[5] before the division by k[4], so k[4] is not raised
             // with it. This row takes part in the rate comparison only: its derivatives are
             // numeric, and the derivative test passes over those.
             return drive(c, k) / (1.0 + saturation(c, k) + std::pow(c[2], k[5]) / k[4]);
         }},
    };
    cases.insert(cases.end(), enzyme.begin(), enzyme.end());
    return cases;
}

// Concentration points, each giving up to six participants in list order: all
// zero, zeros in the later positions (a zero modifier, A = 0 for 26..28), and
// general points.
const std::vector<std::array<double, 6>> kPoints = {
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {1.5, 0.0, 0.3, 0.8, 0.0, 1.2},  {0.4, 1.1, 0.0, 0.0, 2.2, 0.6},
    {0.0, 2.0, 0.7, 1.3, 0.9, 0.0}, {2.5, 0.3, 1.9, 0.45, 1.6, 3.1},
};

// Metabolite positions of participants 0..5, deliberately out of order.
const std::array<int, 6> kPositions = {7, 3, 12, 0, 5, 9};

int roomOf(int code) {
    // Reads the model's type table, which must be filled before this is called. Code 16, for
    // example, has 3 substrates, 2 products and no modifier, hence 5 participants.
    const KineticType& t = model.ktype_table[code];
    return t.nsubstrates + t.nproducts + t.nmodifiers;
}

bool hasZero(const std::array<double, 6>& c, int n) {
    // Looks at the first n entries only, since later entries of a point are not participants of
    // the law and must not exclude it.
    for (int i = 0; i < n; ++i)
        if (c[i] == 0.0) return true;
    return false;
}

class RateLaws : public ::testing::Test {
  protected:
    void SetUp() override { resetKineticsModel(); }

    // Puts the participants of a point into x at kPositions.
    void place(const std::array<double, 6>& c, int n) {
        x.fill(-99.0);  // nothing but the participants may be read
        // Uses the same position list as setUpCase(), so c[0] lands in x[7], where the step
        // expects its first participant. Changing the mapping in one place only would make the law
        // read −99.
        for (int i = 0; i < n; ++i) x[kPositions[i]] = c[i];
    }

    void setUpCase(const LawCase& lc) {
        const int n = roomOf(lc.code);
        // Passes exactly as many positions as the type has participants, so entry i of a
        // concentration point and slot i of the step mean the same metabolite.
        setSingleStep(lc.code, std::vector<int>(kPositions.begin(), kPositions.begin() + n), lc.k);
    }

    // The rate of step 0 as a function of x[m] alone.
    std::function<double(double)> rateAlong(int m) {
        // The closure reads x at each call, so the other participants keep whatever place() or the
        // test last stored. It holds a pointer to the fixture and must not outlive it.
        return [this, m](double value) {
            const double saved = x[m];
            x[m] = value;
            const double v = ratefn[0](testEngine(), x.data(), 0);
            // Puts the entry back so that later evaluations, the analytic derivative among them,
            // see the original point.
            x[m] = saved;
            return v;
        };
    }

    // Starts at zero for every test, as GoogleTest builds a new fixture each time. Tests that set
    // only some entries rely on this, such as those that leave the product at 0.
    std::array<double, MAXMET> x{};
};

TEST_F(RateLaws, EveryCodeMatchesItsFormula) {
    for (const LawCase& lc : lawCases()) {
        setUpCase(lc);
        const int n = roomOf(lc.code);
        // An assertion and not an expectation, because the loop below calls through this pointer.
        ASSERT_NE(ratefn[0], nullptr) << lc.code;
        for (const auto& c : kPoints) {
            if (!lc.zerosAllowed && hasZero(c, n)) continue;
            place(c, n);
            const double v = ratefn[0](testEngine(), x.data(), 0);
            // The relative part scales with the rate; the absolute part takes over where the
            // reference is exactly 0, as for most laws at the all-zero point.
            const double ref = lc.formula(c.data(), lc.k.data());
            // Only the rounding of a different operation order separates the two.
            EXPECT_NEAR(v, ref, 1e-13 * std::fabs(ref) + 1e-15)
                << lc.label << " (code " << lc.code << ") at " << c[0] << ", " << c[1] << ", " << c[2];
        }
    }
}

// Every analytic position derivative against a Richardson-extrapolated central
// difference of the same rate law in that participant. Tolerance: 1e-8 of
// max(1, |derivative|). Constants and concentrations are of order 1, so the
// reference is accurate to about 1e-11 (rounding of f/h at h down to
// 1e-2/16, truncation of order h^10); a wrong closed form is off by far more.
// Positions without a derivative must not enter the rate: their difference
// quotient is zero within the same tolerance.
TEST_F(RateLaws, AnalyticDerivativesMatchDifferenceQuotients) {
    for (const LawCase& lc : lawCases()) {
        setUpCase(lc);
        const int n = roomOf(lc.code);
        for (const auto& c : kPoints) {
            if (!lc.zerosAllowed && hasZero(c, n)) continue;
            for (int p = 0; p < n; ++p) {
                const DerivativeFunction d = builtinDerivative(lc.code, p);
                // A numeric derivative is itself a difference quotient with a coarse step and
                // would not meet the tolerance used here. Code 34 has its own test with a wider
                // one.
                if (d == &numericDerivative) continue;
                place(c, n);
                const int m = kPositions[p];
                // The starting step is 1 % of the concentration but at least 0.0025: 3.1 gives
                // 0.031 and 0 gives 0.0025. The floor keeps the step from becoming zero, and
                // around c = 0 the law is also evaluated at slightly negative concentrations.
                const double ref = richardsonDerivative(rateAlong(m), c[p], 1e-2 * std::max(std::fabs(c[p]), 0.25));
                // The two arguments differ: p selects the function by place in the participant
                // list, m is the index into x. A null d stands for a derivative of zero, as for
                // the product of code 3.
                const double got = d != nullptr ? d(testEngine(), x.data(), 0, m) : 0.0;
                EXPECT_NEAR(got, ref, 1e-8 * std::max(1.0, std::fabs(ref)))
                    << lc.label << " (code " << lc.code << ") position " << p << (d ? "" : " (none bound)") << " at "
                    << c[0] << ", " << c[1] << ", " << c[2];
            }
        }
    }
}

TEST_F(RateLaws, DerivativePositionsPerCode) {
    // Positions with a derivative: every substrate for irreversible mass
    // action, every participant for reversible mass action and the table's
    // positions for the enzyme laws; numeric ones only for 34.
    auto positions = [](int code) {
        std::string s;
        // Always runs over six places, the most any built-in type has, so places beyond a type's
        // participants must come back null as well.
        for (int p = 0; p < 6; ++p) {
            const DerivativeFunction d = builtinDerivative(code, p);
            s += d == nullptr ? '.' : d == &numericDerivative ? 'n' : 'a';
        }
        return s;
    };
    EXPECT_EQ(positions(1), "......");
    EXPECT_EQ(positions(2), "......");
    EXPECT_EQ(positions(3), "a.....");
    EXPECT_EQ(positions(4), "aa....");
    EXPECT_EQ(positions(7), "a.....");
    EXPECT_EQ(positions(13), "aa....");
    EXPECT_EQ(positions(15), "aaa...");
    // Code 16 is the reversible law with three substrates and two products, so five places are
    // filled. Code 15, with the same participants but no reverse term, fills only the three
    // substrates.
    EXPECT_EQ(positions(16), "aaaaa.");
    EXPECT_EQ(positions(19), "aaa...");
    EXPECT_EQ(positions(20), "aaaaaa");
    EXPECT_EQ(positions(21), "a.....");
    EXPECT_EQ(positions(22), "aa....");
    for (int code = 23; code <= 29; ++code) EXPECT_EQ(positions(code), "aaa...") << code;
    EXPECT_EQ(positions(30), "a.....");
    EXPECT_EQ(positions(31), "aaa...");
    EXPECT_EQ(positions(32), "aa....");
    EXPECT_EQ(positions(34), "nnn...");
    // Covers the undefined code 0, the gap at 33, the first code past the table and a negative
    // one. Both lookups must answer null for them.
    for (int code : {0, 33, 35, -1}) {
        EXPECT_EQ(builtinRate(code), nullptr) << code;
        EXPECT_EQ(positions(code), "......") << code;
    }
}

// ---- the edge cases of the individual laws

TEST_F(RateLaws, Code3And4Numbers) {
    setSingleStep(3, {0, 1}, {2.0});
    x[0] = 3.0;
    x[1] = 5.0;
    // These small whole numbers are exact in double arithmetic, so exact comparison is justified:
    // 2·3 = 6.
    EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), 6.0);
    EXPECT_EQ(builtinDerivative(3, 0)(testEngine(), x.data(), 0, 0), 2.0);
    EXPECT_EQ(builtinDerivative(3, 1), nullptr);

    setSingleStep(4, {0, 1}, {2.0, 1.0});
    x[0] = 3.0;
    x[1] = 4.0;
    // Forward minus reverse is 2·3 − 1·4 = 2. The derivative in the product is the negated reverse
    // constant.
    EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), 2.0);
    EXPECT_EQ(builtinDerivative(4, 0)(testEngine(), x.data(), 0, 0), 2.0);
    EXPECT_EQ(builtinDerivative(4, 1)(testEngine(), x.data(), 0, 1), -1.0);
}

TEST_F(RateLaws, Code10SecondSubstrateDerivative) {
    // Scattered slots make the place in the participant list differ from the metabolite index: the
    // second substrate is place 1 but x[2], and the product is place 3 but x[1].
    setSingleStep(10, {4, 2, 8, 1}, {1.5, 0.5});
    x[4] = 2.0;  // S1
    x[2] = 7.0;  // S2
    x[8] = 3.0;  // S3
    x[1] = 5.0;  // P
    // 42·1.5 − 5·0.5 = 60.5. The derivative in S2 drops only that factor, 1.5·2·3 = 9.
    EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), 2.0 * 7.0 * 3.0 * 1.5 - 5.0 * 0.5);
    EXPECT_EQ(builtinDerivative(10, 1)(testEngine(), x.data(), 0, 2), 1.5 * 2.0 * 3.0);
    EXPECT_EQ(builtinDerivative(10, 3)(testEngine(), x.data(), 0, 1), -0.5);
}

TEST_F(RateLaws, MichaelisMentenAtHalfSaturation) {
    const double Km = 0.8, V = 2.3;
    setSingleStep(21, {0, 1}, {Km, V});
    x[0] = Km;
    EXPECT_DOUBLE_EQ(ratefn[0](testEngine(), x.data(), 0), V / 2.0);
    // The slope V·Km/(Km + S)² becomes V/(4·Km) at S = Km, here 2.3/3.2 = 0.71875.
    EXPECT_DOUBLE_EQ(builtinDerivative(21, 0)(testEngine(), x.data(), 0, 0), V / (4.0 * Km));
}

TEST_F(RateLaws, ActivatorsAtZeroGiveZeroWithFiniteDerivatives) {
    for (int code : {26, 27, 28}) {
        setSingleStep(code, {0, 1, 2}, code == 28 ? kMod2 : kMod);
        // Substrate and product are chosen so that the forward term outweighs the reverse one:
        // 2.1·1.2/0.7 − 0.9·0.4/1.3 is about 3.32. The sign checked for the activator derivative
        // depends on this.
        x[0] = 1.2;
        x[1] = 0.4;
        x[2] = 0.0;
        EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), 0.0) << code;
        for (int p = 0; p < 3; ++p)
            EXPECT_TRUE(std::isfinite(builtinDerivative(code, p)(testEngine(), x.data(), 0, p))) << code;
        EXPECT_EQ(builtinDerivative(code, 0)(testEngine(), x.data(), 0, 0), 0.0) << code;  // A·… with A = 0
        // the activator switches the rate on
        EXPECT_GT(builtinDerivative(code, 2)(testEngine(), x.data(), 0, 2), 0.0) << code;
    }
}

TEST_F(RateLaws, InhibitorChangesSpecificInhibition) {
    setSingleStep(23, {0, 1, 2}, kMod);
    x[0] = 1.0;
    x[1] = 0.2;
    x[2] = 0.0;
    // Without inhibitor the rate is about 2.86/2.58 = 1.11. At x[2] = 1 the denominator gains
    // 1/0.45, about 2.22, and the rate falls to about 0.60.
    const double free = ratefn[0](testEngine(), x.data(), 0);
    x[2] = 1.0;
    const double inhibited = ratefn[0](testEngine(), x.data(), 0);
    EXPECT_GT(free, inhibited);
    EXPECT_GT(inhibited, 0.0);
}

TEST_F(RateLaws, MixedInhibitionAndBottsMoralesAreOneLaw) {
    // Compares the function pointers themselves; the loop then confirms that equal constants and
    // concentrations give equal numbers under either code.
    EXPECT_EQ(builtinRate(25), builtinRate(29));
    for (int p = 0; p < 3; ++p) EXPECT_EQ(builtinDerivative(25, p), builtinDerivative(29, p));
    for (const auto& c : kPoints) {
        place(c, 3);
        setSingleStep(25, {7, 3, 12}, kMod2);
        const double v25 = ratefn[0](testEngine(), x.data(), 0);
        const double d25 = builtinDerivative(25, 2)(testEngine(), x.data(), 0, 12);
        setSingleStep(29, {7, 3, 12}, kMod2);
        EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), v25);
        EXPECT_EQ(builtinDerivative(29, 2)(testEngine(), x.data(), 0, 12), d25);
    }
}

TEST_F(RateLaws, HillWithCoefficientOneIsMichaelisMenten) {
    for (double S : {0.0, 0.3, 0.8, 4.0}) {
        setSingleStep(21, {0, 1}, {0.8, 2.3});
        x[0] = S;
        const double v21 = ratefn[0](testEngine(), x.data(), 0);
        const double d21 = builtinDerivative(21, 0)(testEngine(), x.data(), 0, 0);
        setSingleStep(30, {0, 1}, {0.8, 2.3, 1.0});
        // Raising to the power 1 returns the argument itself, so the rates must agree exactly. The
        // derivatives may differ by rounding. At S = 0 the expected slope is 2.3/0.8 = 2.875, so
        // the Hill derivative must also be finite there.
        EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), v21) << S;
        EXPECT_NEAR(builtinDerivative(30, 0)(testEngine(), x.data(), 0, 0), d21, 1e-15 * std::fabs(d21)) << S;
    }
}

TEST_F(RateLaws, UniBiDimerIgnoresItsLastTwoConstants) {
    for (const auto& c : kPoints) {
        place(c, 2);
        setSingleStep(32, {7, 3}, {0.6, 1.1, 2.0, 0.7, 3.0, 4.0});
        const double v = ratefn[0](testEngine(), x.data(), 0);
        const double dA = builtinDerivative(32, 0)(testEngine(), x.data(), 0, 7);
        const double dP = builtinDerivative(32, 1)(testEngine(), x.data(), 0, 3);
        // The last two constants are overwritten with values that would visibly distort the rate
        // if it read them. setSingleStep() supplies the regular values again for the next point.
        model.kconst[0][4] = -123.0;
        model.kconst[0][5] = 1e30;
        EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), v);
        EXPECT_EQ(builtinDerivative(32, 0)(testEngine(), x.data(), 0, 7), dA);
        EXPECT_EQ(builtinDerivative(32, 1)(testEngine(), x.data(), 0, 3), dP);
    }
}

// ---- numericDerivative

TEST_F(RateLaws, NumericDerivativeAtZeroPerturbsAroundSsresAndRestoresZero) {
    model.ssres = 1e-4;
    setSingleStep(34, {0, 1, 2}, {0.7, 1.3, 2.1, 0.9, 0.45, 2.0});
    x[0] = 1.0;
    x[1] = 0.5;
    x[2] = 0.0;
    // A concentration of zero has no 1 % step, so the derivative is taken around ssres instead:
    // with 1e-4 the samples lie at 9.9e-5 and 1.01e-4, and the divisor is 2e-6.
    const double base = model.ssres, h = base * 0.01;
    x[2] = base - h;
    const double vlow = ratefn[0](testEngine(), x.data(), 0);
    x[2] = base + h;
    const double vhigh = ratefn[0](testEngine(), x.data(), 0);
    x[2] = 0.0;
    const double d = numericDerivative(testEngine(), x.data(), 0, 2);
    // Exact equality holds only while the expected value uses the same operations as
    // numericDerivative(), so a regrouping there, even a mathematically equal one, can fail this
    // check.
    EXPECT_EQ(d, (vhigh - vlow) / (base * 0.02));
    EXPECT_EQ(x[2], 0.0);
    // The comparison above treats 0.0 and −0.0 as equal, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(x[2]));
    x[2] = -0.0;  // the saved value comes back, sign included
    numericDerivative(testEngine(), x.data(), 0, 2);
    EXPECT_TRUE(std::signbit(x[2]));
}

TEST_F(RateLaws, NumericDerivativeRestoresTheSavedValueExactly) {
    setSingleStep(34, {0, 1, 2}, {0.7, 1.3, 2.1, 0.9, 0.45, 2.0});
    x[0] = 0.1;  // 0.1·0.99 and 0.1·1.01 do not round back to 0.1
    x[1] = 0.5;
    x[2] = 0.3;
    const double h = 0.1 * 0.01;
    x[0] = 0.1 - h;
    const double vlow = ratefn[0](testEngine(), x.data(), 0);
    x[0] = 0.1 + h;
    const double vhigh = ratefn[0](testEngine(), x.data(), 0);
    x[0] = 0.1;
    EXPECT_EQ(numericDerivative(testEngine(), x.data(), 0, 0), (vhigh - vlow) / (0.1 * 0.02));
    // Requires the saved copy to be written back; undoing the step by arithmetic could miss 0.1 in
    // the last bit.
    EXPECT_EQ(x[0], 0.1);
}

TEST_F(RateLaws, NumericDerivativeOfALinearRateIsItsConstant) {
    setSingleStep(3, {5, 6}, {2.5});
    // A central difference of a straight line is exact apart from rounding, so the step size does
    // not matter. The value 0.0 takes the path that substitutes ssres, and x must still read 0
    // afterwards.
    for (double S : {0.0, 1e-3, 0.7, 3.0, 1e4}) {
        x[5] = S;
        EXPECT_NEAR(numericDerivative(testEngine(), x.data(), 0, 5), 2.5, 1e-12) << S;
        EXPECT_EQ(x[5], S);
    }
}

TEST_F(RateLaws, NumericDerivativeOfAllostericInhibition) {
    // Central difference with a 1 % step: agrees with the exact derivative to
    // about (1 %)² relative.
    setSingleStep(34, {0, 1, 2}, {0.7, 1.3, 2.1, 0.9, 0.45, 2.0});
    x[0] = 1.2;
    x[1] = 0.3;
    x[2] = 0.8;
    // The participants sit in slots 0, 1 and 2, so m serves as both place and metabolite index.
    for (int m = 0; m < 3; ++m) {
        const double ref = richardsonDerivative(rateAlong(m), x[m], 1e-3);
        // The allowed relative error of 1e-3 is ten times the (1 %)² = 1e-4 expected of the coarse
        // step, which leaves room for the size of the third derivative.
        EXPECT_NEAR(numericDerivative(testEngine(), x.data(), 0, m), ref, 1e-3 * std::fabs(ref)) << m;
    }
}

}  // namespace
