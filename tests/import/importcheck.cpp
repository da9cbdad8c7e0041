/*
 * Helpers that import a built model and look things up in it, recording a failure on the running
 * test through gtest while still returning a value.
 */
#include "import/importcheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "import/blockeval.h"

ImportedModel imported(const SbmlBuilder& b, const ImportChoices& choices) {
    ImportedModel m;
    std::vector<ImportError> problems;
    EXPECT_EQ(importSbmlString(b.text(), m, problems, choices), IMPORT_OK) << problemsText(problems);
    return m;
}

int metab(const ImportedModel& m, const std::string& id) {
    for (size_t i = 0; i < m.metab.size(); ++i)
        if (m.metab[i].id == id) return static_cast<int>(i);
    ADD_FAILURE() << "no metabolite " << id;
    return 0;
}

double userRate(const ImportedModel& m, const ImportedStep& s, const std::map<std::string, double>& conc) {
    std::vector<double> x;
    // The inputs follow slot order: substrates, products, then modifiers. conc.at throws for a
    // species left out, so each one in a slot needs a value, even 0.
    for (const std::vector<int>* list : {&s.substrates, &s.products, &s.modifiers})
        for (int i : *list) x.push_back(conc.at(m.metab[static_cast<size_t>(i)].id));
    bool ok = false;
    double v = evaluateBlock(s.block, x, s.constants, ok);
    EXPECT_TRUE(ok) << s.block;
    return v;
}
