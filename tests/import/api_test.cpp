// The importer as a library: the texts it returns are enzolt-import's files
// byte for byte (from a path or from the text), options by name with the
// command line's checks, and every problem of a refusal, structured.
#include <gtest/gtest.h>

#include "import/pipeline.h"
#include "import/sbmlbuilder.h"
#include "support/testsupport.h"
#include "tools/import/sbmlimportapi.h"

namespace {

// Two compartments (amounts, a note-free import) and a read-out (a note).
SbmlBuilder model() {
    SbmlBuilder b = oneCompartment(2.0);
    b.compartment("D", 0.5);
    b.species("A", 1.0);
    b.species("B", 0.0)->setCompartment("D");
    b.parameter("k", 0.3);
    b.parameter("y", 0.0)->setConstant(false);
    AssignmentRule* r = b.model().createAssignmentRule();
    r->setVariable("y");
    std::unique_ptr<ASTNode> math(SBML_parseL3Formula("2*B"));
    r->setMath(math.get());
    b.reaction("T", {{"A", 1}}, {{"B", 1}}, "C*k*A");
    return b;
}

TEST(ImportLibrary, TheTextsAreTheProgramsFiles) {
    TempDir tmp;
    writeFile(tmp.file("m.xml"), model().text());
    const std::vector<std::string> args = {"--end", "3", "--points", "6", "--no-ss", "--title", "Two"};
    PipelineRun run = runPipeline(tmp.file("m.xml"), tmp.path(), args);
    ASSERT_EQ(run.import.status, 0) << run.import.err;

    SbmlImportOptions o;
    o.end = 3;
    o.points = 6;
    o.ss = false;
    o.title = "Two";
    o.outputName = tmp.file("model.sim");
    const SbmlImportResult fromPath = importSbmlPath(tmp.file("m.xml"), o);
    ASSERT_EQ(fromPath.status, SBML_IMPORT_OK);
    EXPECT_EQ(fromPath.simulation, run.sim);
    EXPECT_EQ(fromPath.sidecar, run.sidecar);
    EXPECT_EQ(fromPath.notes, std::vector<std::string>{"not simulated, since nothing reads them (assignment "
                                                       "rules): 'y'"});
    EXPECT_TRUE(fromPath.warnings.empty());
    EXPECT_TRUE(fromPath.problems.empty());

    const SbmlImportResult fromText = importSbmlText(model().text(), o);
    ASSERT_EQ(fromText.status, SBML_IMPORT_OK);
    EXPECT_EQ(fromText.simulation, run.sim);
    EXPECT_EQ(fromText.sidecar, run.sidecar);
}

TEST(ImportLibrary, DefaultsFollowTheSourceAndTheModel) {
    SbmlBuilder b = model();
    b.model().setName("");
    const SbmlImportResult r = importSbmlText(b.text());
    ASSERT_EQ(r.status, SBML_IMPORT_OK);
    // The model's id as the title, the source's name for the data file, the
    // substance unit with amounts, a tolerance scaled by the smallest size.
    EXPECT_EQ(r.simulation.substr(0, 15), "version 2.05\nm\n") << r.simulation;
    EXPECT_NE(r.simulation.find("\nmol s\n0 1 100 10 1e-06 5e-13 1e-09 12 5 1\n"), std::string::npos) << r.simulation;
    EXPECT_NE(r.simulation.find("\nmodel.dat\n"), std::string::npos) << r.simulation;
}

TEST(ImportLibrary, OptionsOutOfRangeAndRefusalsListEveryProblem) {
    SbmlImportOptions o;
    o.end = -1;
    o.colwidth = 70;
    o.concUnit = "mM";
    SbmlImportResult bad = importSbmlText(model().text(), o);
    EXPECT_EQ(bad.status, SBML_IMPORT_BAD_OPTION);
    std::vector<std::string> texts;
    for (const SbmlProblem& p : bad.problems) texts.push_back(p.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"--end needs a positive number", "--colwidth needs a width from 8 to 60",
                                               "--units needs two blank-free words of at most 31 characters"}));
    EXPECT_TRUE(bad.simulation.empty());

    SbmlBuilder b = model();
    b.reaction("R2", {{"A", 1}}, {}, "k*abs(A)");
    b.model().createConstraint();
    const SbmlImportResult refused = importSbmlText(b.text());
    EXPECT_EQ(refused.status, SBML_IMPORT_REFUSED);
    ASSERT_EQ(refused.problems.size(), 2u);
    EXPECT_EQ(refused.problems[0].element, "constraint");
    EXPECT_EQ(refused.problems[1].element, "reaction 'R2'");
    EXPECT_EQ(refused.problems[1].reason, "kinetic law uses abs, which a rate law cannot express");
    EXPECT_TRUE(refused.simulation.empty() && refused.sidecar.empty());

    const SbmlImportResult unreadable = importSbmlText("<sbml");
    EXPECT_EQ(unreadable.status, SBML_IMPORT_UNREADABLE);
    EXPECT_FALSE(unreadable.problems.empty());
}

}  // namespace
