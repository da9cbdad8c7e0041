// Evaluation of user-defined kinetic functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kinetics/userrate.h"
#include "kinetics_support.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// The saturable rate k·S/(Km + S) of the definition-format example, as
// installation leaves it: k position 0, S position 0, Km position 1, P position 1.
//   F 43 1 0,O 47 2 3,O 42 4 5,O 43 6 5,I 0 0 0,I 1 0 0,I 2 0 0,
//   0 k / 1 S / 0 Km / 2 P
UserFunction saturable() {
    return makeUserFunction("saturable",
                            {{'F', 43, 1, 0},
                             {'O', 47, 2, 3},
                             {'O', 42, 4, 5},
                             {'O', 43, 6, 5},
                             {'I', 0, 0, 0},
                             {'I', 1, 0, 0},
                             {'I', 2, 0, 0}},
                            {{0, 0}, {1, 0}, {0, 1}, {2, 1}}, {}, 1, 1, 0, 2);
}

class UserRate : public ::testing::Test {
  protected:
    void SetUp() override { resetKineticsModel(); }

    // One step of the function f over metabolites 0 (substrate) and 1 (product),
    // with constants k.
    void singleStep(const UserFunction& f, const std::vector<double>& k) {
        const int code = registerUserFunction(f);
        sizeSteps({code}, 2);
        setSlots(0, {-1, 2});
        for (size_t j = 0; j < k.size(); ++j) model.kconst[0][j] = k[j];
        bindKinetics(testEngine());
    }

    std::array<double, MAXMET> x{};
};

TEST_F(UserRate, SaturableExampleIsMichaelisMenten) {
    singleStep(saturable(), {2.5, 0.4});
    ASSERT_EQ(ratefn[0], &userRate);
    for (double S : {0.0, 0.4, 1.7, 30.0}) {
        x[0] = S;
        x[1] = 99.0;  // the product does not enter
        EXPECT_EQ(userRate(testEngine(), x.data(), 0), 2.5 * S / (0.4 + S)) << S;
    }
}

// Each function code applied to the substrate S, each operator code to S and
// the constant c; compared bit for bit with the library and the operators.
TEST_F(UserRate, FunctionAndOperatorCodes) {
    struct Case {
        char kind;
        int code;
        double (*expected)(double S, double c);
    };
    const Case cases[] = {
        {'F', 43, [](double S, double) { return S; }},
        {'F', 45, [](double S, double) { return -S; }},
        {'F', 67, [](double S, double) { return std::cos(S); }},
        {'F', 76, [](double S, double) { return std::log10(S); }},
        {'F', 83, [](double S, double) { return std::sin(S); }},
        {'F', 101, [](double S, double) { return std::exp(S); }},
        {'F', 108, [](double S, double) { return std::log(S); }},
        {'O', 42, [](double S, double c) { return S * c; }},
        {'O', 43, [](double S, double c) { return S + c; }},
        {'O', 45, [](double S, double c) { return S - c; }},
        {'O', 47, [](double S, double c) { return S / c; }},
        {'O', 94, [](double S, double c) { return std::pow(S, c); }},
    };
    for (const Case& c : cases) {
        resetKineticsModel();
        // node 1 = kind(code) of S (node 2) and c (node 3)
        const std::vector<NodeRow> nodes = {{'F', 43, 1, 0}, {c.kind, c.code, 2, 3}, {'I', 0, 0, 0}, {'I', 1, 0, 0}};
        singleStep(makeUserFunction("code", nodes, {{1, 0}, {0, 0}}, {}, 1, 1, 0, 1), {1.3});
        for (double S : {0.25, 2.0, 7.5}) {
            x[0] = S;
            EXPECT_EQ(userRate(testEngine(), x.data(), 0), c.expected(S, 1.3))
                << c.kind << " " << c.code << " at " << S;
        }
    }
}

TEST_F(UserRate, PowerOfALiteralTwoSquares) {
    singleStep(makeUserFunction("square", {{'F', 43, 1, 0}, {'O', 94, 2, 3}, {'I', 0, 0, 0}, {'N', 0, 0, 0}}, {{1, 0}},
                                {2.0f}, 1, 1, 0, 0),
               {});
    x[0] = 3.0;
    EXPECT_EQ(userRate(testEngine(), x.data(), 0), 9.0);
    x[0] = -1.5;
    EXPECT_EQ(userRate(testEngine(), x.data(), 0), 2.25);
}

TEST_F(UserRate, LiteralIsSinglePrecisionWidened) {
    singleStep(makeUserFunction("tenth", {{'F', 43, 1, 0}, {'N', 0, 0, 0}}, {}, {0.1f}, 1, 1, 0, 0), {});
    const double v = userRate(testEngine(), x.data(), 0);
    EXPECT_EQ(v, static_cast<double>(0.1f));
    EXPECT_NE(v, 0.1);
    EXPECT_EQ(std::to_string(v).substr(0, 10), "0.100000");
    char text[32];
    std::snprintf(text, sizeof text, "%.15f", v);
    EXPECT_STREQ(text, "0.100000001490116");
}

TEST_F(UserRate, TwoStepsShareOneFunction) {
    const int code = registerUserFunction(saturable());
    sizeSteps({code, code}, 4);
    setSlots(0, {-1, 2});
    setSlots(1, {-3, 4});
    model.kconst[0][0] = 2.0;
    model.kconst[0][1] = 0.5;
    model.kconst[1][0] = 7.0;
    model.kconst[1][1] = 3.0;
    bindKinetics(testEngine());
    x[0] = 1.5;
    x[2] = 6.0;
    EXPECT_EQ(userRate(testEngine(), x.data(), 0), 2.0 * 1.5 / (0.5 + 1.5));
    EXPECT_EQ(userRate(testEngine(), x.data(), 1), 7.0 * 6.0 / (3.0 + 6.0));
}

TEST_F(UserRate, DerivativesAreNumericAndZeroForNonParticipants) {
    // v = k·S
    singleStep(makeUserFunction("linear", {{'F', 43, 1, 0}, {'O', 42, 2, 3}, {'I', 0, 0, 0}, {'I', 1, 0, 0}},
                                {{0, 0}, {1, 0}}, {}, 1, 1, 0, 1),
               {4.0});
    model.nmetab = 3;
    bindKinetics(testEngine());
    EXPECT_EQ(dratefn[0][0], &numericDerivative);
    EXPECT_EQ(dratefn[0][1], &numericDerivative);  // the product is a participant
    EXPECT_EQ(dratefn[0][2], &zeroDerivative);
    x[0] = 0.6;
    EXPECT_NEAR(dratefn[0][0](testEngine(), x.data(), 0, 0), 4.0, 1e-13);
    EXPECT_EQ(dratefn[0][1](testEngine(), x.data(), 0, 1), 0.0);
    EXPECT_EQ(x[0], 0.6);
}

TEST_F(UserRate, EvaluateNodeGivesAnyNodesValue) {
    singleStep(saturable(), {2.5, 0.4});
    const UserFunction& f = model.udf[0];
    x[0] = 1.6;
    EXPECT_EQ(evaluateNode(testEngine(), x.data(), 0, f, 2), 2.5 * 1.6);
    EXPECT_EQ(evaluateNode(testEngine(), x.data(), 0, f, 3), 0.4 + 1.6);
    EXPECT_EQ(evaluateNode(testEngine(), x.data(), 0, f, 6), 0.4);
    EXPECT_EQ(evaluateNode(testEngine(), x.data(), 0, f, 0), evaluateNode(testEngine(), x.data(), 0, f, 1));
}

// Trees that no well-formed definition produces yield a quiet NaN instead of
// reading outside a table or recursing without end.
TEST_F(UserRate, MalformedTreesYieldNoValue) {
    const std::vector<std::vector<NodeRow>> trees = {
        {{'F', 43, 1, 0}, {'X', 0, 0, 0}},                    // unknown kind
        {{'F', 43, 1, 0}, {'F', 'Q', 2, 0}, {'I', 0, 0, 0}},  // unknown function code
        {{'F', 43, 1, 0}, {'O', '%', 2, 2}, {'I', 0, 0, 0}},  // unknown operator code
        {{'F', 43, 1, 0}, {'N', 40, 0, 0}},                   // literal beyond the table
        {{'F', 43, 1, 0}, {'I', 70, 0, 0}},                   // symbol beyond the table
        {{'F', 43, 1, 0}, {'I', 1, 0, 0}},                    // constant position beyond the type's
        {{'F', 43, 1, 0}, {'I', 2, 0, 0}},                    // participant position beyond the list
        {{'F', 43, 1, 0}, {'I', 3, 0, 0}},                    // role 7
        {{'F', 43, 1, 0}, {'O', '+', 2, 1}, {'I', 0, 0, 0}},  // a cycle
    };
    for (size_t i = 0; i < trees.size(); ++i) {
        resetKineticsModel();
        const std::vector<SymbolRow> symbols = {{1, 0}, {0, 5}, {2, 9}, {7, 0}};
        singleStep(makeUserFunction("bad", trees[i], symbols, {1.0f}, 1, 1, 0, 1), {1.0});
        x[0] = 2.0;
        EXPECT_TRUE(std::isnan(userRate(testEngine(), x.data(), 0))) << "tree " << i;
    }
}

}  // namespace
