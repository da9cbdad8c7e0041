// Every SBML Test Suite case of the shared folder goes through enzolt-import
// and enzolt; the time-course file must match the case's results at every
// output time and variable within the case's tolerances, or the importer
// must refuse the case with its reason. Rerun one case with
// ENZOLT_SBML_CASES_ONLY=00001 (comma-separated list); the folder can be set
// with ENZOLT_SBML_CASES. The table of outcomes is written to
// sbml-cases-results.md in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include <sbml/SBMLTypes.h>

#include "import/pipeline.h"
#include "tools/import/sbmlimport.h"

namespace fs = std::filesystem;

namespace {

enum class Outcome { Passed, Refused, Failed };

struct CaseResult {
    std::string name;
    Outcome outcome = Outcome::Failed;
    std::string detail;  // refusal reason or failure
};

std::string casesFolder() {
    const char* env = std::getenv("ENZOLT_SBML_CASES");
    return env ? env : ENZOLT_SBML_CASES;
}

bool selected(const std::string& name) {
    const char* only = std::getenv("ENZOLT_SBML_CASES_ONLY");
    if (!only) return true;
    for (const std::string& n : nameList(only))
        if (n == name) return true;
    return false;
}

std::string number(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
}

// Value of a variable of the case at one time-course row: a species from its
// column (internal) or its constant concentration (external), times the
// volume when the case asks for an amount; the compartment's size; a
// parameter's value, constant in every model the importer accepts.
bool variableValue(const std::string& var, const ImportedModel& m, const Model& sbml, const NumberTable& dyn,
                   size_t row, bool amount, double& v) {
    for (size_t p = 0; p < m.metab.size(); ++p)
        if (m.metab[p].id == var) {
            v = static_cast<int>(p) < m.nint ? dyn.rows[row][1 + p] : m.metab[p].conc;
            if (amount) v *= m.volume;
            return true;
        }
    if (var == m.compartment) {
        v = m.volume;
        return true;
    }
    if (const Parameter* par = sbml.getParameter(var)) {
        v = par->getValue();
        return true;
    }
    return false;
}

// The title line of the time-course file for the order the importer wrote:
// positions equal file order, so the program made no exchange.
std::vector<std::string> expectedTitles(const ImportedModel& m) {
    std::vector<std::string> t{"time"};
    for (int p = 0; p < m.nint; ++p) t.push_back("[" + m.metab[static_cast<size_t>(p)].name + "]");
    for (int j = 0; j < m.nsteps; ++j) t.push_back("J(" + m.steps[static_cast<size_t>(j)].name + ")");
    return t;
}

// Steps: settings and expected results; import in-process for names and
// volume; the pipeline with tight tolerances; refusal or comparison of
// every expected point.
CaseResult runCase(const std::string& dir) {
    CaseResult r;
    r.name = fs::path(dir).filename().string();
    auto fail = [&](const std::string& why) {
        r.outcome = Outcome::Failed;
        r.detail = why;
        return r;
    };
    const std::vector<std::string> xmls = filesEndingWith(dir, ".xml");
    if (xmls.size() != 1) return fail("expected one model file");
    const std::string xml = xmls[0];
    auto settings = readSettings(readFile(dir + "/" + r.name + "-settings.txt"));
    NumberTable expected;
    if (!readCsv(readFile(dir + "/" + r.name + "-results.csv"), expected)) return fail("unreadable results");
    if (std::stod(settings["start"]) != 0.0) return fail("start time is not 0");
    const double absTol = std::stod(settings["absolute"]), relTol = std::stod(settings["relative"]);
    const std::vector<std::string> amounts = nameList(settings["amount"]);

    ImportedModel m;
    ImportError err;
    const int rc = importSbmlFile(xml, m, err);
    TempDir tmp;
    const double volume = rc == IMPORT_OK ? m.volume : 1.0;
    PipelineRun run =
        runPipeline(xml, tmp.path(),
                    {"--end", settings["duration"], "--points", settings["steps"], "--reltol", "1e-10", "--abstol",
                     number(absTol * 1e-6 / volume), "--colwidth", "24", "--no-ss", "--no-report"});
    if (run.import.status == IMPORT_REFUSED && rc == IMPORT_REFUSED) {
        r.outcome = Outcome::Refused;
        r.detail = refusalReason(run.import.err, xml);
        if (r.detail.empty() || r.detail != errorText(err)) return fail("bad refusal message: " + run.import.err);
        return r;
    }
    if (run.import.status != 0 || rc != IMPORT_OK) return fail("import failed: " + run.import.err);
    if (run.enzolt.status != 0) return fail("enzolt failed: " + run.enzolt.out + run.enzolt.err);
    NumberTable dyn;
    if (!readTimeCourse(run.dyn, dyn)) return fail("unreadable time-course file");
    if (dyn.titles != expectedTitles(m)) return fail("time-course columns are not in the written order");

    std::unique_ptr<SBMLDocument> doc(readSBMLFromFile(xml.c_str()));
    const std::vector<std::string> vars = nameList(settings["variables"]);
    const double step = std::stod(settings["duration"]) / std::stod(settings["steps"]);
    size_t row = 0, checked = 0;
    for (const std::vector<double>& point : expected.rows) {
        const double t = point[0];
        while (row < dyn.rows.size() && dyn.rows[row][0] < t - 1e-6 * step) ++row;
        if (row == dyn.rows.size() || std::fabs(dyn.rows[row][0] - t) > 1e-6 * step)
            return fail("no output at time " + number(t));
        for (const std::string& var : vars) {
            size_t col = 0;
            while (col < expected.titles.size() && expected.titles[col] != var) ++col;
            if (col == expected.titles.size()) return fail("results lack " + var);
            const bool amount = std::find(amounts.begin(), amounts.end(), var) != amounts.end();
            double v = 0.0;
            if (!variableValue(var, m, *doc->getModel(), dyn, row, amount, v))
                return fail(var + " is not in the model");
            const double want = point[col];
            if (!(std::fabs(v - want) <= absTol + relTol * std::fabs(want)))
                return fail(var + " at t = " + number(t) + ": " + number(v) + ", expected " + number(want));
            ++checked;
        }
    }
    r.outcome = Outcome::Passed;
    r.detail = std::to_string(checked) + " values";
    return r;
}

// A refusal reason without the names of the elements, for grouping.
std::string reasonKind(const std::string& reason) {
    std::string kind;
    bool inQuote = false;
    for (char c : reason) {
        if (c == '\'') {
            kind += inQuote ? "…'" : "'";
            inQuote = !inQuote;
        } else if (!inQuote) {
            kind += c;
        }
    }
    size_t colon = kind.find(": ");
    return colon == std::string::npos ? kind : kind.substr(colon + 2);
}

// Markdown table of the outcomes, refusals grouped by reason.
std::string resultsTable(const std::vector<CaseResult>& results, int passed, int refused, int failed) {
    std::map<std::string, std::vector<std::string>> byReason;
    std::string t = "| Case | Result | Detail |\n|---|---|---|\n";
    for (const CaseResult& c : results) {
        const char* word = c.outcome == Outcome::Passed    ? "passed"
                           : c.outcome == Outcome::Refused ? "refused"
                                                           : "FAILED";
        t += "| " + c.name + " | " + word + " | " + c.detail + " |\n";
        if (c.outcome == Outcome::Refused) byReason[reasonKind(c.detail)].push_back(c.name);
    }
    std::string head = std::to_string(passed) + " passed, " + std::to_string(refused) + " refused, " +
                       std::to_string(failed) + " failed\n\n| Refused because | Cases |\n|---|---|\n";
    for (const auto& [reason, names] : byReason) {
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        head += "| " + reason + " | " + list + " |\n";
    }
    return head + "\n" + t;
}

TEST(SbmlTestSuite, EveryCasePassesOrIsRefusedWithItsReason) {
    const std::string folder = casesFolder();
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no SBML cases in " << folder;
    std::vector<std::string> dirs;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_directory() && selected(e.path().filename().string())) dirs.push_back(e.path().string());
    std::sort(dirs.begin(), dirs.end());
    ASSERT_FALSE(dirs.empty());

    std::vector<CaseResult> results;
    int passed = 0, refused = 0, failed = 0;
    for (const std::string& dir : dirs) {
        results.push_back(runCase(dir));
        const CaseResult& c = results.back();
        if (c.outcome == Outcome::Passed)
            ++passed;
        else if (c.outcome == Outcome::Refused)
            ++refused;
        else
            ++failed;
        EXPECT_NE(c.outcome, Outcome::Failed) << c.name << ": " << c.detail;
    }
    const std::string table = resultsTable(results, passed, refused, failed);
    std::ofstream(std::string(ENZOLT_BINARY_DIR) + "/sbml-cases-results.md") << table;
    std::cout << passed << " passed, " << refused << " refused, " << failed << " failed\n";
    EXPECT_EQ(failed, 0);
}

}  // namespace
