// The sample models that libSBML's examples package ships: each imports and
// runs (its time course over one time unit is written and finite), or the
// importer refuses it with one line naming the element and the reason. The
// runs have no steady-state search: units.xml has no steady state, and its
// rate law v2 = vm*s2/(km + s2) reaches its pole (s2 = -km) at t = 2.84, so
// no integration can go past that point. The table of outcomes is written to
// sbml-examples-results.md in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "import/pipeline.h"
#include "tools/import/sbmlimport.h"

namespace {

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// Steps: import; a refusal or unreadable file must
// say why, one line per problem; an imported model must run and write a finite time
// course from time 0 to the end time.
std::string runExample(const std::string& xml, bool& ok) {
    TempDir tmp;
    PipelineRun run = runPipeline(xml, tmp.path(), {"--end", "1", "--points", "10", "--no-ss"});
    ok = false;
    if (run.import.status == IMPORT_REFUSED || run.import.status == IMPORT_UNREADABLE) {
        const std::string prefix = run.import.status == IMPORT_REFUSED ? "cannot import" : "cannot read";
        const std::string want = "enzolt-import: " + prefix + " " + xml + ": ";
        ok = !run.import.err.empty() && run.import.err.back() == '\n';
        for (size_t at = 0; ok && at < run.import.err.size(); at = run.import.err.find('\n', at) + 1)
            ok = run.import.err.compare(at, want.size(), want) == 0;
        return std::string(run.import.status == IMPORT_REFUSED ? "refused: " : "not valid SBML: ") +
               firstLine(run.import.err.substr(std::min(want.size(), run.import.err.size())));
    }
    if (run.import.status != 0) return "importer status " + std::to_string(run.import.status);
    if (run.enzolt.status != 0) return "enzolt status " + std::to_string(run.enzolt.status);
    NumberTable dyn;
    if (!readTimeCourse(run.dyn, dyn) || dyn.rows.size() < 11) return "no time course";
    for (const auto& row : dyn.rows)
        for (double v : row)
            if (!std::isfinite(v)) return "time course not finite";
    if (dyn.rows.front()[0] != 0.0 || dyn.rows.back()[0] < 1.0 - 1e-9) return "time course does not reach the end";
    ok = true;
    return "imported and ran: " + std::to_string(dyn.titles.size() - 1) + " columns, " +
           std::to_string(dyn.rows.size()) + " output times";
}

TEST(LibsbmlExamples, EachImportsAndRunsOrIsRefusedWithItsReason) {
    const std::vector<std::string> xmls = filesEndingWith(LIBSBML_EXAMPLES, ".xml");
    if (xmls.empty()) GTEST_SKIP() << "no libSBML examples in " << LIBSBML_EXAMPLES;
    std::string table = "| Model | Outcome |\n|---|---|\n";
    int ran = 0;
    for (const std::string& xml : xmls) {
        bool ok = false;
        const std::string outcome = runExample(xml, ok);
        EXPECT_TRUE(ok) << xml << ": " << outcome;
        if (outcome.rfind("imported", 0) == 0) ++ran;
        table += "| " + xml.substr(std::string(LIBSBML_EXAMPLES).size() + 1) + " | " + outcome + " |\n";
    }
    std::ofstream(std::string(ENZOLT_BINARY_DIR) + "/sbml-examples-results.md") << table;
    std::cout << ran << " of " << xmls.size() << " examples imported and ran\n";
    EXPECT_GT(ran, 0);
}

}  // namespace
