// Reactions of fractional stoichiometry: written with their coefficients
// times the smallest whole factor that makes them whole and their rate
// divided by it, so that every mass balance is the model's own. The time
// course of a scaled reaction against a hand solution and against the same
// reaction scaled by hand; the factors found; the constants of a built-in
// law divided; the sidecar's record; the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "import/importcheck.h"
#include "import/json.h"
#include "import/pipeline.h"
#include "import/sbmlbuilder.h"
#include "support/testsupport.h"
#include "tools/import/sbmlimport.h"

namespace {

// A + s·B -> C by k·A·B in compartment C of size 1.
SbmlBuilder halfB(double s, double k, const std::string& law) {
    SbmlBuilder b = oneCompartment(1.0);
    b.species("A", 1.0);
    b.species("B", 2.0);
    b.species("P", 0.0);
    b.parameter("k", k);
    b.reaction("R", {{"A", 1}, {"B", s}}, {{"P", 1}}, law);
    return b;
}

NumberTable timeCourse(const SbmlBuilder& b, const std::string& name) {
    TempDir tmp;
    writeFile(tmp.file(name + ".xml"), b.text());
    PipelineRun run = runPipeline(tmp.file(name + ".xml"), tmp.path(),
                                  {"--end", "4", "--points", "8", "--reltol", "1e-12", "--abstol", "1e-15",
                                   "--colwidth", "24", "--no-ss", "--no-report"});
    EXPECT_EQ(run.import.status, 0) << run.import.err;
    NumberTable dyn;
    EXPECT_TRUE(readTimeCourse(run.dyn, dyn)) << run.dyn;
    return dyn;
}

// A + 0.5 B -> P at rate v = k·A·B: dA/dt = -v with B = c + A/2, c = B0 - A0/2,
// so 1/A = (1/A0 + 1/(2c))·exp(k·c·t) - 1/(2c).
double handA(double t, double k) {
    const double a0 = 1.0, c = 2.0 - 0.5 * a0;
    return 1.0 / ((1.0 / a0 + 0.5 / c) * std::exp(k * c * t) - 0.5 / c);
}

TEST(ImportScaling, AHalfStoichiometryGivesTheModelsOwnTimeCourse) {
    const double k = 0.7;
    ImportedModel m = imported(halfB(0.5, k, "C*k*A*B"));
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].factor, 2);
    std::vector<int> want(m.metab.size());
    want[static_cast<size_t>(metab(m, "A"))] = -2;
    want[static_cast<size_t>(metab(m, "B"))] = -1;
    want[static_cast<size_t>(metab(m, "P"))] = 2;
    EXPECT_EQ(m.steps[0].stoich, want);
    EXPECT_NEAR(userRate(m, m.steps[0], {{"A", 0.3}, {"B", 1.1}, {"P", 0.2}}), k * 0.3 * 1.1 / 2, 1e-15);

    // The same reactions written with whole coefficients at half the rate.
    SbmlBuilder byHand = oneCompartment(1.0);
    byHand.species("A", 1.0);
    byHand.species("B", 2.0);
    byHand.species("P", 0.0);
    byHand.parameter("k", k);
    byHand.reaction("R", {{"A", 2}, {"B", 1}}, {{"P", 2}}, "C*k*A*B/2");

    const NumberTable scaled = timeCourse(halfB(0.5, k, "C*k*A*B"), "scaled"), hand = timeCourse(byHand, "hand");
    ASSERT_GE(scaled.rows.size(), 9u);
    ASSERT_EQ(hand.titles, scaled.titles);
    const size_t a = column(scaled, "[A]"), bb = column(scaled, "[B]"), p = column(scaled, "[P]");
    const size_t j = column(scaled, "J(R)");
    for (size_t r = 0; r < scaled.rows.size(); ++r) {
        const double t = scaled.rows[r][0];
        for (size_t c = 0; c < scaled.titles.size(); ++c)
            EXPECT_NEAR(scaled.rows[r][c], hand.rows[r][c], 1e-12 * std::fabs(hand.rows[r][c])) << c << " at " << t;
        const double A = handA(t, k), B = 1.5 + 0.5 * A;
        EXPECT_NEAR(scaled.rows[r][a], A, 1e-9 * A) << t;
        EXPECT_NEAR(scaled.rows[r][bb], B, 1e-9 * B) << t;
        EXPECT_NEAR(scaled.rows[r][p], 1.0 - A, 1e-9) << t;
        EXPECT_NEAR(scaled.rows[r][j], k * A * B / 2, 1e-9 * k * A * B) << "the flux is the rate over 2, at " << t;
    }
}

// The factor is the smallest whole number that makes every coefficient of
// the reaction whole, as far as the coefficients' rounding allows.
TEST(ImportScaling, TheSmallestWholeFactorIsFound) {
    struct Case {
        double a, b;
        int factor, wantA, wantB;
    };
    const Case cases[] = {
        {1, 2, 1, -1, -2},       {1, 0.3333333333333333, 3, -3, -1}, {0.25, 0.5, 4, -1, -2},
        {1.5, 1, 2, -3, -2},     {1, 0.001, 1000, -1000, -1},        {0.4, 0.7, 10, -4, -7},
        {1, 1.0 / 7, 7, -7, -1},
    };
    for (const Case& c : cases) {
        SbmlBuilder b = oneCompartment(1.0);
        b.species("A", 1.0);
        b.species("B", 1.0);
        b.species("P", 0.0);
        b.parameter("k", 1.0);
        b.reaction("R", {{"A", c.a}, {"B", c.b}}, {{"P", 1}}, "C*k*A*B");
        ImportedModel m = imported(b);
        ASSERT_EQ(m.steps.size(), 1u);
        const ImportedStep& s = m.steps[0];
        EXPECT_EQ(s.factor, c.factor) << c.b;
        EXPECT_EQ(s.stoich[static_cast<size_t>(metab(m, "A"))], c.wantA) << c.b;
        EXPECT_EQ(s.stoich[static_cast<size_t>(metab(m, "B"))], c.wantB) << c.b;
        EXPECT_EQ(s.stoich[static_cast<size_t>(metab(m, "P"))], c.factor) << c.b;
        EXPECT_NEAR(userRate(m, s, {{"A", 0.5}, {"B", 0.25}, {"P", 0.0}}), 0.125 / c.factor, 1e-15) << c.b;
    }
}

// A built-in law keeps its type; the constants that scale its rate are
// divided by the factor (both of a reversible law), the others kept.
TEST(ImportScaling, ABuiltInLawHasItsRateConstantsDivided) {
    SbmlBuilder b = oneCompartment(2.0);
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.parameter("k1", 3.0);
    b.parameter("k2", 0.5);
    b.reaction("R", {{"A", 1}}, {{"P", 0.5}}, "C*(k1*A^2 - k2*P)");
    ImportedModel m = imported(b);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].factor, 2);
    EXPECT_EQ(m.steps[0].type, 6) << "2 A <-> P, reversible mass action of two substrate slots and one product slot";
    ASSERT_EQ(m.steps[0].constants.size(), 0u + 2);
    EXPECT_DOUBLE_EQ(m.steps[0].constants[0], 1.5);
    EXPECT_DOUBLE_EQ(m.steps[0].constants[1], 0.25);
}

TEST(ImportScaling, TheSidecarAndTheNotesRecordTheFactor) {
    TempDir tmp;
    writeFile(tmp.file("half.xml"), halfB(0.5, 1.0, "C*k*A*B").text());
    PipelineRun run = runPipeline(tmp.file("half.xml"), tmp.path(), {"--no-ss", "--no-report"});
    ASSERT_EQ(run.import.status, 0) << run.import.err;
    const std::string note =
        "reaction 'R' is written with its stoichiometry times 2, so the flux of step 'R' is the SBML reaction's rate "
        "divided by 2";
    EXPECT_NE(run.import.err.find("enzolt-import: note: " + note + "\n"), std::string::npos) << run.import.err;
    JsonValue side;
    ASSERT_TRUE(parseJson(run.sidecar, side)) << run.sidecar;
    const JsonValue& s = side["steps"].items.at(0);
    EXPECT_EQ(s["factor"].number, 2);
    EXPECT_EQ(s["flux"].text, "the SBML reaction's rate divided by 2");
    ASSERT_EQ(side["notes"].items.size(), 1u);
    EXPECT_EQ(side["notes"].items[0].text, note);
}

std::string refusal(const SbmlBuilder& b) {
    ImportedModel m;
    std::vector<ImportError> problems;
    EXPECT_EQ(importSbmlString(b.text(), m, problems), IMPORT_REFUSED);
    return problemsText(problems);
}

TEST(ImportScaling, CoefficientsNoFactorMakesWholeAreRefused) {
    EXPECT_EQ(refusal(halfB(0.0001, 1.0, "C*k*A*B")),
              "reaction 'R': the stoichiometry 0.0001 of 'B' is not a whole number, nor made one by a whole factor "
              "of at most 1000\n");
    SbmlBuilder b = halfB(0.5, 1.0, "C*k*A*B");
    b.reaction("R2", {{"A", 1.0 / 7}, {"B", 1.0 / 11}}, {{"P", 1.0 / 13}}, "C*k*A");  // each alone would scale
    b.reaction("R3", {{"A", 999.5}}, {{"P", 1}}, "C*k*A");
    b.reaction("R4", {{"A", 1001}}, {{"P", 1}}, "C*k*A");
    EXPECT_EQ(refusal(b),
              "reaction 'R2': no whole factor of at most 1000 makes all its stoichiometries whole numbers\n"
              "reaction 'R3': the stoichiometry 999.5 of 'A' becomes 1999 when the reaction is scaled by 2, beyond "
              "1000 in magnitude\n"
              "reaction 'R4': the stoichiometry 1001 of 'A' is beyond 1000 in magnitude\n");
}

}  // namespace
