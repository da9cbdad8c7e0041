// How initial assignments, assignment and rate rules, time and several
// compartments map onto a simulation file: each with a small model, the
// values and laws the importer builds, and where it matters the program's
// own run of the written file (the clock, the conservation of a transport
// step). Also the sidecar, the units a model declares and --keep-laws.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "import/importcheck.h"
#include "import/json.h"
#include "import/pipeline.h"
#include "import/sbmlbuilder.h"
#include "support/testsupport.h"
#include "tools/import/sbmlimport.h"

namespace {

void initialAssignment(SbmlBuilder& b, const std::string& symbol, const std::string& formula) {
    InitialAssignment* a = b.model().createInitialAssignment();
    a->setSymbol(symbol);
    setFormula(a, formula);
}

void assignmentRule(SbmlBuilder& b, const std::string& variable, const std::string& formula) {
    AssignmentRule* r = b.model().createAssignmentRule();
    r->setVariable(variable);
    setFormula(r, formula);
}

void rateRule(SbmlBuilder& b, const std::string& variable, const std::string& formula) {
    RateRule* r = b.model().createRateRule();
    r->setVariable(variable);
    setFormula(r, formula);
}

const ImportedStep& step(const ImportedModel& m, const std::string& name) {
    for (const ImportedStep& s : m.steps)
        if (s.name == name) return s;
    ADD_FAILURE() << "no step " << name;
    return m.steps.front();
}

// A -> P by k*A*C in compartment C of size 2.
SbmlBuilder chain() {
    SbmlBuilder b = oneCompartment(2.0);
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.parameter("k", 0.5);
    b.reaction("R", {{"A", 1}}, {{"P", 1}}, "k*A*C");
    return b;
}

// Initial values evaluated in dependency order: A from p, p from q and the
// compartment, with piecewise math (evaluated once, at time 0).
TEST(ImportRules, InitialAssignmentsAreEvaluatedInDependencyOrder) {
    SbmlBuilder b = chain();
    b.parameter("q", 3.0);
    b.parameter("p", 0.0);
    initialAssignment(b, "A", "2*p");
    initialAssignment(b, "p", "piecewise(q*C, q > 1, 0)");
    initialAssignment(b, "k", "q/4");
    ImportedModel m = imported(b);
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "A"))].conc, 12.0);
    EXPECT_EQ(m.values.at("p"), 6.0);
    ASSERT_EQ(m.steps[0].type, 3);
    EXPECT_EQ(m.steps[0].constants, std::vector<double>{0.75});
}

// A rule over constants is folded: the law becomes mass action with k = 2q.
TEST(ImportRules, AnAssignmentRuleOverConstantsIsFolded) {
    SbmlBuilder b = chain();
    b.parameter("q", 0.125);
    b.model().getParameter("k")->setConstant(false);
    assignmentRule(b, "k", "2*q");
    ImportedModel m = imported(b);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].type, 3);
    EXPECT_EQ(m.steps[0].constants, std::vector<double>{0.25});
    EXPECT_EQ(m.values.at("k"), 0.25);
    EXPECT_TRUE(m.notes.empty());
}

// A rule that reads a species is substituted into the law; the species it
// reads becomes a modifier; an assigned species is no metabolite.
TEST(ImportRules, AnAssignmentRuleOverASpeciesIsSubstituted) {
    SbmlBuilder b = chain();
    b.species("E", 3.0)->setBoundaryCondition(true);
    b.species("F", 0.0)->unsetInitialConcentration();
    b.model().getSpecies("F")->setBoundaryCondition(true);
    b.model().getParameter("k")->setConstant(false);
    assignmentRule(b, "F", "E/(1 + P)");
    assignmentRule(b, "k", "0.5*F");
    ImportedModel m = imported(b);
    EXPECT_EQ(m.metab.size(), 3u);  // A, P, E
    const ImportedStep& s = m.steps[0];
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.modifiers, std::vector<int>{metab(m, "E")});
    EXPECT_NEAR(userRate(m, s, {{"A", 0.8}, {"P", 1.5}, {"E", 3.0}}), 0.5 * 3.0 / 2.5 * 0.8, 1e-15);
    EXPECT_TRUE(m.readOuts.empty());
}

// A rule nothing reads is a read-out: not simulated, named in a note.
TEST(ImportRules, ARuleNothingReadsIsAReadOut) {
    SbmlBuilder b = chain();
    b.parameter("total", 0.0)->setConstant(false);
    assignmentRule(b, "total", "A + P");
    ImportedModel m = imported(b);
    EXPECT_EQ(m.readOuts, std::vector<std::string>{"total"});
    EXPECT_EQ(m.metab.size(), 2u);
    EXPECT_EQ(m.values.count("total"), 0u);
    ASSERT_EQ(m.notes.size(), 1u);
    EXPECT_EQ(m.notes[0], "not simulated, since nothing reads them (assignment rules): 'total'");
}

// A rate rule on a parameter: the parameter becomes an internal metabolite
// changed by a step of the rule's math, which the law reads.
TEST(ImportRules, ARateRuleOnAParameterBecomesAStep) {
    SbmlBuilder b = chain();
    b.model().getParameter("k")->setConstant(false);
    b.parameter("d", 0.25);
    rateRule(b, "k", "-d*k");
    ImportedModel m = imported(b);
    const int k = metab(m, "k");
    EXPECT_TRUE(m.metab[static_cast<size_t>(k)].internal);
    EXPECT_EQ(m.metab[static_cast<size_t>(k)].conc, 0.5);
    EXPECT_EQ(m.metab[static_cast<size_t>(k)].origin, MetaboliteOrigin::Parameter);
    const ImportedStep& rule = step(m, "rate_k");
    EXPECT_EQ(rule.origin, StepOrigin::RateRule);
    EXPECT_EQ(rule.products, std::vector<int>{k});
    EXPECT_EQ(rule.stoich[static_cast<size_t>(k)], 1);
    EXPECT_NEAR(userRate(m, rule, {{"k", 0.4}}), -0.1, 1e-16);
    const ImportedStep& r = step(m, "R");
    EXPECT_EQ(r.stoich[static_cast<size_t>(k)], 0);
    EXPECT_NEAR(userRate(m, r, {{"A", 2.0}, {"P", 0.0}, {"k", 0.4}}), 0.8, 1e-15);
}

// A rate rule on a species in amounts over a concentration state is
// divided by the size; a constant rate is the built-in constant rate.
TEST(ImportRules, ARateRuleOnASpeciesIsInTheWrittenUnits) {
    SbmlBuilder b = chain();
    b.species("S", 1.0)->setHasOnlySubstanceUnits(true);
    rateRule(b, "S", "3");
    ImportedModel m = imported(b);
    const ImportedStep& rule = step(m, "rate_S");
    EXPECT_EQ(rule.type, 1);
    EXPECT_EQ(rule.constants, std::vector<double>{1.5});
}

// Time: a clock metabolite grows at rate 1 (built-in constant rate), read by
// the law as a modifier; the steady state is off. The program's time course
// has the clock equal to time.
TEST(ImportRules, TimeIsAClockMetabolite) {
    SbmlBuilder b = chain();
    b.species("clock", 0.0)->setBoundaryCondition(true);  // the added names avoid the model's ids
    b.reaction("R2", {{"A", 1}}, {}, "k*A*C*exp(-time)");
    ImportedModel m = imported(b);
    ASSERT_TRUE(m.clock);
    const int c = metab(m, "clock1");
    EXPECT_EQ(m.metab[static_cast<size_t>(c)].origin, MetaboliteOrigin::Clock);
    const ImportedStep& tick = step(m, "clock1");
    EXPECT_EQ(tick.origin, StepOrigin::Clock);
    EXPECT_EQ(tick.type, 1);
    EXPECT_EQ(tick.constants, std::vector<double>{1.0});
    EXPECT_EQ(step(m, "R2").modifiers, std::vector<int>{c});
    EXPECT_NEAR(userRate(m, step(m, "R2"), {{"A", 2.0}, {"clock1", 1.0}}), 0.5 * 2.0 * std::exp(-1.0), 1e-15);

    TempDir tmp;
    writeFile(tmp.file("clock.xml"), b.text());
    PipelineRun run = runPipeline(tmp.file("clock.xml"), tmp.path(), {"--end", "2", "--points", "4", "--no-report"});
    ASSERT_EQ(run.import.status, 0) << run.import.err;
    EXPECT_NE(run.import.err.find("note: the model reads time"), std::string::npos);
    EXPECT_NE(run.sim.find("\n0 1 4 2 1e-06 1e-12 1e-09 12 5 0\n"), std::string::npos) << "steady state off";
    NumberTable dyn;
    ASSERT_TRUE(readTimeCourse(run.dyn, dyn)) << run.dyn;
    size_t col = 0;
    while (col < dyn.titles.size() && dyn.titles[col] != "[clock1]") ++col;
    ASSERT_LT(col, dyn.titles.size());
    for (const auto& row : dyn.rows) EXPECT_NEAR(row[col], row[0], 1e-9);
}

// Two compartments: the state is in amounts, the law reads concentrations,
// a transport step is mass action on amounts, and the program's analysis
// finds the conserved total (amount of A + amount of B = 2 + 0.5).
TEST(ImportRules, TwoCompartmentsKeepAmountsAndTheirConservation) {
    SbmlBuilder b = oneCompartment(2.0);
    b.compartment("D", 0.5);
    b.species("A", 1.0);
    b.species("B", 1.0)->setCompartment("D");
    b.parameter("k", 0.3);
    b.parameter("kr", 0.1);
    b.reaction("T", {{"A", 1}}, {{"B", 1}}, "C*k*A - D*kr*B");
    ImportedModel m = imported(b);
    ASSERT_TRUE(m.amounts);
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "A"))].conc, 2.0);
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "B"))].conc, 0.5);
    const ImportedStep& t = m.steps[0];
    EXPECT_EQ(t.type, 4);
    ASSERT_EQ(t.constants.size(), 2u);
    EXPECT_DOUBLE_EQ(t.constants[0], 0.3);
    EXPECT_DOUBLE_EQ(t.constants[1], 0.1);

    TempDir tmp;
    writeFile(tmp.file("two.xml"), b.text());
    PipelineRun run = runPipeline(tmp.file("two.xml"), tmp.path(), {"--end", "1", "--points", "2"});
    ASSERT_EQ(run.import.status, 0) << run.import.err;
    const std::string report = readFile(tmp.file("model.txt"));
    EXPECT_NE(report.find("\nCONSERVATION RELATIONSHIPS\n  [A] + [B] = 2.5 mol\n"), std::string::npos) << report;
    EXPECT_NE(run.sim.find("\nmol s\n"), std::string::npos) << "the substance unit with amounts";
    JsonValue side;
    ASSERT_TRUE(parseJson(run.sidecar, side)) << run.sidecar;
    ASSERT_EQ(side["metabolites"].items.size(), 2u);
    EXPECT_EQ(side["metabolites"].items[1]["compartment"].text, "D");
    EXPECT_EQ(side["metabolites"].items[1]["size"].number, 0.5);
    EXPECT_EQ(side["metabolites"].items[1]["value"].text, "amount");
}

// The sidecar of a small model, whole: metabolites and steps in file order,
// their origins, laws and derived constants, units, notes.
TEST(ImportRules, TheSidecarDescribesTheWrittenFile) {
    SbmlBuilder b = chain();
    b.model().getSpecies("A")->setName("substrate \"A\"");
    b.model().getParameter("k")->setConstant(false);
    rateRule(b, "k", "-0.5*k");
    b.parameter("y", 0.0)->setConstant(false);
    assignmentRule(b, "y", "2*P");
    TempDir tmp;
    writeFile(tmp.file("m.xml"), b.text());
    ProcessResult r = runImporter({"m.xml", "-o", "m.sim"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "enzolt-import: note: not simulated, since nothing reads them (assignment rules): 'y'\n");
    EXPECT_EQ(readFile(tmp.file("m.import.json")),
              "{\n"
              "  \"metabolites\": [\n"
              "    {\"name\": \"A\", \"sbml_id\": \"A\", \"sbml_name\": \"substrate \\\"A\\\"\", \"compartment\": "
              "\"C\", \"size\": 2, \"value\": \"concentration\"},\n"
              "    {\"name\": \"k\", \"sbml_id\": \"k\", \"sbml_name\": \"\", \"compartment\": \"\", \"size\": 1, "
              "\"value\": \"concentration\"},\n"
              "    {\"name\": \"P\", \"sbml_id\": \"P\", \"sbml_name\": \"\", \"compartment\": \"C\", \"size\": 2, "
              "\"value\": \"concentration\"}\n"
              "  ],\n"
              "  \"steps\": [\n"
              "    {\"name\": \"R\", \"origin\": \"reaction\", \"sbml_id\": \"R\", \"law\": \"user-defined\", "
              "\"derived\": {\"C\": 2}},\n"
              "    {\"name\": \"rate_k\", \"origin\": \"rate rule\", \"sbml_id\": \"k\", \"law\": \"user-defined\", "
              "\"derived\": {}}\n"
              "  ],\n"
              "  \"units\": {\"concentration\": \"M\", \"time\": \"s\"},\n"
              "  \"notes\": [\n"
              "    \"not simulated, since nothing reads them (assignment rules): 'y'\"\n"
              "  ]\n"
              "}\n");
    ProcessResult out = runImporter({"m.xml", "--sidecar", "side.json"}, tmp.path());
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(readFile(tmp.file("side.json")), readFile(tmp.file("m.import.json")));
}

// Units the model declares: mmol per litre and minutes give mM and min;
// --units still overrides; undeclared units stay M s.
TEST(ImportRules, DeclaredUnitsNameTheWrittenUnits) {
    SbmlBuilder b = chain();
    UnitDefinition* mmol = b.model().createUnitDefinition();
    mmol->setId("mmol");
    Unit* u = mmol->createUnit();
    u->setKind(UNIT_KIND_MOLE);
    u->setScale(-3);
    u->setExponent(1);
    u->setMultiplier(1);
    UnitDefinition* minute = b.model().createUnitDefinition();
    minute->setId("minute");
    u = minute->createUnit();
    u->setKind(UNIT_KIND_SECOND);
    u->setScale(0);
    u->setExponent(1);
    u->setMultiplier(60);
    b.model().setSubstanceUnits("mmol");
    b.model().setVolumeUnits("litre");
    b.model().setTimeUnits("minute");
    TempDir tmp;
    writeFile(tmp.file("u.xml"), b.text());
    EXPECT_NE(runImporter({"u.xml"}, tmp.path()).out.find("\nmM min\n"), std::string::npos);
    EXPECT_NE(runImporter({"u.xml", "--units", "uM", "h"}, tmp.path()).out.find("\nuM h\n"), std::string::npos);
    writeFile(tmp.file("plain.xml"), chain().text());
    EXPECT_NE(runImporter({"plain.xml"}, tmp.path()).out.find("\nM s\n"), std::string::npos);
}

// --keep-laws: a law that is mass action stays a user-defined function with
// the model's constants by name.
TEST(ImportRules, KeepLawsWritesEveryLawAsAUserFunction) {
    ImportChoices keep;
    keep.keepLaws = true;
    ImportedModel m = imported(chain(), keep);
    const ImportedStep& s = m.steps[0];
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.constantNames, (std::vector<std::string>{"k", "C"}));
    EXPECT_NEAR(userRate(m, s, {{"A", 0.8}, {"P", 0.0}}), 0.5 * 0.8, 1e-16);
    EXPECT_EQ(imported(chain()).steps[0].type, 3);
}

}  // namespace
