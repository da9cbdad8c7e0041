// The importer orders metabolites and steps with the program's own
// stoichiometric analysis (the shared code, not a copy): re-analysing the
// order it settles on must need no exchange at all, on hand-made and on
// random networks, and the program's loader must read the file the
// importer writes in that order without any exchange.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "engine/core.h"
#include "model/analysis.h"
#include "model/model.h"
#include "tools/import/analysedorder.h"
#include "tools/import/simwriter.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// A network of `rows` metabolites (true: internal) and stoichiometry
// columns, one per step.
ImportedModel network(const std::vector<bool>& internal, const std::vector<std::vector<int>>& columns) {
    ImportedModel m;
    for (size_t i = 0; i < internal.size(); ++i) {
        ImportedMetabolite met;
        met.id = met.name = "M" + std::to_string(i);
        met.internal = internal[i];
        m.metab.push_back(met);
    }
    for (size_t j = 0; j < columns.size(); ++j) {
        ImportedStep s;
        s.id = s.name = "S" + std::to_string(j);
        s.stoich = columns[j];
        m.steps.push_back(s);
    }
    return m;
}

// Runs the program's analysis on the model as the importer would write it.
void analyseAsWritten(const ImportedModel& m) {
    model.nmetab = static_cast<int16_t>(m.metab.size());
    model.nsteps = static_cast<int16_t>(m.steps.size());
    for (size_t i = 0; i < m.metab.size(); ++i) {
        model.metstatus[i] = m.metab[i].internal ? 1 : 0;
        for (size_t j = 0; j < m.steps.size(); ++j) model.stoi[i][j] = static_cast<int16_t>(m.steps[j].stoich[i]);
    }
    for (size_t j = 0; j < m.steps.size(); ++j) model.kinetype[j] = 3;
    analyseStoichiometry(model);
}

// Checks that the written order needs no exchange: positions equal file
// indices for every metabolite and every step that stays in the model.
void expectNoExchange(ImportedModel m, const std::string& what) {
    ASSERT_TRUE(analysedOrder(m)) << what;
    analyseAsWritten(m);
    EXPECT_EQ(model.nint, m.nint) << what;
    EXPECT_EQ(model.nsteps, m.nsteps) << what;
    for (size_t p = 0; p < m.metab.size(); ++p) {
        EXPECT_EQ(model.metorder[p], static_cast<int16_t>(p)) << what << " metabolite " << p;
        EXPECT_EQ(m.metab[p].internal, static_cast<int>(p) < model.nint) << what << " metabolite " << p;
    }
    for (int j = 0; j < model.nsteps; ++j) EXPECT_EQ(model.steporder[j], j) << what << " step " << j;
}

TEST(AnalysedOrder, HandMadeNetworksNeedNoExchange) {
    // Columns are steps; rows are metabolites M0, M1, ...
    struct Case {
        const char* what;
        std::vector<bool> internal;
        std::vector<std::vector<int>> columns;
    };
    const std::vector<Case> cases = {
        {"chain fed and drained", {true, true, false, false}, {{-1, 0, 1, 0}, {1, -1, 0, 0}, {0, 1, 0, -1}}},
        {"external listed first", {false, true, true}, {{-1, 1, 0}, {0, -1, 1}, {0, 0, -1}}},
        {"internal in no step", {true, true, true}, {{-1, 0, 1}, {0, 0, -1}}},
        {"step among externals only", {true, false, false}, {{0, -1, 1}, {-1, 1, 0}, {1, 0, -1}}},
        {"two steps among externals", {false, true, false}, {{-1, 0, 1}, {-1, 1, 0}, {1, 0, -1}, {0, -1, 0}}},
        {"conserved pair, dependent first", {true, true, true}, {{1, -1, 0}, {-1, 1, 0}, {0, 1, -1}}},
        {"enzyme cycle", {true, true, true, true}, {{-1, -1, 0, 1}, {1, 0, 1, -1}}},
        {"pivot needs a column exchange", {true, true, true}, {{0, 0, 0}, {1, -1, 0}, {0, 1, -1}}},
        {"rank one, three metabolites", {true, true, true}, {{-1, 1, 0}, {1, -1, 0}, {-2, 2, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) expectNoExchange(network(c.internal, c.columns), c.what);
}

// The written file through the program's loader: each step a constant rate
// (its loop row names one product; the analysis reads the matrix only).
void expectLoadedInOrder(ImportedModel m, const std::string& what) {
    ASSERT_TRUE(analysedOrder(m)) << what;
    for (ImportedStep& s : m.steps) {
        s.type = 1;
        s.products = {0};
        s.constants = {1.0};
    }
    for (ImportedMetabolite& met : m.metab) met.conc = 1.0;
    ImportOptions o;
    o.dyn = o.ss = o.report = false;
    LoadDiagnostic diag;
    ASSERT_EQ(enzolt::loadModelText(testEngine(), writeSimulationFile(m, o), diag), 0) << what;
    EXPECT_EQ(model.nint, m.nint) << what;
    EXPECT_EQ(model.nsteps, m.nsteps) << what;
    for (size_t p = 0; p < m.metab.size(); ++p) EXPECT_EQ(model.metorder[p], static_cast<int16_t>(p)) << what;
    for (int j = 0; j < model.nsteps; ++j) EXPECT_EQ(model.steporder[static_cast<size_t>(j)], j) << what;
}

TEST(AnalysedOrder, TheLoaderReadsTheWrittenOrderWithoutExchange) {
    ASSERT_EQ(enzolt::startEngine(testEngine()), 0);
    expectLoadedInOrder(network({false, true, true}, {{-1, 1, 0}, {0, -1, 1}, {0, 0, -1}}), "external first");
    expectLoadedInOrder(network({true, true, true}, {{1, -1, 0}, {-1, 1, 0}, {0, 1, -1}}), "conserved pair");
    expectLoadedInOrder(network({true, true, true}, {{0, 0, 0}, {1, -1, 0}, {0, 1, -1}}), "column exchange");
    expectLoadedInOrder(network({true, false, false}, {{0, -1, 1}, {-1, 1, 0}, {1, 0, -1}}), "external step");
}

TEST(AnalysedOrder, RandomNetworksNeedNoExchange) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> size(1, 20), coef(-5, 5), coin(0, 3);
    for (int trial = 0; trial < 3000; ++trial) {
        int nm = size(rng), ns = size(rng);
        std::vector<bool> internal(static_cast<size_t>(nm));
        for (int i = 0; i < nm; ++i) internal[static_cast<size_t>(i)] = coin(rng) != 0;
        std::vector<std::vector<int>> columns(static_cast<size_t>(ns), std::vector<int>(static_cast<size_t>(nm)));
        for (auto& col : columns)
            for (int& v : col) v = coin(rng) == 0 ? coef(rng) : 0;
        expectNoExchange(network(internal, columns), "trial " + std::to_string(trial));
    }
}

// The importer runs the analysis in a model of its own; a model loaded in
// an engine (as in the Python module) is the same after an import.
TEST(ImportOrder, AModelLoadedInTheProgramIsLeftAsItWas) {
    std::ifstream in(ENZOLT_SOURCE_DIR "/tests/import/data/two-step.sim", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadDiagnostic diag;
    ASSERT_EQ(enzolt::loadModelText(testEngine(), text, diag), 0);
    const int nmetab = model.nmetab, nint = model.nint;
    const auto stoi = model.stoi;
    const std::string title = model.title;
    const double* firstConstant = model.kconst[0];
    ImportedModel other = network({true, true, true, false}, {{-1, 1, 0, 0}, {0, -1, 1, 0}, {0, 0, -1, 1}});
    ASSERT_TRUE(analysedOrder(other));
    EXPECT_EQ(model.nmetab, nmetab);
    EXPECT_EQ(model.nint, nint);
    EXPECT_EQ(model.stoi, stoi);
    EXPECT_EQ(model.title, title);
    EXPECT_EQ(model.kconst[0], firstConstant) << "pointers into the tables stay valid";
}

}  // namespace
