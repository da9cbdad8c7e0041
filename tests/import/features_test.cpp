// SBML features the importer maps instead of refusing: submodels flattened
// into one model, constant conversion factors, compartments without
// spatial dimensions, and rules without math. Each with a small model, what
// the importer builds, and its note or sidecar record.
#include <gtest/gtest.h>

#include "import/importcheck.h"
#include "import/json.h"
#include "import/pipeline.h"
#include "import/sbmlbuilder.h"
#include "support/testsupport.h"
#include "tools/import/sbmlimport.h"

namespace {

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

}  // namespace
