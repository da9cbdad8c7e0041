// Library calls inside rate laws and user functions never raise a trap of
// their own; a later operation on their result still does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fenv.h>
#include <limits>
#include <vector>

#include "kinetics/quietmath.h"
#include "kinetics/userrate.h"
#include "kinetics_support.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

constexpr int kTrapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Traps armed as during a run, for the life of the object.
struct ArmedTraps {
    ArmedTraps() {
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(kTrapped);
    }
    ~ArmedTraps() {
        fedisableexcept(kTrapped);
        std::feclearexcept(FE_ALL_EXCEPT);
    }
};

bool sameBits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Arguments on both sides of every boundary of the wrappers' direct paths.
const std::vector<double> kArgs = {0.0,     -0.0,   1.0,     -1.0,    0.5,    -0.5,  2.0,
                                   -2.0,    3.0,    -3.0,    2.5,     -2.5,   0.1,   1e-300,
                                   -1e-300, 4e-320, -4e-320, 1e300,   -1e300, 700.0, 708.9,
                                   709.5,   710.0,  -710.0,  -1000.0, 1000.0, 1e6,   -1e6,
                                   1023.0,  1024.0, -1075.0, kInf,    -kInf,  kNaN,  1.7976931348623157e308};

// Every wrapper gives the library's result bit for bit, with the traps armed,
// and leaves no invalid, division-by-zero or overflow flag behind.
TEST(QuietMath, SameResultsAsTheLibraryWithoutTraps) {
    struct Results {
        std::vector<double> pow, exp, log, log10, sin, cos;
    } expected, got;
    auto fill = [](Results& r, bool quiet) {
        for (double a : kArgs) {
            for (double b : kArgs) r.pow.push_back(quiet ? quietPow(a, b) : std::pow(a, b));
            r.exp.push_back(quiet ? quietExp(a) : std::exp(a));
            r.log.push_back(quiet ? quietLog(a) : std::log(a));
            r.log10.push_back(quiet ? quietLog10(a) : std::log10(a));
            r.sin.push_back(quiet ? quietSin(a) : std::sin(a));
            r.cos.push_back(quiet ? quietCos(a) : std::cos(a));
        }
    };
    fill(expected, false);
    std::feclearexcept(FE_ALL_EXCEPT);
    {
        ArmedTraps armed;
        fill(got, true);
        EXPECT_EQ(std::fetestexcept(kTrapped), 0);
    }
    for (size_t i = 0; i < expected.pow.size(); ++i)
        EXPECT_TRUE(sameBits(got.pow[i], expected.pow[i]))
            << "pow(" << kArgs[i / kArgs.size()] << ", " << kArgs[i % kArgs.size()] << ")";
    for (size_t i = 0; i < kArgs.size(); ++i) {
        EXPECT_TRUE(sameBits(got.exp[i], expected.exp[i])) << "exp " << kArgs[i];
        EXPECT_TRUE(sameBits(got.log[i], expected.log[i])) << "log " << kArgs[i];
        EXPECT_TRUE(sameBits(got.log10[i], expected.log10[i])) << "log10 " << kArgs[i];
        EXPECT_TRUE(sameBits(got.sin[i], expected.sin[i])) << "sin " << kArgs[i];
        EXPECT_TRUE(sameBits(got.cos[i], expected.cos[i])) << "cos " << kArgs[i];
    }
}

TEST(QuietMath, FlagsRaisedBeforeTheCallSurviveIt) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_UNDERFLOW);
    quietLog(0.0);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), FE_UNDERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Exit status of the child when the trap arrives.
constexpr int kTrapStatus = 77;
void leaveOnTrap(int) { std::_Exit(kTrapStatus); }

TEST(QuietMathDeathTest, ALaterOperationOnTheResultStillTraps) {
    EXPECT_EXIT(
        {
            std::signal(SIGFPE, leaveOnTrap);
            ArmedTraps armed;
            volatile double big = quietExp(1000.0);  // overflow inside the library: no trap
            volatile double r = big - big;           // inf − inf: invalid, traps
            (void)r;
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kTrapStatus), "");
}

TEST(QuietMath, RateLawsWithDomainErrorsDoNotTrap) {
    resetKineticsModel();
    setSingleStep(30, {0, 1}, {0.8, 2.3, 0.5});  // Hill, nh = 0.5
    std::array<double, MAXMET> x{};
    x[0] = -1.0;
    ArmedTraps armed;
    EXPECT_TRUE(std::isnan(ratefn[0](testEngine(), x.data(), 0)));

    setSingleStep(34, {0, 1, 2}, {0.7, 1.3, 2.1, 0.9, 0.45, -1.0});  // I^n with I = 0, n = −1
    x[0] = 1.0;
    x[1] = 0.5;
    x[2] = 0.0;
    EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), 0.0);  // the inhibition term is infinite
}

TEST(QuietMath, UserFunctionLogarithmOfZeroDoesNotTrap) {
    resetKineticsModel();
    const std::vector<NodeRow> nodes = {{'F', 43, 1, 0}, {'F', 'l', 2, 0}, {'I', 0, 0, 0}};  // log(S)
    const int code = registerUserFunction(makeUserFunction("log", nodes, {{1, 0}}, {}, 1, 1, 0, 0));
    sizeSteps({code}, 2);
    setSlots(0, {-1, 2});
    bindKinetics(testEngine());
    std::array<double, MAXMET> x{};
    ArmedTraps armed;
    EXPECT_EQ(userRate(testEngine(), x.data(), 0), -kInf);
}

}  // namespace
