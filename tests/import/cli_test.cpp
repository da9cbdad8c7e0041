// The enzolt-import command: its whole output for a small model, the task
// options it writes, usage errors, refusals and unreadable files, each with
// its exact text and exit status.
#include <gtest/gtest.h>

#include <chrono>

#include "import/pipeline.h"
#include "import/sbmlbuilder.h"
#include "support/testsupport.h"

namespace {

const std::string twoStep = sourcePath("tests/import/data/two-step.xml");

// Supply, first-order removal to an external metabolite listed first, and a
// saturable leak (a user-defined law): the file in analysed order with the
// definition block after the metabolite lines and the default tasks.
TEST(ImportCommand, WritesTheSimulationFileOnStandardOutput) {
    TempDir tmp;
    ProcessResult r = runImporter({twoStep}, tmp.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, readFile(sourcePath("tests/import/data/two-step.sim")));
}

TEST(ImportCommand, TaskOptionsGoToTheOptionLines) {
    TempDir tmp;
    ProcessResult r = runImporter({twoStep,       "-o",       "two.sim",  "--title", "Imported pathway",
                                   "--end",       "5",        "--points", "50",      "--reltol",
                                   "1e-8",        "--abstol", "1e-14",    "--ssres", "1e-10",
                                   "--adams",     "6",        "--bdf",    "4",       "--colwidth",
                                   "16",          "--units",  "mM",       "min",     "--no-ss",
                                   "--no-report", "--trace"},
                                  tmp.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::string want = readFile(sourcePath("tests/import/data/two-step.sim"));
    want.replace(want.find("Two-step example"), 16, "Imported pathway");
    want.replace(want.find("M s\n"), std::string::npos,
                 "mM min\n"
                 "1 1 50 5 1e-08 1e-14 1e-10 6 4 0\n"
                 "0 0 0 0 0 0 0\n"
                 "0 0 16 0 0 0 0 0 0\n"
                 "two.dat\n"
                 "0 0 0 0 0\n");
    EXPECT_EQ(readFile(tmp.file("two.sim")), want);
}

TEST(ImportCommand, TheDataFileNameCanBeGiven) {
    TempDir tmp;
    ProcessResult r = runImporter({twoStep, "--data", "results.dat", "--no-dyn"}, tmp.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n0 0 100 10 1e-06 1e-12 1e-09 12 5 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nresults.dat\n0 0 0 0 0\n"), std::string::npos);
}

TEST(ImportCommand, UsageErrorsPrintTheReasonAndTheUsage) {
    const std::string usage = readFile(sourcePath("tests/import/data/usage.txt"));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no model file given"},
        {{"a.xml", "b.xml"}, "more than one model file: b.xml"},
        {{"a.xml", "--points", "0"}, "--points needs a whole number of at least 1"},
        {{"a.xml", "--end", "-1"}, "--end needs a positive number"},
        {{"a.xml", "--reltol", "x"}, "--reltol needs a positive number"},
        {{"a.xml", "--bdf", "6"}, "--bdf needs an order from 1 to 5"},
        {{"a.xml", "--colwidth", "7"}, "--colwidth needs a width from 8 to 60"},
        {{"a.xml", "--units", "mM"}, "unknown option or missing value: --units"},
        {{"a.xml", "--units", "m M", "s"}, "--units needs two blank-free words of at most 31 characters"},
        {{"a.xml", "--data", "a b.dat"}, "--data needs one blank-free word of at most 149 characters"},
        {{"a.xml", "--fast"}, "unknown option or missing value: --fast"},
    };
    TempDir tmp;
    for (const auto& [args, why] : cases) {
        ProcessResult r = runImporter(args, tmp.path());
        EXPECT_EQ(r.status, 1) << why;
        EXPECT_EQ(r.out, "") << why;
        EXPECT_EQ(r.err, "enzolt-import: " + why + "\n" + usage) << why;
    }
    ProcessResult help = runImporter({"--help"}, tmp.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage);
    EXPECT_EQ(help.err, "");
}

TEST(ImportCommand, ARefusalNamesTheElementAndWhyAndWritesNothing) {
    TempDir tmp;
    SbmlBuilder b = oneCompartment();
    b.species("A", 1.0);
    b.parameter("k", 1.0);
    b.reaction("R", {{"A", 1}}, {}, "piecewise(k, A > 1, 0)");
    writeFile(tmp.file("pw.xml"), b.text());
    ProcessResult r = runImporter({"pw.xml", "-o", "pw.sim"}, tmp.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "enzolt-import: cannot import pw.xml: reaction 'R': kinetic law uses piecewise, which a rate "
              "law cannot express\n");
    EXPECT_FALSE(fileExists(tmp.file("pw.sim")));
}

TEST(ImportCommand, UnreadableFilesAreReported) {
    TempDir tmp;
    writeFile(tmp.file("empty.xml"), "");
    ProcessResult missing = runImporter({"missing.xml"}, tmp.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "enzolt-import: cannot read missing.xml: line 1: File unreadable.\n");
    ProcessResult empty = runImporter({"empty.xml"}, tmp.path());
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "enzolt-import: cannot read empty.xml: line 1: XML content is not well-formed.\n");
    ProcessResult unwritable = runImporter({twoStep, "-o", "no/such/folder/x.sim"}, tmp.path());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "enzolt-import: cannot write no/such/folder/x.sim\n");
}

}  // namespace

namespace {

// A model whose law is k times a sum of `terms` terms of k (an n-ary sum, as
// hostile or generated files write it).
std::string bigSum(int terms) {
    std::string sum;
    for (int i = 0; i < terms; ++i) sum += "<ci>k</ci>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\"><model id=\"m\">"
           "<listOfCompartments><compartment id=\"C\" size=\"1\" constant=\"true\" spatialDimensions=\"3\"/>"
           "</listOfCompartments><listOfSpecies><species id=\"A\" compartment=\"C\" initialConcentration=\"1\" "
           "hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/></listOfSpecies>"
           "<listOfParameters><parameter id=\"k\" value=\"1\" constant=\"true\"/></listOfParameters>"
           "<listOfReactions><reaction id=\"R\" reversible=\"false\"><listOfReactants><speciesReference "
           "species=\"A\" stoichiometry=\"1\" constant=\"true\"/></listOfReactants><kineticLaw><math "
           "xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><times/><ci>A</ci><apply><plus/>" +
           sum + "</apply></apply></math></kineticLaw></reaction></listOfReactions></model></sbml>\n";
}

// A law beyond the size limit is refused by that limit, before the
// consistency checks walk it: 4,097 terms by their number (not as nesting
// too deeply), 100,000 terms within a few seconds (libSBML reads the file in
// about 0.4 s; its checks alone took over 13 s).
TEST(ImportCommand, ALawBeyondTheSizeLimitIsRefusedEarly) {
    TempDir tmp;
    const std::string reason =
        "reaction 'R': its math has more than 4096 operations; a law holds at most 4096 (a user-defined function "
        "256)\n";
    // Beyond 32,768 elements in one math element the text itself is refused,
    // before libSBML builds the tree.
    const std::string tooMany =
        "line 2: a math element holds more than 32768 elements; a law holds at most 4096 operations\n";
    for (int terms : {4097, 100000}) {
        const std::string name = "sum" + std::to_string(terms) + ".xml";
        writeFile(tmp.file(name), bigSum(terms));
        const auto start = std::chrono::steady_clock::now();
        ProcessResult r = runImporter({name}, tmp.path());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 2) << terms;
        EXPECT_EQ(r.err, "enzolt-import: cannot import " + name + ": " + (terms < 32768 ? reason : tooMany)) << terms;
        EXPECT_LT(seconds, 5.0) << terms;
    }
    writeFile(tmp.file("sum100.xml"), bigSum(100));
    ProcessResult ok = runImporter({"sum100.xml", "--no-dyn"}, tmp.path());
    EXPECT_EQ(ok.status, 0) << ok.err;
}

}  // namespace

namespace {

// Entity declarations (an entity bomb among them) are refused before
// libSBML parses the file: it cannot expand them, and its parser left the
// document type's memory behind (the sanitizer build's leak check fails on
// that, and on any leak of the importer's own).
// Text that would exhaust the parser's stack (it builds trees by recursion)
// is refused by the pass over the text before it: math nested 8,000 deep,
// an annotation nested 12,000 deep, a sum of a million terms. Each crashed
// the importer without a word.
TEST(ImportCommand, HostileNestingAndSizeAreRefusedBeforeParsing) {
    const std::string core =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" "
        "level=\"3\" version=\"2\"><model id=\"m\">";
    std::string deepMath = bigSum(1);
    std::string open, close;
    for (int i = 0; i < 8000; ++i) {
        open += "<apply><minus/>";
        close += "</apply>";
    }
    deepMath.replace(deepMath.find("<ci>A</ci>"), 10, open + "<ci>A</ci>" + close);
    std::string annotation = core + "<annotation>";
    for (int i = 0; i < 12000; ++i) annotation += "<a:x xmlns:a=\"http://a\">";
    for (int i = 0; i < 12000; ++i) annotation += "</a:x>";
    annotation += "</annotation></model></sbml>\n";
    const std::string deep =
        "line 2: its elements nest more than 1024 levels deep, which no SBML model needs; the document is not read\n";
    const struct {
        std::string name, text, message;
        int status;
    } cases[] = {
        {"math.xml", deepMath, deep, 1},
        {"annotation.xml", annotation, deep, 1},
        {"sum.xml", bigSum(1000000),
         "line 2: a math element holds more than 32768 elements; a law holds at most 4096 operations\n", 2},
    };
    TempDir tmp;
    for (const auto& c : cases) {
        writeFile(tmp.file(c.name), c.text);
        ProcessResult r = runImporter({c.name}, tmp.path());
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, "enzolt-import: " + std::string(c.status == 1 ? "cannot read " : "cannot import ") + c.name +
                             ": " + c.message)
            << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

#ifndef ENZOLT_TIME_SCALE
#define ENZOLT_TIME_SCALE 1
#endif

// A chain of 200 function definitions, each calling the next: libSBML's
// check of their dependencies takes time that grows steeply with the chain
// (a chain of 100 took 16 s, of 500 more than two minutes); the chain is
// refused before it.
TEST(ImportCommand, ALongChainOfFunctionDefinitionsIsRefusedBeforeTheChecks) {
    std::string functions = "<listOfFunctionDefinitions>";
    for (int i = 0; i < 200; ++i)
        functions +=
            "<functionDefinition id=\"f" + std::to_string(i) +
            "\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><lambda><bvar><ci>x</ci></bvar>" +
            (i == 0 ? std::string("<ci>x</ci>") : "<apply><ci>f" + std::to_string(i - 1) + "</ci><ci>x</ci></apply>") +
            "</lambda></math></functionDefinition>";
    functions += "</listOfFunctionDefinitions>";
    std::string text = bigSum(1);
    text.insert(text.find("<listOfCompartments>"), functions);
    TempDir tmp;
    writeFile(tmp.file("chain.xml"), text);
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = runImporter({"chain.xml"}, tmp.path());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "enzolt-import: cannot import chain.xml: function 'f100': function definitions call one another more "
              "than 64 deep; a law expands at most 32 levels\n");
    EXPECT_LT(seconds, 4.0 * ENZOLT_TIME_SCALE);
}

// A model of more reactions than a file holds is refused before libSBML's
// consistency checks, whose time grows with the square of the model (20,000
// reactions took them 7 s; 0.9 s now, about 7 s in a sanitizer build).
TEST(ImportCommand, TooManyReactionsAreRefusedBeforeTheConsistencyChecks) {
    std::string text = bigSum(1);
    const size_t from = text.find("<reaction "), to = text.find("</listOfReactions>");
    const std::string one = text.substr(from, to - from);
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        std::string r = one;
        r.replace(r.find("id=\"R\""), 6, "id=\"R" + std::to_string(i) + "\"");
        many += r;
    }
    text.replace(from, to - from, many);
    TempDir tmp;
    writeFile(tmp.file("many.xml"), text);
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = runImporter({"many.xml"}, tmp.path());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "enzolt-import: cannot import many.xml: model: has 20000 reactions; a simulation file holds at most 45 "
              "steps\n");
    EXPECT_LT(seconds, 4.0 * ENZOLT_TIME_SCALE);
}

TEST(ImportCommand, EntityDeclarationsAreRefusedBeforeParsing) {
    std::string entities = "<!ENTITY e0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        entities += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) entities += "&e" + std::to_string(i - 1) + ";";
        entities += "\">\n";
    }
    TempDir tmp;
    writeFile(tmp.file("bomb.xml"),
              "<?xml version=\"1.0\"?>\n<!DOCTYPE sbml [\n" + entities +
                  "]>\n<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\">"
                  "<model id=\"m\" name=\"&e9;\"/></sbml>\n");
    ProcessResult r = runImporter({"bomb.xml"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "enzolt-import: cannot read bomb.xml: line 3: declares an XML entity, which an SBML document "
              "cannot use\n");
    EXPECT_EQ(r.out, "");
}

// The entity check reads the decoded document: a comment that names the
// root element before the declaration, and a UTF-16 file, are refused as
// well; an entity inside a comment is no declaration.
TEST(ImportCommand, EntityDeclarationsAreFoundInAnyEncodingAndBehindComments) {
    const std::string doc =
        "<!DOCTYPE sbml [\n<!ENTITY e \"x\">\n]>\n<sbml "
        "xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" "
        "version=\"2\"><model id=\"m\" name=\"&e;\"/></sbml>\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + doc) {
        utf16 += c;
        utf16 += '\0';
    }
    const struct {
        std::string name, text;
        int line;
    } cases[] = {
        {"comment.xml", "<?xml version=\"1.0\"?>\n<!-- <sbml> -->\n" + doc, 4},
        {"utf16.xml", utf16, 3},
    };
    TempDir tmp;
    for (const auto& c : cases) {
        writeFile(tmp.file(c.name), c.text);
        ProcessResult r = runImporter({c.name}, tmp.path());
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "enzolt-import: cannot read " + c.name + ": line " + std::to_string(c.line) +
                             ": declares an XML entity, which an SBML document cannot use\n")
            << c.name;
    }
    std::string quietText = bigSum(1);
    quietText.insert(quietText.find('\n') + 1, "<!-- <!ENTITY e \"x\"> -->\n");
    writeFile(tmp.file("quiet.xml"), quietText);
    ProcessResult quiet = runImporter({"quiet.xml", "--no-dyn"}, tmp.path());
    EXPECT_EQ(quiet.status, 0) << quiet.err;
}

}  // namespace
