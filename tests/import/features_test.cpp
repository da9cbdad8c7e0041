// SBML features the importer maps instead of refusing: submodels flattened
// into one model, constant conversion factors, compartments without
// spatial dimensions, and rules without math. Each with a small model, what
// the importer builds, and its note or sidecar record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "import/importcheck.h"
#include "import/json.h"
#include "import/pipeline.h"
#include "import/sbmlbuilder.h"
#include "support/testsupport.h"
#include "tools/import/sbmlimport.h"

namespace {

NumberTable run(const SbmlBuilder& b, const std::vector<std::string>& args, std::string* sidecar = nullptr) {
    TempDir tmp;
    writeFile(tmp.file("m.xml"), b.text());
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--colwidth", "24"});
    PipelineRun r = runPipeline(tmp.file("m.xml"), tmp.path(), all);
    EXPECT_EQ(r.import.status, 0) << r.import.err;
    if (sidecar) *sidecar = r.sidecar;
    NumberTable dyn;
    EXPECT_TRUE(readTimeCourse(r.dyn, dyn)) << r.dyn;
    return dyn;
}

// A top model whose one submodel holds A -> P by k·A·C.
const char* const SUBMODEL_XML = R"(<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1"
      xmlns:comp="http://www.sbml.org/sbml/level3/version1/comp/version1" comp:required="true">
  <model id="top">
    <comp:listOfSubmodels>
      <comp:submodel comp:id="sub" comp:modelRef="inner"/>
    </comp:listOfSubmodels>
  </model>
  <comp:listOfModelDefinitions>
    <comp:modelDefinition id="inner">
      <listOfCompartments>
        <compartment id="C" size="2" spatialDimensions="3" constant="true"/>
      </listOfCompartments>
      <listOfSpecies>
        <species id="A" compartment="C" initialConcentration="1" hasOnlySubstanceUnits="false"
                 boundaryCondition="false" constant="false"/>
        <species id="P" compartment="C" initialConcentration="0" hasOnlySubstanceUnits="false"
                 boundaryCondition="false" constant="false"/>
      </listOfSpecies>
      <listOfParameters>
        <parameter id="k" value="0.5" constant="true"/>
      </listOfParameters>
      <listOfReactions>
        <reaction id="R" reversible="false" fast="false">
          <listOfReactants>
            <speciesReference species="A" stoichiometry="1" constant="true"/>
          </listOfReactants>
          <listOfProducts>
            <speciesReference species="P" stoichiometry="1" constant="true"/>
          </listOfProducts>
          <kineticLaw>
            <math xmlns="http://www.w3.org/1998/Math/MathML">
              <apply><times/><ci>k</ci><ci>A</ci><ci>C</ci></apply>
            </math>
          </kineticLaw>
        </reaction>
      </listOfReactions>
    </comp:modelDefinition>
  </comp:listOfModelDefinitions>
</sbml>
)";

TEST(ImportFeatures, SubmodelsAreFlattenedIntoOneModel) {
    ImportedModel m;
    std::vector<ImportError> problems;
    ASSERT_EQ(importSbmlString(SUBMODEL_XML, m, problems), IMPORT_OK) << problemsText(problems);
    ASSERT_EQ(m.metab.size(), 2u);
    EXPECT_EQ(m.metab[0].id, "sub__A");
    EXPECT_EQ(m.metab[1].id, "sub__P");
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].id, "sub__R");
    EXPECT_EQ(m.steps[0].type, 3);
    EXPECT_EQ(m.steps[0].constants, std::vector<double>{0.5});
    EXPECT_EQ(m.volume, 2.0);
    ASSERT_FALSE(m.notes.empty());
    EXPECT_EQ(m.notes[0], "the model's submodels (SBML package 'comp') are flattened into one model");
}

// S with conversion factor 2 (the model's), T with its own factor 4: the
// metabolites hold S/2 and T/4, the laws read 2·S and 4·T, the
// stoichiometries stay as they are. dS/dt = 2·(-v), dT/dt = 4·v with
// v = k·S: the metabolites change by -v and +v.
TEST(ImportFeatures, ConversionFactorsScaleWhatTheMetaboliteHolds) {
    SbmlBuilder b = oneCompartment(1.0);
    b.species("S", 3.0);
    b.species("T", 1.0);
    b.parameter("k", 0.5);
    b.parameter("cf", 2.0);
    b.parameter("ct", 4.0);
    b.model().setConversionFactor("cf");
    b.model().getSpecies("T")->setConversionFactor("ct");
    b.reaction("R", {{"S", 1}}, {{"T", 1}}, "C*k*S*T");
    TempDir tmp;
    writeFile(tmp.file("cf.xml"), b.text());
    ImportedModel m = imported(b);
    const ImportedMetabolite& s = m.metab[static_cast<size_t>(metab(m, "S"))];
    const ImportedMetabolite& t = m.metab[static_cast<size_t>(metab(m, "T"))];
    EXPECT_EQ(s.conc, 1.5);
    EXPECT_EQ(t.conc, 0.25);
    EXPECT_EQ(s.factorId, "cf");
    EXPECT_EQ(t.factor, 4.0);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].stoich[static_cast<size_t>(metab(m, "S"))], -1);
    EXPECT_EQ(m.steps[0].stoich[static_cast<size_t>(metab(m, "T"))], 1);
    // The law reads the species' values: 2·x and 4·y.
    EXPECT_DOUBLE_EQ(userRate(m, m.steps[0], {{"S", 0.5}, {"T", 0.25}}), 0.5 * (2 * 0.5) * (4 * 0.25));

    PipelineRun run = runPipeline(tmp.file("cf.xml"), tmp.path(), {"--no-ss", "--no-report"});
    ASSERT_EQ(run.import.status, 0) << run.import.err;
    JsonValue side;
    ASSERT_TRUE(parseJson(run.sidecar, side)) << run.sidecar;
    const JsonValue& ms = side["metabolites"].items.at(static_cast<size_t>(metab(m, "S")));
    EXPECT_EQ(ms["conversion_factor"].text, "cf");
    EXPECT_EQ(ms["factor"].number, 2.0);

    b.model().getParameter("cf")->setValue(0.0);
    ImportedModel refused;
    std::vector<ImportError> problems;
    EXPECT_EQ(importSbmlString(b.text(), refused, problems), IMPORT_REFUSED);
    EXPECT_EQ(problemsText(problems),
              "species 'S': its conversion factor 'cf' is not a constant of non-zero value, which a stoichiometry "
              "must be\n");
}

// A compartment without spatial dimensions has no size: its species hold
// amounts, read by the laws as they are (no division), and the state is
// amounts.
TEST(ImportFeatures, ACompartmentWithoutDimensionsHoldsAmounts) {
    SbmlBuilder b;
    Compartment* c = b.compartment("P0", 1.0);
    c->unsetSize();
    c->setSpatialDimensions(0.0);
    b.speciesAmount("A", 3.0)->setCompartment("P0");
    b.speciesAmount("B", 0.0)->setCompartment("P0");
    b.model().getSpecies("A")->setHasOnlySubstanceUnits(false);
    b.parameter("k", 0.25);
    b.reaction("R", {{"A", 1}}, {{"B", 1}}, "k*A");
    ImportedModel m = imported(b);
    EXPECT_TRUE(m.amounts);
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "A"))].conc, 3.0);
    EXPECT_TRUE(m.metab[static_cast<size_t>(metab(m, "A"))].amount);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].type, 3);
    EXPECT_EQ(m.steps[0].constants, std::vector<double>{0.25});
    EXPECT_EQ(m.notes.at(0),
              "compartment 'P0' has no spatial dimensions: its species hold amounts, which its laws read as they are");
}

// A rate rule or an initial assignment without math has no effect: the
// quantity keeps its value, with a note.
TEST(ImportFeatures, RulesWithoutMathAreIgnoredWithANote) {
    SbmlBuilder b = oneCompartment(1.0);
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.parameter("k", 0.5)->setConstant(false);
    b.reaction("R", {{"A", 1}}, {{"P", 1}}, "C*k*A");
    b.model().createRateRule()->setVariable("k");
    b.model().createInitialAssignment()->setSymbol("A");
    ImportedModel m = imported(b);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].type, 3);
    EXPECT_EQ(m.steps[0].constants, std::vector<double>{0.5});
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "A"))].conc, 1.0);
    EXPECT_EQ(m.notes, std::vector<std::string>{"ignored, since they have no math and so no effect: rate rule for "
                                                "'k', initial assignment to 'A'"});
}

// A compartment whose size a rate rule (dC/dt = 1) or an assignment rule
// (C = 1 + t) gives: the state is amounts, the law reads the concentration
// n/C; degradation k·[A]·C gives n(t) = 2·exp(-k·t) either way.
TEST(ImportFeatures, ACompartmentOfVaryingSizeKeepsAmounts) {
    for (bool rate : {true, false}) {
        SbmlBuilder b = oneCompartment(1.0);
        b.model().getCompartment("C")->setConstant(false);
        b.species("A", 2.0);
        b.parameter("k", 0.5);
        b.reaction("R", {{"A", 1}}, {}, "k*A*C");
        if (rate) {
            RateRule* r = b.model().createRateRule();
            r->setVariable("C");
            setFormula(r, "1");
        } else {
            AssignmentRule* r = b.model().createAssignmentRule();
            r->setVariable("C");
            setFormula(r, "1 + time");
        }
        ImportedModel m = imported(b);
        EXPECT_TRUE(m.amounts) << rate;
        EXPECT_TRUE(m.metab[static_cast<size_t>(metab(m, "A"))].sizeVaries);
        std::string sidecar;
        const NumberTable dyn = run(b, {"--end", "2", "--points", "4", "--reltol", "1e-10", "--no-report"}, &sidecar);
        EXPECT_NE(sidecar.find("\"size\": 1, \"size_varies\": true, \"value\": \"amount\""), std::string::npos)
            << sidecar;
        // The assignment rule is recorded for the export, over the file's names.
        EXPECT_EQ(sidecar.find("\"size_rule\": \"((1) + time)\"}") != std::string::npos, !rate) << sidecar;
        const size_t a = column(dyn, "[A]");
        ASSERT_GE(dyn.rows.size(), 5u);
        for (size_t r = 0; r < 5; ++r) {
            const double t = dyn.rows[r][0], want = 2.0 * std::exp(-0.5 * t);
            EXPECT_NEAR(dyn.rows[r][a], want, 1e-7 * want) << rate << " at " << t;
            if (rate) { EXPECT_NEAR(dyn.rows[r][column(dyn, "[C]")], 1.0 + t, 1e-9) << t; }
        }
    }
}

// The size C = 1 + t read only through the concentration of its species
// (the law k·[A], no C in it) still reads time: dn/dt = -k·n/(1 + t) gives
// n(t) = 2·(1 + t)^-k.
TEST(ImportFeatures, ASizeOverTimeReadThroughItsSpeciesHasTheClock) {
    SbmlBuilder b = oneCompartment(1.0);
    b.model().getCompartment("C")->setConstant(false);
    b.species("A", 2.0);
    b.parameter("k", 0.5);
    b.reaction("R", {{"A", 1}}, {}, "k*A");
    AssignmentRule* r = b.model().createAssignmentRule();
    r->setVariable("C");
    setFormula(r, "1 + time");
    ImportedModel m = imported(b);
    EXPECT_TRUE(m.clock);
    const NumberTable dyn = run(b, {"--end", "2", "--points", "4", "--reltol", "1e-10", "--no-report"});
    const size_t a = column(dyn, "[A]");
    ASSERT_GE(dyn.rows.size(), 5u);
    for (size_t row = 0; row < 5; ++row) {
        const double t = dyn.rows[row][0], want = 2.0 * std::pow(1.0 + t, -0.5);
        EXPECT_NEAR(dyn.rows[row][a], want, 1e-7 * want) << t;
    }
}

// rateOf(A) in a rate rule: p changes as A does, p - p0 = A - A0, with A
// degraded by k·A (one compartment of size 2: rateOf reads the
// concentration's rate, the law over the size).
TEST(ImportFeatures, RateOfIsTheTargetsRate) {
    SbmlBuilder b = oneCompartment(2.0);
    b.species("A", 1.0);
    b.parameter("k", 0.5);
    b.parameter("p", 3.0)->setConstant(false);
    b.reaction("R", {{"A", 1}}, {}, "k*A*C");
    RateRule* r = b.model().createRateRule();
    r->setVariable("p");
    setFormula(r, "rateOf(A)");
    const NumberTable dyn = run(b, {"--end", "2", "--points", "4", "--reltol", "1e-10", "--no-report"});
    const size_t a = column(dyn, "[A]"), p = column(dyn, "[p]");
    ASSERT_GE(dyn.rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const double t = dyn.rows[i][0], A = std::exp(-0.5 * t);
        EXPECT_NEAR(dyn.rows[i][a], A, 1e-8) << t;
        EXPECT_NEAR(dyn.rows[i][p], 3.0 + A - 1.0, 1e-8) << t;
    }
    // A rate rule's own target, and a local parameter (a constant).
    SbmlBuilder c = oneCompartment(1.0);
    c.species("A", 1.0);
    c.parameter("q", 0.0)->setConstant(false);
    RateRule* q = c.model().createRateRule();
    q->setVariable("q");
    setFormula(q, "2");
    Reaction* prod = c.reaction("R", {}, {{"A", 1}}, "rateOf(q) + rateOf(k)");
    c.local(prod, "k", 7.0);
    ImportedModel m = imported(c);
    ASSERT_EQ(m.steps.size(), 2u);
    EXPECT_EQ(m.steps[0].type, 1) << "a constant rate";
    EXPECT_EQ(m.steps[0].constants, std::vector<double>{2.0});
}

// Nothing changes (parameters and an initial assignment only): the clock is
// the file's one internal metabolite, so the file runs and holds the model's
// constants.
TEST(ImportFeatures, AModelInWhichNothingChangesRunsWithTheClock) {
    SbmlBuilder b;
    b.parameter("k1", 0.0);
    b.parameter("k2", 0.3);
    InitialAssignment* ia = b.model().createInitialAssignment();
    ia->setSymbol("k1");
    setFormula(ia, "2.5*k2");
    ImportedModel m = imported(b);
    ASSERT_EQ(m.metab.size(), 1u);
    EXPECT_EQ(m.metab[0].name, "clock");
    EXPECT_EQ(m.nint, 1);
    EXPECT_DOUBLE_EQ(m.values.at("k1"), 0.75);
    EXPECT_EQ(m.notes, std::vector<std::string>{"nothing in the model changes during a run: the metabolite 'clock' "
                                                "(time: it grows at rate 1 from 0) is the file's only internal "
                                                "metabolite, and the steady-state search is off"});
    const NumberTable dyn = run(b, {"--end", "1", "--points", "2"});
    ASSERT_GE(dyn.rows.size(), 3u);
    EXPECT_NEAR(dyn.rows[2][column(dyn, "[clock]")], 1.0, 1e-9);
}

// Two compartments of 1e-15 and 2e-15 l: the state is amounts of about
// 1e-15 mol, and the default absolute tolerance is 1e-12 times the
// smallest size, so that first-order transport A -> B (rate k·[A]·C1,
// n_A = n0·exp(-k·t)) agrees with its analytic solution to 1e-6 relative
// (with 1e-12 the error test never bites). The sidecar records the
// tolerances; --abstol overrides.
TEST(ImportFeatures, WithAmountsTheAbsoluteToleranceFitsTheSmallestCompartment) {
    SbmlBuilder b = oneCompartment(1e-15);
    b.compartment("D", 2e-15);
    b.species("A", 1.0);
    b.species("B", 0.0)->setCompartment("D");
    b.parameter("k", 0.5);
    b.reaction("T", {{"A", 1}}, {{"B", 1}}, "k*A*C");
    std::string sidecar;
    const NumberTable dyn = run(b, {"--end", "2", "--points", "10", "--no-report"}, &sidecar);
    EXPECT_NE(sidecar.find("\"tolerances\": {\"relative\": 1e-06, \"absolute\": 1e-27},"), std::string::npos)
        << sidecar;
    const size_t a = column(dyn, "[A]"), bb = column(dyn, "[B]");
    ASSERT_GE(dyn.rows.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        const double t = dyn.rows[i][0], nA = 1e-15 * std::exp(-0.5 * t), nB = 1e-15 - nA;
        EXPECT_NEAR(dyn.rows[i][a], nA, 1e-6 * nA) << t;
        EXPECT_NEAR(dyn.rows[i][bb], nB, 1e-6 * std::max(nB, 1e-15 * 0.01)) << t;
    }
    TempDir tmp;
    writeFile(tmp.file("m.xml"), b.text());
    PipelineRun given = runPipeline(tmp.file("m.xml"), tmp.path(), {"--abstol", "1e-20", "--no-dyn"});
    ASSERT_EQ(given.import.status, 0) << given.import.err;
    EXPECT_NE(given.sim.find(" 1e-06 1e-20 1e-09 "), std::string::npos) << given.sim;
    EXPECT_NE(given.sidecar.find("\"absolute\": 1e-20}"), std::string::npos) << given.sidecar;
}

}  // namespace
