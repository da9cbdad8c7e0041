// enzolt-export as a command: what it refuses and how, and the task it
// records coming back through enzolt-import, the command line over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

std::string lineOf(const std::string& text, int n) {
    size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return text.substr(start, text.find('\n', start) - start);
}

// An SBML Level 3 Version 2 document around `model` (the model element).
std::string sbmlDocument(const std::string& model) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\">" +
           model + "</sbml>\n";
}

// The document `xml` in `tmp` imported (a.sim), exported and imported again
// (b.sim); false when a step fails. `a` and `b` are the two files without
// their title lines.
bool importExportImport(const TempDir& tmp, const std::string& xml, std::string& a, std::string& b) {
    if (runProcess(ENZOLT_IMPORT_EXE, {xml, "-o", "a.sim"}, tmp.path()).status != 0 ||
        runProcess(ENZOLT_EXPORT_EXE, {"a.sim", "-o", "b.xml"}, tmp.path()).status != 0 ||
        runProcess(ENZOLT_IMPORT_EXE, {"b.xml", "-o", "b.sim"}, tmp.path()).status != 0)
        return false;
    a = readFile(tmp.file("a.sim"));
    b = readFile(tmp.file("b.sim"));
    a.erase(a.find('\n') + 1, a.find('\n', a.find('\n') + 1) - a.find('\n'));
    b.erase(b.find('\n') + 1, b.find('\n', b.find('\n') + 1) - b.find('\n'));
    return true;
}

}  // namespace

TEST(ExportCommand, RefusesWhatItCannotReadWithItsReason) {
    TempDir tmp;
    writeFile(tmp.file("bad.sim"), "version 2.05\nbroken\n0 0\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, 1, "enzolt-export: no model file given\n"},
        {{"a.sim", "b.sim"}, 1, "enzolt-export: more than one model file: b.sim\n"},
        {{"--frobnicate", "a.sim"}, 1, "enzolt-export: unknown option or missing value: --frobnicate\n"},
        {{tmp.file("bad.sim")}, 1, "enzolt-export: cannot read " + tmp.file("bad.sim") + ": does not load (code "},
        {{sourcePath("examples/two-step.sim"), "--sidecar", tmp.file("none.json")},
         1,
         "enzolt-export: cannot read " + sourcePath("examples/two-step.sim") + ": cannot read the sidecar "},
    };
    for (const Case& c : cases) {
        ProcessResult r = runProcess(ENZOLT_EXPORT_EXE, c.args, tmp.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(r.out, "");
    }
    writeFile(tmp.file("bad.json"), "{\"metabolites\": [{\"name\": 3}], \"steps\": []}");
    ProcessResult r =
        runProcess(ENZOLT_EXPORT_EXE, {sourcePath("examples/two-step.sim"), "--sidecar", "bad.json"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the sidecar is not one the importer writes: metabolite 1 lacks a field"), std::string::npos)
        << r.err;
}

TEST(ExportCommand, TheRecordedTaskComesBackThroughTheImporterUnderItsCommandLine) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    TempDir tmp;
    const std::string sim =
        "version 2.05\nTask test\n1 2\n-1\n1\n3 0 step\n-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
        "0 0\n1 A\n0 B\nstep 0.25\n2\n0\nuM min\n1 1 40 7.5 1e-8 1e-14 1e-10 10 4 0\n"
        "0 0 0 0 0 0 0\n0 0 16 0 0 0 0 0 0\ntask.dat\n0 0 0 0 0\n";
    writeFile(tmp.file("task.sim"), sim);
    ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {"task.sim", "-o", "task.xml"}, tmp.path());
    ASSERT_EQ(ex.status, 0) << ex.err;
    const std::string xml = readFile(tmp.file("task.xml"));
    EXPECT_NE(xml.find("substanceUnits=\"micromole\""), std::string::npos);
    EXPECT_NE(xml.find("timeUnits=\"minute\""), std::string::npos);
    EXPECT_NE(xml.find("<p>Task test</p>"), std::string::npos);

    ProcessResult im = runProcess(ENZOLT_IMPORT_EXE, {"task.xml", "-o", "back.sim"}, tmp.path());
    ASSERT_EQ(im.status, 0) << im.err;
    const std::string back = readFile(tmp.file("back.sim"));
    EXPECT_EQ(lineOf(back, 1), "Task test");
    EXPECT_EQ(lineOf(back, 13), "uM min");
    EXPECT_EQ(lineOf(back, 14), "1 1 40 7.5 1e-08 1e-14 1e-10 10 4 0");
    EXPECT_EQ(lineOf(back, 15), "0 0 0 0 0 0 0");
    EXPECT_EQ(lineOf(back, 16), "0 0 16 0 0 0 0 0 0");
    EXPECT_EQ(lineOf(back, 17), "task.dat");

    im = runProcess(ENZOLT_IMPORT_EXE,
                    {"task.xml", "-o", "over.sim", "--end", "3", "--units", "mM", "s", "--data", "x.dat"}, tmp.path());
    ASSERT_EQ(im.status, 0) << im.err;
    const std::string over = readFile(tmp.file("over.sim"));
    EXPECT_EQ(lineOf(over, 13), "mM s");
    EXPECT_EQ(lineOf(over, 14), "1 1 40 3 1e-08 1e-14 1e-10 10 4 0");
    EXPECT_EQ(lineOf(over, 17), "x.dat");
}

// A user-defined tree may use one node twice; written out, each use is a
// copy, so a chain of squares doubles at every level. Such a law is refused
// at once with its step named, not written out without bound.
TEST(ExportCommand, RefusesALawThatWouldGrowWithoutBound) {
    TempDir tmp;
    const int nnodes = 120;  // node k squares node k+1; the last is the substrate
    std::string nodes = "F 43 1 0,";
    for (int k = 1; k < nnodes - 1; ++k) nodes += "O 42 " + std::to_string(k + 1) + " " + std::to_string(k + 1) + ",";
    nodes += "I 0 0 0,";
    const std::string sim =
        "version 2.05\nsquares\n1 2\n-1\n1\n35 0 R\n-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
        "0 0\n1 S\n0 P\n\fsquares\n" +
        std::to_string(nnodes) + " 2 0 0 1 1 0 0\n" + nodes + "\n1 S\n2 P\nR\n1\n0\nM s\n" +
        "0 1 10 1 1e-6 1e-12 1e-9 12 5 0\n0 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nsq.dat\n0 0 0 0 0\n";
    writeFile(tmp.file("sq.sim"), sim);
    ProcessResult r = runProcess(ENZOLT_EXPORT_EXE, {"sq.sim"}, tmp.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "enzolt-export: cannot export sq.sim: step 'R': its rate law is too large to write out\n");
    EXPECT_EQ(r.out, "");
}

// A step between external metabolites leaves the model in the analysis and
// has no constants in the file: without a sidecar that holds them it is
// left out, with a note.
TEST(ExportCommand, NotesAStepWithoutConstants) {
    TempDir tmp;
    const std::string sim =
        "version 2.05\ndrop\n2 3\n-1 0\n1 -1\n0 1\n3 0 used\n3 0 idle\n"
        "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n-2 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
        "0 0 0\n0 0 0\n1 A\n0 B\n0 C\nused 1\n1\n0\n0\nM s\n0 1 10 1 1e-6 1e-12 1e-9 12 5 0\n"
        "0 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nd.dat\n0 0 0 0 0\n";
    writeFile(tmp.file("d.sim"), sim);
    ProcessResult r = runProcess(ENZOLT_EXPORT_EXE, {"d.sim", "-o", "d.xml"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "enzolt-export: note: step 'idle' changes no internal metabolite, so the file holds no constants for it; "
              "it is not written\n");
    const std::string xml = readFile(tmp.file("d.xml"));
    EXPECT_NE(xml.find("<reaction id=\"used\""), std::string::npos);
    EXPECT_EQ(xml.find("idle"), std::string::npos);
}

// The importer derives the constants of a reversible Michaelis-Menten law
// from its polynomials, which rounds (Kmp 0.7 comes out 0.6999999999999998);
// the constants the reaction records come back exactly, and without the
// record the derived ones are what the importer gives.
TEST(ExportCommand, RecordedConstantsComeBackExactly) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    TempDir tmp;
    writeFile(tmp.file("rmm.sim"),
              "version 2.05\nrmm\n1 2\n-1\n1\n22 0 step\n-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0\n1 S\n1 P\n"
              "step 0.3 0.7 1.1 0.13\n2\n0\nmM s\n0 1 10 1 1e-6 1e-12 1e-9 12 5 0\n0 0 0 0 0 0 0\n"
              "0 0 12 0 0 0 0 0 0\nr.dat\n0 0 0 0 0\n");
    ASSERT_EQ(runProcess(ENZOLT_EXPORT_EXE, {"rmm.sim", "-o", "rmm.xml"}, tmp.path()).status, 0);
    std::string xml = readFile(tmp.file("rmm.xml"));
    ASSERT_EQ(runProcess(ENZOLT_IMPORT_EXE, {"rmm.xml", "-o", "a.sim"}, tmp.path()).status, 0);
    EXPECT_EQ(lineOf(readFile(tmp.file("a.sim")), 10), "step 0.3 0.7 1.1 0.13");
    const size_t at = xml.find("<enzolt:law");
    ASSERT_NE(at, std::string::npos);
    xml.erase(at, xml.find("/>", at) + 2 - at);
    writeFile(tmp.file("bare.xml"), xml);
    ASSERT_EQ(runProcess(ENZOLT_IMPORT_EXE, {"bare.xml", "-o", "b.sim"}, tmp.path()).status, 0);
    EXPECT_EQ(lineOf(readFile(tmp.file("b.sim")), 10), "step 0.3 0.6999999999999998 1.1 0.12999999999999998");
}

// A compartment whose size a rate rule changes is a metabolite that the
// importer lists after the species, and the analysis puts it between them;
// the file's orders travel in the task annotation, so the document gives
// the same file again.
TEST(ExportCommand, TheFilesOrderOfMetabolitesAndStepsComesBack) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    TempDir tmp;
    auto ref = [](const std::string& list, const std::vector<std::string>& species) {
        std::string t = "<" + list + ">";
        for (const std::string& s : species)
            t += "<speciesReference species=\"" + s + "\" stoichiometry=\"1\" constant=\"true\"/>";
        return t + "</" + list + ">";
    };
    auto product = [](const std::vector<std::string>& names) {
        std::string t = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><times/>";
        for (const std::string& n : names) t += n == "-1" ? "<cn type=\"integer\">-1</cn>" : "<ci>" + n + "</ci>";
        return t + "</apply></math>";
    };
    auto reaction = [&](const std::string& id, const std::vector<std::string>& from, const std::vector<std::string>& to,
                        const std::vector<std::string>& law) {
        return "<reaction id=\"" + id + "\" reversible=\"false\">" + ref("listOfReactants", from) +
               ref("listOfProducts", to) + "<kineticLaw>" + product(law) + "</kineticLaw></reaction>";
    };
    auto species = [](const std::string& id, const std::string& amount) {
        return "<species id=\"" + id + "\" compartment=\"C\" initialAmount=\"" + amount +
               "\" hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/>";
    };
    writeFile(
        tmp.file("grow.xml"),
        sbmlDocument("<model id=\"grow\"><listOfCompartments><compartment id=\"C\" size=\"1\" spatialDimensions=\"3\" "
                     "constant=\"false\"/></listOfCompartments><listOfSpecies>" +
                     species("S1", "1") + species("S2", "2") + species("S3", "1") +
                     "</listOfSpecies><listOfParameters><parameter id=\"k1\" value=\"0.75\" constant=\"true\"/>"
                     "<parameter id=\"k2\" value=\"0.25\" constant=\"true\"/><parameter id=\"p1\" value=\"0.1\" "
                     "constant=\"true\"/></listOfParameters><listOfRules><rateRule variable=\"C\">" +
                     product({"-1", "C", "p1"}) + "</rateRule></listOfRules><listOfReactions>" +
                     reaction("r1", {"S1", "S2"}, {"S3"}, {"C", "k1", "S1", "S2"}) +
                     reaction("r2", {"S3"}, {"S1", "S2"}, {"C", "k2", "S3"}) + "</listOfReactions></model>"));
    std::string a, b;
    ASSERT_TRUE(importExportImport(tmp, "grow.xml", a, b));
    EXPECT_EQ(lineOf(a, 15) + "," + lineOf(a, 16), "1 S1,1 C");
    EXPECT_EQ(b, a);
}

// An event's priority is written when the file names it, 0 (the default)
// included, so that the importer writes it back; left out when the file
// does not name it.
TEST(ExportCommand, AnEventsPriorityIsWrittenWhenTheFileNamesIt) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    struct Case {
        const char* option;
        bool priority;
    };
    for (const Case& c : {Case{" priority 0", true}, Case{" priority 2", true}, Case{"", false}}) {
        SCOPED_TRACE(c.option);
        TempDir tmp;
        writeFile(tmp.file("ev.sim"), readFile(sourcePath("examples/two-step.sim")) + "[events 1]\nevent dose" +
                                          c.option + "\n  when time >= 2.5\n  set A = A + 1\nend\n");
        ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {"ev.sim", "-o", "ev.xml"}, tmp.path());
        ASSERT_EQ(ex.status, 0) << ex.err;
        EXPECT_EQ(readFile(tmp.file("ev.xml")).find("<priority>") != std::string::npos, c.priority);
        ASSERT_EQ(runProcess(ENZOLT_IMPORT_EXE, {"ev.xml", "-o", "back.sim"}, tmp.path()).status, 0);
        const std::string back = readFile(tmp.file("back.sim"));
        EXPECT_NE(back.find(std::string("event dose") + c.option + "\n"), std::string::npos) << back;
    }
}

// A species both reactant and product (2 A -> A) is written with its net
// stoichiometry, and the constant law of that reaction would then match a
// built-in type; the reaction records that its law was user-defined, so it
// comes back as the same function and the same file.
TEST(ExportCommand, AUserDefinedLawStaysOneThroughTheDocument) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    TempDir tmp;
    writeFile(tmp.file("net.xml"),
              sbmlDocument(
                  "<model id=\"net\"><listOfCompartments><compartment id=\"C\" size=\"1\" spatialDimensions=\"3\" "
                  "constant=\"true\"/></listOfCompartments><listOfSpecies><species id=\"A\" compartment=\"C\" "
                  "initialAmount=\"5\" hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/>"
                  "</listOfSpecies><listOfReactions><reaction id=\"J0\" reversible=\"false\"><listOfReactants>"
                  "<speciesReference species=\"A\" stoichiometry=\"2\" constant=\"true\"/></listOfReactants>"
                  "<listOfProducts><speciesReference species=\"A\" stoichiometry=\"1\" constant=\"true\"/>"
                  "</listOfProducts><kineticLaw><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><cn>0.5</cn></math>"
                  "</kineticLaw></reaction></listOfReactions></model>"));
    std::string a, b;
    ASSERT_TRUE(importExportImport(tmp, "net.xml", a, b));
    EXPECT_EQ(lineOf(a, 3), "35 0 J0");
    EXPECT_EQ(b, a);
}

// A compartment whose size an assignment rule gives is written with that
// rule, from the sidecar's record of it, so that the document gives the same
// file and sidecar again: a rule over time and a constant, alone and of size
// 1 at time 0 (which without the rule reads as a compartment without a
// size), and one that also reads a species of another compartment. A record
// that does not read back leaves the size at time 0, with a note that says
// why.
TEST(ExportCommand, ACompartmentSizedByAnAssignmentRuleComesBackWithItsRule) {
    if (std::string(ENZOLT_IMPORT_EXE).empty()) GTEST_SKIP() << "enzolt-import is not built";
    const std::string time =
        "<csymbol encoding=\"text\" definitionURL=\"http://www.sbml.org/sbml/symbols/time\">t"
        "</csymbol>";
    const std::string gTime = "<apply><times/><ci>g</ci>" + time + "</apply>";
    const std::string b =
        "<species id=\"B\" name=\"B\" compartment=\"D\" initialAmount=\"1\" "
        "hasOnlySubstanceUnits=\"false\" boundaryCondition=\"true\" constant=\"true\"/>";
    struct Case {
        std::string otherCompartment, otherSpecies, modifiers, rule, record;
    };
    const std::vector<Case> cases = {
        {"", "", "", "<apply><plus/><cn>1</cn>" + gTime + "</apply>", "((1) + ((0.25) * time))"},
        {"<compartment id=\"D\" size=\"2\" spatialDimensions=\"3\" constant=\"true\"/>", b,
         "<listOfModifiers><modifierSpeciesReference species=\"B\"/></listOfModifiers>",
         "<apply><plus/>" + gTime + "<ci>B</ci></apply>", "(((0.25) * time) + (B * (0.5)))"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        TempDir tmp;
        writeFile(tmp.file("swell.xml"),
                  sbmlDocument("<model id=\"swell\"><listOfCompartments><compartment id=\"C\" spatialDimensions=\"3\" "
                               "constant=\"false\"/>" +
                               c.otherCompartment +
                               "</listOfCompartments><listOfSpecies><species id=\"A\" name=\"A\" compartment=\"C\" "
                               "initialAmount=\"3\" hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" "
                               "constant=\"false\"/>" +
                               c.otherSpecies +
                               "</listOfSpecies><listOfParameters><parameter id=\"g\" value=\"0.25\" "
                               "constant=\"true\"/><parameter id=\"k\" value=\"0.5\" constant=\"true\"/>"
                               "</listOfParameters><listOfRules><assignmentRule variable=\"C\"><math "
                               "xmlns=\"http://www.w3.org/1998/Math/MathML\">" +
                               c.rule +
                               "</math></assignmentRule></listOfRules><listOfReactions><reaction id=\"R\" "
                               "reversible=\"false\"><listOfReactants><speciesReference species=\"A\" "
                               "stoichiometry=\"1\" constant=\"true\"/></listOfReactants>" +
                               c.modifiers +
                               "<kineticLaw><math "
                               "xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><times/><ci>k</ci><ci>A</ci>"
                               "</apply></math></kineticLaw></reaction></listOfReactions></model>"));
        std::string a, again;
        ASSERT_TRUE(importExportImport(tmp, "swell.xml", a, again));
        EXPECT_EQ(again, a);
        const std::string sidecar = readFile(tmp.file("a.import.json"));
        EXPECT_NE(sidecar.find("\"size_rule\": \"" + c.record + "\"}"), std::string::npos) << sidecar;
        EXPECT_EQ(readFile(tmp.file("b.import.json")), sidecar);
        const std::string xml = readFile(tmp.file("b.xml"));
        EXPECT_NE(xml.find("<compartment id=\"C\" spatialDimensions=\"3\" constant=\"false\"/>"), std::string::npos)
            << xml;
        EXPECT_NE(xml.find("<assignmentRule variable=\"C\">"), std::string::npos) << xml;

        std::string unread = sidecar;
        unread.replace(unread.find("time)"), 4, "Q");
        writeFile(tmp.file("a.import.json"), unread);
        ProcessResult ex = runProcess(ENZOLT_EXPORT_EXE, {"a.sim", "-o", "c.xml"}, tmp.path());
        ASSERT_EQ(ex.status, 0) << ex.err;
        EXPECT_NE(ex.err.find("enzolt-export: note: the size of compartment 'C' varies through a rule that the laws "
                              "hold in place and whose record in the sidecar does not read ('Q' is no metabolite); it "
                              "is written with its size at time 0\n"),
                  std::string::npos)
            << ex.err;
        EXPECT_EQ(readFile(tmp.file("c.xml")).find("<assignmentRule"), std::string::npos);
    }
}
