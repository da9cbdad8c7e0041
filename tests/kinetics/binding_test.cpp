// Binding of rate laws to steps: participant lists, the derivative table and
// the summed derivative of a metabolite that fills several positions.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kinetics/userrate.h"
#include "kinetics_support.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

class Binding : public ::testing::Test {
  protected:
    void SetUp() override { resetKineticsModel(); }

    std::vector<int> list(int s) {
        const KineticType& t = model.ktype_table[model.ktype[s]];
        const int n = t.nsubstrates + t.nproducts + t.nmodifiers;
        return std::vector<int>(model.stepmet[s], model.stepmet[s] + n);
    }

    // Columns m < nmetab of step s that are not zeroDerivative.
    std::vector<int> boundColumns(int s) {
        std::vector<int> cols;
        for (int m = 0; m < model.nmetab; ++m)
            if (dratefn[s][m] != &zeroDerivative) cols.push_back(m);
        return cols;
    }

    std::array<double, MAXMET> x{};
};

TEST_F(Binding, ReversibleMichaelisMentenTakesItsSubstrateAndProduct) {
    sizeSteps({22}, 10);
    setSlots(0, {-5, 8});  // substrate 4, product 7
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{4, 7}));
    EXPECT_EQ(ratefn[0], builtinRate(22));
    EXPECT_EQ(dratefn[0][4], builtinDerivative(22, 0));
    EXPECT_EQ(dratefn[0][7], builtinDerivative(22, 1));
    EXPECT_EQ(boundColumns(0), (std::vector<int>{4, 7}));
}

TEST_F(Binding, ConstantRatesAndIrreversibleProductsGetZeroDerivatives) {
    sizeSteps({1, 2, 3}, 3);
    setSlots(0, {1});
    setSlots(1, {-2});
    setSlots(2, {-1, 3});
    bindKinetics(testEngine());
    EXPECT_TRUE(boundColumns(0).empty());
    EXPECT_TRUE(boundColumns(1).empty());
    EXPECT_EQ(boundColumns(2), (std::vector<int>{0}));
    EXPECT_EQ(dratefn[2][2], &zeroDerivative);
    model.kconst[2][0] = 2.0;
    x[0] = 3.0;
    EXPECT_EQ(ratefn[2](testEngine(), x.data(), 2), 6.0);
    EXPECT_EQ(dratefn[2][0](testEngine(), x.data(), 2, 0), 2.0);
}

TEST_F(Binding, ModifierFollowsSubstrateAndProduct) {
    sizeSteps({23}, 12);
    setSlots(0, {3, -2});  // product 2 in slot 0, substrate 1 in slot 1
    model.modif[0][9] = 1;
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{1, 2, 9}));
    EXPECT_EQ(dratefn[0][9], builtinDerivative(23, 2));
}

TEST_F(Binding, SubstratesInSlotOrder) {
    sizeSteps({6}, 6);
    std::vector<int> slots(MAXSLOT, 0);
    slots[3] = -5;  // metabolite 4
    slots[0] = -3;  // metabolite 2
    slots[1] = 1;   // product 0
    setSlots(0, slots);
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{2, 4, 0}));
}

TEST_F(Binding, UserDefinedStepGetsUserRateAndNumericDerivatives) {
    const int code =
        registerUserFunction(makeUserFunction("four", {{'F', '+', 1, 0}, {'I', 0, 0, 0}}, {{1, 0}}, {}, 2, 1, 1, 1));
    sizeSteps({code}, 8);
    setSlots(0, {-6, 3, -1});
    model.modif[0][4] = 1;
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{5, 0, 2, 4}));
    EXPECT_EQ(ratefn[0], &userRate);
    EXPECT_EQ(boundColumns(0), (std::vector<int>{0, 2, 4, 5}));
    for (int m : {0, 2, 4, 5}) EXPECT_EQ(dratefn[0][m], &numericDerivative);
}

TEST_F(Binding, RebindingWithFewerStepsLeavesLaterEntries) {
    sizeSteps({21, 22, 3}, 4);
    setSlots(0, {-1, 2});
    setSlots(1, {-2, 3});
    setSlots(2, {-3, 4});
    model.modif = {};
    bindKinetics(testEngine());
    const RateFunction old2 = ratefn[2];
    const auto oldRow2 = dratefn[2];
    dratefn[0][4] = &numericDerivative;  // a column beyond nmetab

    sizeSteps({22}, 4);
    setSlots(0, {-4, 1});
    bindKinetics(testEngine());
    EXPECT_EQ(ratefn[0], builtinRate(22));
    EXPECT_EQ(ratefn[2], old2);
    EXPECT_EQ(dratefn[2], oldRow2);
    EXPECT_EQ(dratefn[0][4], &numericDerivative);
}

TEST_F(Binding, SquaredSubstrateGetsTheSummedDerivative) {
    sizeSteps({5}, 3);
    setSlots(0, {-2, -2, 1});  // v = S·S·k
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{1, 1, 0}));
    model.kconst[0][0] = 1.5;
    x[1] = 3.0;
    EXPECT_EQ(ratefn[0](testEngine(), x.data(), 0), 13.5);
    EXPECT_EQ(dratefn[0][1](testEngine(), x.data(), 0, 1), 9.0);  // 2·k·S
    EXPECT_EQ(dratefn[0][0], &zeroDerivative);
}

TEST_F(Binding, SubstrateThatIsAlsoProductGetsTheSummedDerivative) {
    sizeSteps({4}, 2);
    setSlots(0, {-1, 1});  // v = k1·S − k2·S
    bindKinetics(testEngine());
    model.kconst[0][0] = 2.0;
    model.kconst[0][1] = 0.5;
    x[0] = 7.0;
    EXPECT_EQ(dratefn[0][0](testEngine(), x.data(), 0, 0), 1.5);
}

// A metabolite that is substrate and inhibitor: the bound entry is the full
// derivative of the rate in that metabolite (tolerance as in the rate-law tests).
TEST_F(Binding, SubstrateThatAlsoInhibitsGetsTheFullDerivative) {
    sizeSteps({23}, 3);
    setSlots(0, {-1, 2});
    model.modif[0][0] = 1;
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{0, 1, 0}));
    const std::vector<double> k = {0.7, 1.3, 2.1, 0.9, 0.45};
    for (size_t j = 0; j < k.size(); ++j) model.kconst[0][j] = k[j];
    x[0] = 0.8;
    x[1] = 0.3;
    auto rate = [&](double S) {
        x[0] = S;
        const double v = ratefn[0](testEngine(), x.data(), 0);
        x[0] = 0.8;
        return v;
    };
    const double ref = richardsonDerivative(rate, 0.8, 0.008);
    EXPECT_NEAR(dratefn[0][0](testEngine(), x.data(), 0, 0), ref, 1e-8 * std::fabs(ref));
}

// Numeric derivatives already move every position of their metabolite: they are
// bound once, not summed.
TEST_F(Binding, NumericDerivativeOfARepeatedMetaboliteIsNotSummed) {
    sizeSteps({34}, 3);
    setSlots(0, {-1, 2});
    model.modif[0][0] = 1;
    bindKinetics(testEngine());
    EXPECT_EQ(dratefn[0][0], &numericDerivative);
}

TEST_F(Binding, ModifiersByOrdinalAndOnlyUpToTheTypesCount) {
    const int code = registerUserFunction(
        makeUserFunction("two effectors", {{'F', '+', 1, 0}, {'I', 0, 0, 0}}, {{1, 0}}, {}, 1, 0, 2, 0));
    sizeSteps({code}, 10);
    setSlots(0, {-4});
    model.modif[0][1] = 2;
    model.modif[0][8] = 1;
    model.modif[0][5] = 3;  // beyond the type's two modifiers
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{3, 8, 1}));
    EXPECT_EQ(dratefn[0][5], &zeroDerivative);
}

// An ordinal that no metabolite carries leaves room in the list; it is filled
// with the last participant, so the rate reads only metabolites of the model,
// and the next step's list is untouched.
TEST_F(Binding, MissingOrdinalNeverLeavesTheListOpen) {
    const int code = registerUserFunction(
        makeUserFunction("two effectors", {{'F', '+', 1, 0}, {'I', 0, 0, 0}}, {{1, 0}}, {}, 1, 0, 2, 0));
    sizeSteps({code, 3}, 8);
    setSlots(0, {-1});
    model.modif[0][3] = 1;
    model.modif[0][6] = 3;
    setSlots(1, {-7, 8});
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(list(1), (std::vector<int>{6, 7}));
}

TEST_F(Binding, SurplusSlotsOfANonMassActionTypeStayOutOfTheList) {
    sizeSteps({21, 3}, 8);
    setSlots(0, {-1, 3, -2, 4});  // two substrates and two products for a 1:1 type
    setSlots(1, {-6, 7});
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(list(1), (std::vector<int>{5, 6}));
    EXPECT_EQ(boundColumns(0), (std::vector<int>{0}));
}

TEST_F(Binding, SlotsNamingNoMetaboliteAreSkipped) {
    sizeSteps({3}, 3);
    setSlots(0, {-100, -2, 90, 3});
    bindKinetics(testEngine());
    EXPECT_EQ(list(0), (std::vector<int>{1, 2}));
}

// Codes without a rate law never pass the loader; if one reached the binding
// it would get a zero rate and zero derivatives rather than an empty entry.
TEST_F(Binding, CodeWithoutRateLawIsHarmless) {
    sizeSteps({33, 0}, 2);
    bindKinetics(testEngine());
    for (int s = 0; s < 2; ++s) {
        ASSERT_NE(ratefn[s], nullptr);
        EXPECT_EQ(ratefn[s](testEngine(), x.data(), s), 0.0);
        EXPECT_TRUE(boundColumns(s).empty());
    }
}

}  // namespace
