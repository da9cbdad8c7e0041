// The built-in rate laws as the exporter writes them compute exactly what the
// program's own rate functions compute: each type is loaded as a one-step
// model, read back as the exporter reads it and its tree evaluated at the
// same concentrations and constants, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core.h"
#include "kinetics/binding.h"
#include "model/model.h"
#include "tools/export/loadedmodel.h"
#include "support/testengine.h"

namespace {

struct Counts {
    // Substrates, products, modifiers and constants of one type. oneStepModel has room for at most
    // three substrates, three products, one modifier and six constants, so a larger row needs a
    // larger model text there.
    int type, ns, np, nm, nk;
};

// The built-in types with their participants and constants.
const std::vector<Counts> TYPES = {
    {1, 0, 1, 0, 1},  {2, 1, 0, 0, 1},  {3, 1, 1, 0, 1},  {4, 1, 1, 0, 2},  {5, 2, 1, 0, 1},  {6, 2, 1, 0, 2},
    {7, 1, 2, 0, 1},  {8, 1, 2, 0, 2},  {9, 3, 1, 0, 1},  {10, 3, 1, 0, 2}, {11, 1, 3, 0, 1}, {12, 1, 3, 0, 2},
    {13, 2, 2, 0, 1}, {14, 2, 2, 0, 2}, {15, 3, 2, 0, 1}, {16, 3, 2, 0, 2}, {17, 2, 3, 0, 1}, {18, 2, 3, 0, 2},
    {19, 3, 3, 0, 1}, {20, 3, 3, 0, 2}, {21, 1, 1, 0, 2}, {22, 1, 1, 0, 4}, {23, 1, 1, 1, 5}, {24, 1, 1, 1, 5},
    {25, 1, 1, 1, 6}, {26, 1, 1, 1, 5}, {27, 1, 1, 1, 5}, {28, 1, 1, 1, 6}, {29, 1, 1, 1, 6}, {30, 1, 1, 0, 3},
    {31, 1, 2, 0, 6}, {32, 1, 1, 0, 6}, {34, 1, 1, 1, 6}};

// One step of type c.type over S1..S3 (metabolites 0..2), P1..P3 (3..5) and
// the modifier M (6), listed in reverse slot order to see slot order kept.
std::string oneStepModel(const Counts& c) {
    std::string t = "version 2.05\nlaw of type " + std::to_string(c.type) + "\n1 7\n";
    // One coefficient per metabolite, in the order S1..S3, P1..P3, M. For type 5 (ns 2, np 1) the
    // lines are -1, -1, 0, 1, 0, 0, 0; M stays 0 because the step does not change its amount.
    for (int m = 0; m < 7; ++m) t += std::to_string(m < c.ns ? -1 : (m >= 3 && m < 3 + c.np) ? 1 : 0) + "\n";
    t += std::to_string(c.type) + " 0 R\n";
    std::vector<std::string> slots;
    for (int i = c.np - 1; i >= 0; --i) slots.push_back(std::to_string(4 + i));
    // Slots count metabolites from 1, and the minus sign marks a substrate. Type 5 gives 4 -2 -1,
    // then zeros up to 20 entries.
    for (int i = c.ns - 1; i >= 0; --i) slots.push_back(std::to_string(-(1 + i)));
    while (slots.size() < 20) slots.push_back("0");
    for (const std::string& s : slots) t += s + " ";
    // The seventh flag stands in M's position, so it is set only for the types that take a
    // modifier.
    t += "\n0 0 0 0 0 0 " + std::string(c.nm ? "1" : "0") + "\n";
    for (const char* m : {"1 S1", "1 S2", "1 S3", "1 P1", "1 P2", "1 P3", "0 M"}) t += std::string(m) + "\n";
    t += "R";
    // The values all differ, so constants read back in the wrong order change the rate instead of
    // going unnoticed. The same holds for the seven concentrations below.
    const double constants[] = {0.9, 1.7, 2.3, 0.4, 3.1, 1.9};
    for (int k = 0; k < c.nk; ++k) t += " " + std::to_string(constants[k]);
    t += "\n0.7\n1.3\n0.45\n0.2\n0.85\n1.6\n0.35\nmM s\n0 1 10 1 1e-6 1e-12 1e-9 12 5 1\n0 0 0 0 0 0 0\n";
    t += "0 0 12 0 0 0 0 0 0\nlaw.dat\n0 0 0 0 0\n";
    return t;
}

// Walks the tree recursively. Constants come from the exported step and concentrations from x,
// both by zero-based index.
double evaluate(const LawTerm& t, const ExportStep& step, const std::vector<double>& x) {
    switch (t.kind) {
        case LawTerm::Number: return t.value;
        case LawTerm::Constant: return step.constants[static_cast<size_t>(t.index)].value;
        case LawTerm::Metabolite: return x[static_cast<size_t>(t.index)];
        case LawTerm::Function: {
            const double a = evaluate(t.args[0], step, x);
            switch (t.op) {
                case 'e': return std::exp(a);
                case 'l': return std::log(a);
                case 'L': return std::log10(a);
                case 'S': return std::sin(a);
                case 'C': return std::cos(a);
                case '-': return -a;
                default: return a;
            }
        }
        case LawTerm::Operator: {
            const double a = evaluate(t.args[0], step, x), b = evaluate(t.args[1], step, x);
            switch (t.op) {
                case '+': return a + b;
                case '-': return a - b;
                case '*': return a * b;
                case '/': return a / b;
                // Every operator code other than the four above is taken as a power.
                default: return std::pow(a, b);
            }
        }
        case LawTerm::Time:
        case LawTerm::StepConstant: break;  // only in events
    }
    // NaN equals nothing, itself included, so a rate that evaluates to it fails the EXPECT_EQ in
    // the test.
    return NAN;
}

}  // namespace

TEST(ExportedLaws, EveryBuiltinTypeComputesTheProgramsRateBitForBit) {
    ASSERT_EQ(enzolt::startEngine(enzolt::testEngine()), 0);
    for (const Counts& c : TYPES) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        enzolt::LoadDiagnostic diag;
        // Each load replaces the shared enzolt::model, so reading it back and calling ratefn must
        // both happen before the next type is loaded.
        ASSERT_EQ(enzolt::loadModelText(enzolt::testEngine(), oneStepModel(c), diag), 0) << diag.item;
        ExportModel m;
        std::vector<std::string> problems;
        ASSERT_EQ(readLoadedModel(enzolt::model, 1, m, problems), READ_OK);
        ASSERT_EQ(m.steps.size(), 1u);
        std::vector<double> x(enzolt::model.x0.begin(), enzolt::model.x0.begin() + enzolt::model.nmetab);
        const double expected = enzolt::ratefn[0](enzolt::testEngine(), x.data(), 0);
        // Exact equality, without the few-ulp allowance of EXPECT_DOUBLE_EQ: a tree that is
        // algebraically equal but groups its operations differently can round differently and
        // fail.
        EXPECT_EQ(evaluate(m.steps[0].rate, m.steps[0], x), expected);
        EXPECT_EQ(m.steps[0].constants.size(), static_cast<size_t>(c.nk));
    }
}
