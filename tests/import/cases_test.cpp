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
#include <set>
#include <sstream>

#include <sbml/SBMLTransforms.h>
#include <sbml/SBMLTypes.h>
#include <sbml/conversion/ConversionProperties.h>

#include "import/json.h"
#include "import/pipeline.h"
#include "tools/import/sbmlimport.h"

namespace fs = std::filesystem;

namespace {

enum class Outcome { Passed, Refused, Failed };

struct CaseResult {
    std::string name;
    Outcome outcome = Outcome::Failed;
    std::string detail;                // refusal reasons or failure
    std::vector<std::string> reasons;  // each reason of a refusal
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

// Where a variable of the case is in the written model: a metabolite (its
// column when internal, else its constant written value), or a constant
// the importer knows (a size, a parameter, a folded rule). The sidecar
// says whether the written value is an amount and the compartment's size.
struct Variable {
    bool found = false;
    int column = -1;      // time-course column, or -1 for a constant
    double value = 0.0;   // the constant
    bool amount = false;  // the written value is an amount
    double size = 1.0;
    bool sizeVaries = false;  // the size is the compartment's at each row, not `size`
    double rateScale = 0.0;   // a reaction's rate: its flux column times this, else 0
    double factor = 1.0;      // a species' conversion factor: the metabolite holds its value over it
};

// A reaction's rate from its step's flux column: the flux is the rate over
// the compartment's size with concentrations, and over the step's factor
// when its stoichiometry is written scaled.
bool locateReaction(const std::string& var, const ImportedModel& m, const JsonValue& sidecar,
                    const std::vector<std::string>& titles, Variable& v) {
    for (const JsonValue& s : sidecar["steps"].items) {
        if (s["origin"].text != "reaction" || s["sbml_id"].text != var) continue;
        const auto col = std::find(titles.begin(), titles.end(), "J(" + s["name"].text + ")");
        if (col == titles.end()) return false;
        v.found = true;
        v.column = static_cast<int>(col - titles.begin());
        const double factor = s["factor"].kind == JsonValue::Number ? s["factor"].number : 1.0;
        v.rateScale = factor * (m.amounts ? 1.0 : m.volume);
        return true;
    }
    return false;
}

Variable locate(const std::string& var, const ImportedModel& m, const JsonValue& sidecar,
                const std::vector<std::string>& titles) {
    Variable v;
    const std::vector<JsonValue>& metabolites = sidecar["metabolites"].items;
    for (size_t p = 0; p < metabolites.size() && p < m.metab.size(); ++p) {
        const JsonValue& met = metabolites[p];
        if (met["sbml_id"].text != var) continue;
        v.found = true;
        v.amount = met["value"].text == "amount";
        v.size = met["size"].number;
        if (met["factor"].kind == JsonValue::Number) v.factor = met["factor"].number;
        v.sizeVaries = met["size_varies"].kind == JsonValue::Bool;
        const auto col = std::find(titles.begin(), titles.end(), "[" + met["name"].text + "]");
        if (col != titles.end())
            v.column = static_cast<int>(col - titles.begin());
        else
            v.value = m.metab[p].conc;
        return v;
    }
    if (locateReaction(var, m, sidecar, titles, v)) return v;
    auto c = m.values.find(var);
    if (c != m.values.end()) {
        v.found = true;
        v.value = c->second;
    }
    return v;
}

// The value the case asks for (amount or concentration) at one row.
double valueAt(const Variable& v, const NumberTable& dyn, size_t row, bool wantAmount) {
    const double x = (v.column >= 0 ? dyn.rows[row][static_cast<size_t>(v.column)] : v.value) * v.factor;
    if (v.rateScale > 0.0) return x * v.rateScale;
    if (wantAmount == v.amount) return x;
    return wantAmount ? x * v.size : x / v.size;
}

// The value of a quantity at one row of the time course: where the written
// model holds it, read as above; else, for the target of an assignment rule
// (a read-out, or a rule substituted into the laws), the rule's math
// evaluated over the row's values, the constants and the row's time.
class RowValues {
  public:
    // `duration` / `steps`: the output times the rows stand for (a rule over
    // time is evaluated at the requested time, not at the written one).
    RowValues(const Model& sbml, const ImportedModel& m, const JsonValue& sidecar, const NumberTable& dyn,
              double duration, size_t steps)
        : sbml_(sbml), m_(m), sidecar_(sidecar), dyn_(dyn), duration_(duration), steps_(steps) {}

    bool value(const std::string& id, size_t row, bool wantAmount, double& out, int depth = 0) const {
        Variable v = locate(id, m_, sidecar_, dyn_.titles);
        if (v.found) {
            const Species* s = sbml_.getSpecies(id);
            if (s && v.sizeVaries && !value(s->getCompartment(), row, false, v.size, depth + 1)) return false;
            out = valueAt(v, dyn_, row, wantAmount);
            return true;
        }
        const Rule* rule = sbml_.getRule(id);
        if (!rule || !rule->isAssignment() || !rule->isSetMath() || depth > 32) return false;
        if (!evaluate(*rule->getMath(), row, out, depth)) return false;
        const Species* s = sbml_.getSpecies(id);
        if (!s || wantAmount == s->getHasOnlySubstanceUnits()) return true;
        double size = 1.0;
        if (!value(s->getCompartment(), row, false, size, depth + 1)) return false;
        out = wantAmount ? out * size : out / size;
        return true;
    }

  private:
    // Steps: time set to the row's; every name given its value as SBML math
    // reads it; evaluated (function definitions by libSBML, from the model).
    bool evaluate(const ASTNode& math, size_t row, double& out, int depth) const {
        ASTNode* copy = expanded(math.deepCopy(), 0);
        if (!copy) return false;
        // Under a one-term sum, so that the math's own root can be replaced.
        auto root = std::make_unique<ASTNode>(AST_PLUS);
        root->addChild(copy);
        std::map<std::string, double> values;
        if (!bind(root.get(), row, values, depth)) return false;
        out = SBMLTransforms::evaluateASTNode(root.get(), values, &sbml_);
        return std::isfinite(out);
    }

    // rateOf(x) at a row: x's rate rule; for a species, its reactions' rates
    // times their stoichiometries, times its conversion factor, over its
    // compartment's size when read as a concentration; 0 for a constant.
    bool rateAt(const std::string& id, size_t row, double& out, int depth) const {
        if (const Rule* r = sbml_.getRateRule(id); r && r->isSetMath())
            return evaluate(*r->getMath(), row, out, depth + 1);
        const Species* s = sbml_.getSpecies(id);
        out = 0.0;
        if (!s || s->getBoundaryCondition() || s->getConstant()) return !sbml_.getRule(id);
        for (unsigned i = 0; i < sbml_.getNumReactions(); ++i) {
            const Reaction* r = sbml_.getReaction(i);
            double net = 0.0, rate = 0.0;
            for (const ListOf* refs : {r->getListOfReactants(), r->getListOfProducts()})
                for (unsigned k = 0; k < refs->size(); ++k) {
                    const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs->get(k));
                    if (sr->getSpecies() != id) continue;
                    auto known = sr->isSetId() ? m_.values.find(sr->getId()) : m_.values.end();
                    const double st = known != m_.values.end() ? known->second : sr->getStoichiometry();
                    net += (refs == r->getListOfReactants() ? -1.0 : 1.0) * st;
                }
            if (net == 0.0) continue;
            if (!value(r->getId(), row, false, rate, depth + 1)) return false;
            out += net * rate;
        }
        const Variable v = locate(id, m_, sidecar_, dyn_.titles);
        out *= v.factor;
        if (s->getHasOnlySubstanceUnits()) return true;
        double size = 1.0;
        if (!value(s->getCompartment(), row, false, size, depth + 1)) return !v.sizeVaries && (size = v.size, true);
        out /= size;
        return true;
    }

    // delay(x, d) at a row: x at the row d earlier, when that time is an
    // output time (before time 0 the cases differ in what they take).
    bool delayedAt(const ASTNode& n, size_t row, double& out, int depth) const {
        double d = 0.0;
        if (n.getNumChildren() != 2 || !evaluate(*n.getChild(1), row, d, depth + 1)) return false;
        const double step = dyn_.rows.size() > 1 ? dyn_.rows[1][0] : 1.0;
        const double back = d / step, t = timeOf(row) - d;
        if (std::fabs(back - std::round(back)) > 1e-9 * std::max(1.0, back)) return false;
        if (t < -1e-9 * step) return false;
        const size_t at = row - static_cast<size_t>(std::round(back));
        return evaluate(*n.getChild(0), at, out, depth + 1);
    }

    // `n` (owned) with every call of a function definition replaced by the
    // body, its variables replaced by the call's arguments in one pass (an
    // argument named like a variable of the model stays itself).
    ASTNode* expanded(ASTNode* n, int depth) const {
        std::unique_ptr<ASTNode> own(n);
        if (depth > 32) return nullptr;
        for (unsigned i = 0; i < own->getNumChildren(); ++i) {
            ASTNode* child = expanded(own->getChild(i)->deepCopy(), depth);
            if (!child) return nullptr;
            own->replaceChild(i, child, true);
        }
        const FunctionDefinition* fd =
            own->getType() == AST_FUNCTION && own->getName() ? sbml_.getFunctionDefinition(own->getName()) : nullptr;
        if (!fd || !fd->getBody() || fd->getNumArguments() != own->getNumChildren()) return own.release();
        std::map<std::string, const ASTNode*> args;
        for (unsigned i = 0; i < fd->getNumArguments(); ++i) args[fd->getArgument(i)->getName()] = own->getChild(i);
        return expanded(substituted(fd->getBody()->deepCopy(), args), depth + 1);
    }

    static ASTNode* substituted(ASTNode* node, const std::map<std::string, const ASTNode*>& args) {
        std::unique_ptr<ASTNode> n(node);
        if (n->getType() == AST_NAME && n->getName() && args.count(n->getName()))
            return args.at(n->getName())->deepCopy();
        for (unsigned i = 0; i < n->getNumChildren(); ++i)
            n->replaceChild(i, substituted(n->getChild(i)->deepCopy(), args), true);
        return n.release();
    }

    bool bind(ASTNode* n, size_t row, std::map<std::string, double>& values, int depth) const {
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            const ASTNode* c = n->getChild(i);
            double x = 0.0;
            if (c->getType() == AST_FUNCTION_RATE_OF) {
                if (c->getNumChildren() != 1 || !c->getChild(0)->getName() ||
                    !rateAt(c->getChild(0)->getName(), row, x, depth))
                    return false;
            } else if (c->getType() == AST_FUNCTION_DELAY) {
                if (!delayedAt(*c, row, x, depth)) return false;
            } else {
                continue;
            }
            auto number = std::make_unique<ASTNode>(AST_REAL);
            number->setValue(x);
            n->replaceChild(i, number.release(), true);
        }
        if (n->getType() == AST_NAME_TIME) {
            n->setType(AST_REAL);
            n->setValue(timeOf(row));
            return true;
        }
        if (n->getType() == AST_NAME && n->getName() && !values.count(n->getName())) {
            const std::string id = n->getName();
            const Species* s = sbml_.getSpecies(id);
            double x = 0.0;
            if (!value(id, row, s && s->getHasOnlySubstanceUnits(), x, depth + 1)) return false;
            values[id] = x;
        }
        for (unsigned i = 0; i < n->getNumChildren(); ++i)
            if (!bind(n->getChild(i), row, values, depth)) return false;
        return true;
    }

    double timeOf(size_t row) const { return duration_ * static_cast<double>(row) / static_cast<double>(steps_); }

    const Model& sbml_;
    const ImportedModel& m_;
    const JsonValue& sidecar_;
    const NumberTable& dyn_;
    double duration_;
    size_t steps_;
};

// The title line of the time-course file for the order the importer wrote:
// positions equal file order, so the program made no exchange.
std::vector<std::string> expectedTitles(const ImportedModel& m) {
    std::vector<std::string> t{"time"};
    for (int p = 0; p < m.nint; ++p) t.push_back("[" + m.metab[static_cast<size_t>(p)].name + "]");
    for (int j = 0; j < m.nsteps; ++j) t.push_back("J(" + m.steps[static_cast<size_t>(j)].name + ")");
    return t;
}

// The sidecar lists the written metabolites, in file order.
bool sidecarMatches(const JsonValue& sidecar, const ImportedModel& m) {
    const std::vector<JsonValue>& metabolites = sidecar["metabolites"].items;
    if (metabolites.size() != m.metab.size() || sidecar["steps"].items.size() != m.steps.size()) return false;
    for (size_t p = 0; p < m.metab.size(); ++p)
        if (metabolites[p]["name"].text != m.metab[p].name) return false;
    return true;
}

// The absolute tolerance of the run: a millionth of the case's, in the
// written state (concentrations in a compartment of size V, or amounts).
double runAbsTol(const ImportedModel& m, double absTol) {
    if (!m.amounts) return absTol * 1e-6 / m.volume;
    double smallest = 1.0;
    for (const ImportedMetabolite& met : m.metab) smallest = std::min(smallest, met.size);
    return absTol * 1e-6 * smallest;
}

// Steps: settings and expected results; import in-process for names,
// constants and sizes; the pipeline with tight tolerances; refusal, or a
// time course with one row per output time at the right times and no NaN;
// every expected point of every variable the written model holds compared,
// a case with a variable it does not hold refused as not compared.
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
    std::vector<ImportError> problems;
    const int rc = importSbmlFile(xml, m, problems);
    TempDir tmp;
    PipelineRun run = runPipeline(
        xml, tmp.path(),
        {"--end", settings["duration"], "--points", settings["steps"], "--reltol", "1e-10", "--abstol",
         number(rc == IMPORT_OK ? runAbsTol(m, absTol) : absTol * 1e-6), "--colwidth", "24", "--no-ss", "--no-report"});
    if (run.import.status == IMPORT_REFUSED && rc == IMPORT_REFUSED) {
        r.outcome = Outcome::Refused;
        r.reasons = refusalReasons(run.import.err, xml);
        std::vector<std::string> want;
        for (const ImportError& p : problems) want.push_back(errorText(p));
        if (r.reasons.empty() || r.reasons != want) return fail("bad refusal message: " + run.import.err);
        r.detail = r.reasons.front();
        for (size_t k = 1; k < r.reasons.size(); ++k) r.detail += "; " + r.reasons[k];
        return r;
    }
    if (run.import.status != 0 || rc != IMPORT_OK) return fail("import failed: " + run.import.err);
    if (run.enzolt.status != 0) return fail("enzolt failed: " + run.enzolt.out + run.enzolt.err);
    JsonValue sidecar;
    if (!parseJson(run.sidecar, sidecar) || !sidecarMatches(sidecar, m)) return fail("bad sidecar: " + run.sidecar);
    NumberTable dyn;
    if (!readTimeCourse(run.dyn, dyn)) return fail("unreadable time-course file");
    if (dyn.titles != expectedTitles(m)) return fail("time-course columns are not in the written order");
    const double duration = std::stod(settings["duration"]);
    const size_t steps = std::stoul(settings["steps"]);
    const double step = duration / static_cast<double>(steps);
    if (dyn.rows.size() < steps + 1)
        return fail("time course has " + std::to_string(dyn.rows.size()) + " rows, expected " +
                    std::to_string(steps + 1));
    for (size_t i = 0; i < dyn.rows.size(); ++i) {
        if (std::fabs(dyn.rows[i][0] - static_cast<double>(i) * step) > 1e-9 * step)
            return fail("row " + std::to_string(i) + " has time " + number(dyn.rows[i][0]));
        for (double x : dyn.rows[i])
            if (std::isnan(x)) return fail("NaN at time " + number(dyn.rows[i][0]));
    }

    std::unique_ptr<SBMLDocument> doc(readSBMLFromFile(xml.c_str()));
    if (doc->getLevel() >= 3 && doc->isPackageEnabled("comp")) {
        ConversionProperties props;
        props.addOption("flatten comp", true);
        props.addOption("performValidation", false);
        doc->convert(props);
    }
    if (!doc->getModel()) return fail("no model to evaluate rules in");
    const RowValues values(*doc->getModel(), m, sidecar, dyn, duration, steps);
    const std::vector<std::string> vars = nameList(settings["variables"]);
    std::vector<std::string> notCompared;
    size_t checked = 0;
    for (const std::string& var : vars) {
        size_t col = 1;  // the first column is time, whatever its title
        while (col < expected.titles.size() && expected.titles[col] != var) ++col;
        if (col == expected.titles.size()) return fail("results lack " + var);
        const bool amount = std::find(amounts.begin(), amounts.end(), var) != amounts.end();
        double probe = 0.0;
        if (!values.value(var, 0, amount, probe)) {
            notCompared.push_back(var);
            continue;
        }
        for (const std::vector<double>& point : expected.rows) {
            const double t = point[0];
            const double index = std::round(t / step);
            // The results give times to 9 or 10 digits: a row is the nearest output time.
            if (index < 0 || index > static_cast<double>(steps) || std::fabs(index * step - t) > 1e-6 * step)
                return fail("no output at time " + number(t));
            double got = 0.0;
            const double want = point[col];
            if (!values.value(var, static_cast<size_t>(index), amount, got)) {
                notCompared.push_back(var);  // a rule that cannot be evaluated at this row
                break;
            }
            if (!(std::fabs(got - want) <= absTol + relTol * std::fabs(want)))
                return fail(var + " at t = " + number(t) + ": " + number(got) + ", expected " + number(want));
            ++checked;
        }
    }
    if (!notCompared.empty()) {
        std::string list;
        for (const std::string& n : notCompared) list += (list.empty() ? "'" : ", '") + n + "'";
        r.outcome = Outcome::Refused;
        r.reasons = {"the written model does not hold " + list + " (not compared)"};
        r.detail = r.reasons.front() + " (" + std::to_string(checked) + " other values agree)";
        return r;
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
    for (size_t k; (k = kind.find("'…', '…'")) != std::string::npos;) kind.erase(k + 5, 7);
    for (size_t k; (k = kind.find("'…' and '…'")) != std::string::npos;) kind.erase(k + 5, 9);
    size_t colon = kind.find(": ");
    return colon == std::string::npos ? kind : kind.substr(colon + 2);
}

// Markdown table of the outcomes, refusal reasons ranked by the number of
// cases that give them (a case counts once under each of its reasons).
std::string resultsTable(const std::vector<CaseResult>& results, int passed, int refused, int failed) {
    std::map<std::string, std::vector<std::string>> byReason;
    std::string t = "| Case | Result | Detail |\n|---|---|---|\n";
    for (const CaseResult& c : results) {
        const char* word = c.outcome == Outcome::Passed    ? "passed"
                           : c.outcome == Outcome::Refused ? "refused"
                                                           : "FAILED";
        t += "| " + c.name + " | " + word + " | " + c.detail + " |\n";
        std::set<std::string> kinds;
        for (const std::string& reason : c.reasons) kinds.insert(reasonKind(reason));
        for (const std::string& kind : kinds) byReason[kind].push_back(c.name);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> ranked(byReason.begin(), byReason.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::string head = std::to_string(passed) + " passed, " + std::to_string(refused) + " refused, " +
                       std::to_string(failed) + " failed\n\n| Cases | Refused because | Which |\n|---|---|---|\n";
    for (const auto& [reason, names] : ranked) {
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        head += "| " + std::to_string(names.size()) + " | " + reason + " | " + list + " |\n";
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
