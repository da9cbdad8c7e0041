// How SBML models map onto the model of a simulation file: metabolites and
// their concentrations, the reactant, product and modifier slots of steps,
// local parameters and function definitions, laws that are built-in types,
// user-defined laws (evaluated from the written block), and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "import/importcheck.h"
#include "import/sbmlbuilder.h"
#include "tools/import/sbmlimport.h"

namespace {

// Keeps the order of ids, so comparing the result with a slot list checks the position of each
// species as well as its presence.
std::vector<int> metabs(const ImportedModel& m, const std::vector<std::string>& ids) {
    std::vector<int> out;
    for (const std::string& id : ids) out.push_back(metab(m, id));
    return out;
}

// Returns a reference into m, so m must outlive it. The fallback after a failed lookup is the
// first step, which needs a model with at least one.
const ImportedStep& step(const ImportedModel& m, const std::string& id) {
    for (const ImportedStep& s : m.steps)
        if (s.id == id) return s;
    ADD_FAILURE() << "no step " << id;
    return m.steps.front();
}

// Covers order and units together. X is declared first but expected third, because the internal
// metabolites A and B come before the external X and K, each group in file order. A is given as an
// amount, so 3.0 in a volume of 2.0 becomes 1.5, while B keeps its concentration of 0.25.
TEST(ImportMapping, SpeciesBecomeMetabolitesWithConcentrations) {
    SbmlBuilder b = oneCompartment(2.0);
    b.species("X", 4.0, true);
    b.speciesAmount("A", 3.0);
    b.species("B", 0.25);
    b.species("K", 7.0)->setConstant(true);
    b.parameter("k", 1.0);
    b.reaction("R", {{"A", 1}}, {{"B", 1}}, "k*A*C");
    ImportedModel m = imported(b);
    // Fatal on a mismatch, because the loop below indexes m.metab by the positions of want.
    ASSERT_EQ(m.metab.size(), 4u);
    const std::vector<std::tuple<std::string, bool, double>> want = {
        {"A", true, 1.5}, {"B", true, 0.25}, {"X", false, 4.0}, {"K", false, 7.0}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(m.metab[i].id, std::get<0>(want[i]));
        EXPECT_EQ(m.metab[i].name, std::get<0>(want[i]));
        EXPECT_EQ(m.metab[i].internal, std::get<1>(want[i])) << m.metab[i].id;
        EXPECT_DOUBLE_EQ(m.metab[i].conc, std::get<2>(want[i])) << m.metab[i].id;
    }
    EXPECT_EQ(m.nint, 2);
    EXPECT_EQ(m.compartment, "C");
    EXPECT_EQ(m.volume, 2.0);
}

// Both ids are longer than 20 characters, and the cut falls wherever the twentieth lands: inside
// "long" for the species, right after it for the reaction.
TEST(ImportMapping, LongIdsAreCutToTwentyCharacters) {
    SbmlBuilder b = oneCompartment();
    b.species("substrate_with_a_long_name", 1.0);
    b.species("P", 0.0);
    b.reaction("reaction_with_a_long_name", {{"substrate_with_a_long_name", 1}}, {{"P", 1}},
               "C*substrate_with_a_long_name");
    ImportedModel m = imported(b);
    EXPECT_EQ(m.metab[0].name, "substrate_with_a_lon");
    EXPECT_EQ(m.steps[0].name, "reaction_with_a_long");
}

// Ids that become one name once cut: the later is numbered, past every
// name and id already there (the species 'a_very_long_species1' keeps its
// own), and a note maps the ids to their names.
TEST(ImportMapping, IdsEqualAfterCuttingAreNumbered) {
    SbmlBuilder b = oneCompartment();
    b.species("a_very_long_species_1", 1.0);
    b.species("a_very_long_species_2", 1.0);
    b.species("a_very_long_species1", 1.0);
    b.parameter("k", 1.0);
    b.reaction("reaction_with_a_long_name_1", {{"a_very_long_species_1", 1}}, {{"a_very_long_species_2", 1}},
               "k*a_very_long_species_1*C");
    b.reaction("reaction_with_a_long_name_2", {{"a_very_long_species_2", 1}}, {{"a_very_long_species1", 1}},
               "k*a_very_long_species_2*C");
    ImportedModel m = imported(b);
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "a_very_long_species_1"))].name, "a_very_long_species_");
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "a_very_long_species_2"))].name, "a_very_long_species2");
    EXPECT_EQ(m.metab[static_cast<size_t>(metab(m, "a_very_long_species1"))].name, "a_very_long_species1");
    EXPECT_EQ(step(m, "reaction_with_a_long_name_1").name, "reaction_with_a_long");
    EXPECT_EQ(step(m, "reaction_with_a_long_name_2").name, "reaction_with_a_lon1");
    EXPECT_EQ(m.notes, std::vector<std::string>{"numbered, since their ids cut to 20 characters are names already "
                                                "taken: 'a_very_long_species_2' as 'a_very_long_species2', "
                                                "'reaction_with_a_long_name_2' as 'reaction_with_a_lon1'"});
}

// B is consumed twice but fills one substrate slot; the 2 shows only in the stoichiometry. M takes
// a modifier slot and keeps a stoichiometry of 0, since the step does not change it.
TEST(ImportMapping, UserDefinedLawKeepsReactantProductAndModifierSlots) {
    SbmlBuilder b = oneCompartment(2.0);
    for (const char* id : {"A", "B", "P", "M"}) b.species(id, 1.0);
    b.parameter("k", 3.0);
    b.reaction("R", {{"A", 1}, {"B", 2}}, {{"P", 1}}, "C*k*A*B^2*M/(1+P)", {"M"});
    ImportedModel m = imported(b);
    const ImportedStep& s = step(m, "R");
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.substrates, metabs(m, {"A", "B"}));
    EXPECT_EQ(s.products, metabs(m, {"P"}));
    EXPECT_EQ(s.modifiers, metabs(m, {"M"}));
    // One entry for each metabolite of the model, in metabolite order, negative for consumption.
    // Those the reaction leaves alone stay 0.
    std::vector<int> stoich(m.metab.size());
    stoich[static_cast<size_t>(metab(m, "A"))] = -1;
    stoich[static_cast<size_t>(metab(m, "B"))] = -2;
    stoich[static_cast<size_t>(metab(m, "P"))] = 1;
    EXPECT_EQ(s.stoich, stoich);
    const std::map<std::string, double> x{{"A", 0.5}, {"B", 1.5}, {"P", 2.0}, {"M", 0.7}};
    // The factor C in the law cancels against the division by volume, so the volume of 2.0 does
    // not appear: 3 * 0.5 * 1.5^2 * 0.7 / (1 + 2) = 0.7875.
    EXPECT_NEAR(userRate(m, s, x), 3.0 * 0.5 * 1.5 * 1.5 * 0.7 / 3.0, 1e-15);
}

TEST(ImportMapping, SpeciesALawReadsWithoutDeclaringBecomeModifiers) {
    SbmlBuilder b = oneCompartment();
    for (const char* id : {"A", "P", "E"}) b.species(id, 1.0);
    // E is in neither the reactants, the products nor the modifier argument; only the law mentions
    // it. Without a slot the block could not read its concentration.
    b.reaction("R", {{"A", 1}}, {{"P", 1}}, "C*A*E");
    ImportedModel m = imported(b);
    const ImportedStep& s = step(m, "R");
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.modifiers, metabs(m, {"E"}));
    EXPECT_NEAR(userRate(m, s, {{"A", 2.0}, {"P", 0.0}, {"E", 3.0}}), 6.0, 1e-15);
}

// The local and global values of k differ, so taking the wrong one changes the result. R1 must get
// 5, not 1. R2 mixes scopes: kf and k are local while kr is global, giving (3 - 0.25) / (1 + 4 *
// 1.5) = 2.75 / 7. With the global k the divisor would be 2.5.
TEST(ImportMapping, LocalParametersShadowGlobalOnes) {
    SbmlBuilder b = oneCompartment();
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.parameter("k", 1.0);
    b.parameter("kr", 0.5);
    b.local(b.reaction("R1", {{"A", 1}}, {{"P", 1}}, "k*A*C"), "k", 5.0);
    Reaction* r2 = b.reaction("R2", {{"A", 1}}, {{"P", 1}}, "C*(kf*A - kr*P)/(1 + k*A)");
    b.local(r2, "kf", 2.0);
    b.local(r2, "k", 4.0);
    ImportedModel m = imported(b);
    EXPECT_EQ(step(m, "R1").type, 3);
    EXPECT_EQ(step(m, "R1").constants, std::vector<double>{5.0});
    const ImportedStep& s2 = step(m, "R2");
    EXPECT_EQ(s2.type, 0);
    EXPECT_NEAR(userRate(m, s2, {{"A", 1.5}, {"P", 0.5}}), (2.0 * 1.5 - 0.5 * 0.5) / (1 + 4.0 * 1.5), 1e-15);
}

// Expansion has to come before the match with built-in laws, or R1 and R2 could not get types 3
// and 21. decay calls times with its own x for both arguments, so arguments must be substituted
// through nested calls: at A = 0.8 the exponent is -0.64.
TEST(ImportMapping, FunctionDefinitionsAreExpandedInPlace) {
    SbmlBuilder b = oneCompartment();
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.parameter("k", 0.3);
    b.parameter("Vm", 2.0);
    b.parameter("Km", 0.4);
    b.function("times", "lambda(x, y, x*y)");
    b.function("sat", "lambda(s, km, s/(km + s))");
    b.function("decay", "lambda(x, exp(-times(x, x)))");
    b.reaction("R1", {{"A", 1}}, {{"P", 1}}, "times(k, A)*C");
    b.reaction("R2", {{"A", 1}}, {{"P", 1}}, "C*Vm*sat(A, Km)");
    b.reaction("R3", {{"A", 1}}, {{"P", 1}}, "C*k*decay(A)");
    ImportedModel m = imported(b);
    EXPECT_EQ(step(m, "R1").type, 3);
    EXPECT_EQ(step(m, "R1").constants, std::vector<double>{0.3});
    EXPECT_EQ(step(m, "R2").type, 21);
    EXPECT_EQ(step(m, "R2").constants, (std::vector<double>{0.4, 2.0}));
    EXPECT_EQ(step(m, "R3").type, 0);
    EXPECT_NEAR(userRate(m, step(m, "R3"), {{"A", 0.8}, {"P", 0.0}}), 0.3 * std::exp(-0.64), 1e-15);
}

// Laws that are exactly a built-in rate law, with the constants the step
// gets (rate = law / volume).
TEST(ImportMapping, LawsThatAreBuiltInTypesUseThem) {
    // One law with the type and constants expected for it. The order of constants is part of the
    // check: C*Vm*A/(Km + A) must give {0.4, 2.0}, Km before Vm.
    struct Case {
        const char* law;
        SbmlBuilder::Refs reactants, products;
        double volume;
        int type;
        std::vector<double> constants;
    };
    // The volumes show where the division matters. k1*A in a volume of 2 gives 0.5 / 2 = 0.25,
    // whereas C*(k1*A - k2*P) in a volume of 3 keeps 0.5 and 0.125, because C cancels. k1*A*B and
    // k1*A^2 both map to type 5, the second from a single reactant with stoichiometry 2.
    const std::vector<Case> cases = {
        {"k1*A*C", {{"A", 1}}, {{"P", 1}}, 1.0, 3, {0.5}},
        {"k1*A", {{"A", 1}}, {{"P", 1}}, 2.0, 3, {0.25}},
        {"C*(k1*A - k2*P)", {{"A", 1}}, {{"P", 1}}, 3.0, 4, {0.5, 0.125}},
        {"k1*A*B*C", {{"A", 1}, {"B", 1}}, {{"P", 1}}, 1.0, 5, {0.5}},
        {"k1*A^2*C", {{"A", 2}}, {{"P", 1}}, 1.0, 5, {0.5}},
        {"C*(k1*A*B - k2*P*Q)", {{"A", 1}, {"B", 1}}, {{"P", 1}, {"Q", 1}}, 1.0, 14, {0.5, 0.125}},
        {"k1*C", {}, {{"P", 1}}, 1.0, 1, {0.5}},
        {"k1*C", {{"A", 1}}, {}, 1.0, 2, {0.5}},
        {"C*Vm*A/(Km + A)", {{"A", 1}}, {{"P", 1}}, 1.0, 21, {0.4, 2.0}},
        {"C*(Vm*A/Km - k2*P/Km)/(1 + A/Km + P/Km)", {{"A", 1}}, {{"P", 1}}, 1.0, 22, {0.4, 0.4, 2.0, 0.125}},
    };
    for (const Case& c : cases) {
        SbmlBuilder b = oneCompartment(c.volume);
        // Every case declares the same four species and four parameters, whether or not its law
        // uses them, so a case only has to state its reaction.
        for (const char* id : {"A", "B", "P", "Q"}) b.species(id, 1.0);
        b.parameter("k1", 0.5);
        b.parameter("k2", 0.125);
        b.parameter("Vm", 2.0);
        b.parameter("Km", 0.4);
        b.reaction("R", c.reactants, c.products, c.law);
        ImportedModel m = imported(b);
        const ImportedStep& s = step(m, "R");
        EXPECT_EQ(s.type, c.type) << c.law;
        // Fatal on a mismatch, since the next line reads s.constants at every index of
        // c.constants.
        ASSERT_EQ(s.constants.size(), c.constants.size()) << c.law;
        for (size_t i = 0; i < c.constants.size(); ++i) EXPECT_DOUBLE_EQ(s.constants[i], c.constants[i]) << c.law;
    }
}

// A stands for an amount in these laws, so with a volume of 4 each A reads as 4 times its
// concentration. In R1 that factor cancels against the division by volume and the constant stays
// 0.5. In R3 a concentration of 0.5 is an amount of 2, hence exp(-2), and the rate is still
// divided by 4.
TEST(ImportMapping, AmountSpeciesInALawAreConcentrationTimesVolume) {
    SbmlBuilder b = oneCompartment(4.0);
    b.species("A", 1.0)->setHasOnlySubstanceUnits(true);
    b.species("P", 0.0);
    b.parameter("k", 0.5);
    b.reaction("R1", {{"A", 1}}, {{"P", 1}}, "k*A");
    b.reaction("R2", {{"A", 1}}, {{"P", 1}}, "k*A/(1 + A)");
    b.reaction("R3", {{"A", 1}}, {{"P", 1}}, "k*exp(-A)");
    ImportedModel m = imported(b);
    EXPECT_EQ(step(m, "R1").type, 3);
    EXPECT_DOUBLE_EQ(step(m, "R1").constants[0], 0.5);
    // k*4A/(1 + 4A)/4 = (k/4)*A/(1/4 + A): Michaelis-Menten with Km 1/4, V k/4.
    EXPECT_EQ(step(m, "R2").type, 21);
    EXPECT_EQ(step(m, "R2").constants, (std::vector<double>{0.25, 0.125}));
    EXPECT_NEAR(userRate(m, step(m, "R3"), {{"A", 0.5}, {"P", 0.0}}), 0.5 * std::exp(-2.0) / 4.0, 1e-16);
}

// 0.1 and 1.1 have no exact single-precision form, while 0.5 has. Rounding 1.1 to single precision
// would alone shift this rate by about 6e-9, far beyond the tolerance of 1e-16, so the check fails
// if such a literal loses digits on its way into the step.
TEST(ImportMapping, LiteralsSinglePrecisionWouldChangeBecomeConstants) {
    SbmlBuilder b = oneCompartment(2.0);
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.reaction("R", {{"A", 1}}, {{"P", 1}}, "C*exp(-0.1*A)*0.5/(1.1 + A)");
    ImportedModel m = imported(b);
    const ImportedStep& s = step(m, "R");
    EXPECT_EQ(s.type, 0);
    EXPECT_NEAR(userRate(m, s, {{"A", 0.3}, {"P", 0.0}}), std::exp(-0.1 * 0.3) * 0.5 / (1.1 + 0.3), 1e-16);
}

// One reaction whose rate is another reaction's law plus one.
TEST(ImportMapping, AReactionSymbolStandsForItsLaw) {
    // J1 names only J0, yet evaluating it needs A, because the law of J0 is put in its place. A
    // therefore becomes a modifier of J1, and at A = 3 the rate is 0.5 * 3 + 1 = 2.5.
    SbmlBuilder b = oneCompartment();
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.parameter("k", 0.5);
    b.reaction("J0", {{"A", 1}}, {}, "k*A*C");
    b.reaction("J1", {}, {{"P", 1}}, "J0 + 1");
    ImportedModel m = imported(b);
    EXPECT_NEAR(userRate(m, step(m, "J1"), {{"A", 3.0}, {"P", 0.0}}), 2.5, 1e-15);
    EXPECT_EQ(step(m, "J1").modifiers, metabs(m, {"A"}));
}

// A model the importer refuses, and the one-line reason.
struct Refusal {
    // Labels the case in a failure message; it plays no part in the comparison.
    const char* what;
    // Applied to a fresh baseModel, so it only adds or alters what triggers the refusal.
    std::function<void(SbmlBuilder&)> change;
    std::string message;
};

// Every problem, one line each (without the last newline).
std::string refusalOf(const SbmlBuilder& b) {
    ImportedModel m;
    std::vector<ImportError> problems;
    // The status must be a refusal, not an unreadable file, so the models built by the cases have
    // to stay valid SBML.
    EXPECT_EQ(importSbmlString(b.text(), m, problems), IMPORT_REFUSED);
    std::string t = problemsText(problems);
    return t.empty() ? t : t.substr(0, t.size() - 1);
}

// A -> P by mass action, S a third species, k a parameter.
SbmlBuilder baseModel() {
    // The limit cases below count on exactly three species and one reaction here. S takes part in
    // no reaction, which leaves it free for rules, events and a missing initial value.
    SbmlBuilder b = oneCompartment();
    b.species("A", 1.0);
    b.species("P", 0.0);
    b.species("S", 0.0);
    b.parameter("k", 1.0);
    b.reaction("R", {{"A", 1}}, {{"P", 1}}, "k*A*C");
    return b;
}

// Gives a distinct two-letter suffix for i from 0 to 675: 0 is "aa", 25 is "az", 26 is "ba". The
// fixed length keeps the generated ids well under the 20-character cut.
std::string letters(int i) { return std::string(1, static_cast<char>('a' + i / 26)) + static_cast<char>('a' + i % 26); }

TEST(ImportRefusals, EachNamesTheElementAndWhy) {
    const std::vector<Refusal> cases = {
        {"a concentration's rate rule in a compartment an assignment rule sizes",
         [](SbmlBuilder& b) {
             b.model().getCompartment(0)->setConstant(false);
             AssignmentRule* a = b.model().createAssignmentRule();
             a->setVariable("C");
             setFormula(a, "1 + time");
             RateRule* r = b.model().createRateRule();
             r->setVariable("S");
             setFormula(r, "0.1");
         },
         "rate rule for 'S': a rate rule on the concentration of a species in a compartment whose size an "
         "assignment rule gives cannot be expressed"},
        {"event with a priority that changes",
         [](SbmlBuilder& b) {
             Event* e = b.model().createEvent();
             e->setId("E1");
             e->setUseValuesFromTriggerTime(true);
             Trigger* t = e->createTrigger();
             t->setInitialValue(false);
             t->setPersistent(false);
             setFormula(t, "time > 1");
             setFormula(e->createPriority(), "S");
             EventAssignment* a = e->createEventAssignment();
             a->setVariable("S");
             setFormula(a, "1");
         },
         "event 'E1': its priority changes during a run, which an event cannot express"},
        {"algebraic rule, and every other problem",
         [](SbmlBuilder& b) {
             b.model().getSpecies("S")->unsetInitialConcentration();
             setFormula(b.model().createAlgebraicRule(), "S - 2*A");
             b.reaction("R2", {{"A", 1}}, {}, "k*abs(A)");
         },
         "algebraic rule: algebraic rules are not supported; a simulation file solves no equations besides its "
         "rates\n"
         "species 'S': has no initial amount or concentration\n"
         "reaction 'R2': kinetic law uses abs, which a rate law cannot express"},
        {"piecewise in a rule over a species",
         [](SbmlBuilder& b) {
             b.model().getParameter("k")->setConstant(false);
             AssignmentRule* r = b.model().createAssignmentRule();
             r->setVariable("k");
             setFormula(r, "piecewise(1, A > 0.5, 2)");
         },
         "reaction 'R': assignment rule for 'k' uses piecewise, which a rate law cannot express"},
        {"constraint", [](SbmlBuilder& b) { setFormula(b.model().createConstraint(), "A > 0"); },
         "constraint: constraints are not supported; a run cannot check them"},
        {"delay",
         [](SbmlBuilder& b) {
             b.reaction("R2", {{"A", 1}}, {}, "k*delay(A, 1)*C");
         },
         "reaction 'R2': kinetic law uses delay, and a rate law cannot use past values"},
        {"piecewise",
         [](SbmlBuilder& b) {
             b.reaction("R2", {{"A", 1}}, {}, "piecewise(k, A > 1, 0)");
         },
         "reaction 'R2': kinetic law uses piecewise, which a rate law cannot express"},
        {"absolute value",
         [](SbmlBuilder& b) {
             b.reaction("R2", {{"A", 1}}, {}, "k*abs(A)");
         },
         "reaction 'R2': kinetic law uses abs, which a rate law cannot express"},
        {"hyperbolic function",
         [](SbmlBuilder& b) {
             b.reaction("R2", {{"A", 1}}, {}, "k*tanh(A)");
         },
         "reaction 'R2': kinetic law uses tanh, which a rate law cannot express"},
        {"non-integer stoichiometry",
         [](SbmlBuilder& b) {
             b.reaction("R2", {{"A", 1.0005}}, {}, "k*A");
         },
         "reaction 'R2': the stoichiometry 1.0005 of 'A' is not a whole number, nor made one by a whole factor of at "
         "most 1000"},
        {"46 species",
         [](SbmlBuilder& b) {
             for (int i = 0; i < 43; ++i) b.species("X" + letters(i), 1.0);
         },
         "model: has 46 species; a simulation file holds at most 45 metabolites"},
        {"46 reactions",
         [](SbmlBuilder& b) {
             for (int i = 0; i < 45; ++i) b.reaction("R" + letters(i), {{"A", 1}}, {{"P", 1}}, "k*A");
         },
         "model: has 46 reactions; a simulation file holds at most 45 steps"},
        {"no initial value", [](SbmlBuilder& b) { b.model().getSpecies("S")->unsetInitialConcentration(); },
         "species 'S': has no initial amount or concentration"},
        {"fast reaction",
         [](SbmlBuilder& b) {
             b.toLevel3Version1();
             b.model().getReaction("R")->setFast(true);
         },
         "reaction 'R': is a fast reaction (rapid equilibrium), which a simulation file cannot express"},
        {"function definitions that expand beyond any tree",
         [](SbmlBuilder& b) {
             b.function("f0", "lambda(x, x*x)");
             for (int i = 1; i < 12; ++i)
                 b.function("f" + std::to_string(i),
                            "lambda(x, f" + std::to_string(i - 1) + "(f" + std::to_string(i - 1) + "(x)))");
             b.reaction("R2", {{"A", 1}}, {}, "k*f11(A)");
         },
         "reaction 'R2': kinetic law has more than 4096 operations once function definitions are expanded; a "
         "user-defined function holds 256"},
    };
    for (const Refusal& c : cases) {
        SbmlBuilder b = baseModel();
        c.change(b);
        EXPECT_EQ(refusalOf(b), c.message) << c.what;
    }
}

TEST(ImportRefusals, ALawBeyondTheTreeLimits) {
    SbmlBuilder b = baseModel();
    std::string law = "k*A";
    // Adds 100 terms with powers from 2 to 101. At four operators a term the law has about 400,
    // over the 256 a user-defined function holds but well under 4096, so it reaches a different
    // refusal from the runaway expansion above.
    for (int i = 0; i < 100; ++i) law += " + k*A^" + std::to_string(i + 2) + "*P";
    b.reaction("R2", {{"A", 1}}, {}, law);
    const std::string prefix = "reaction 'R2': kinetic law does not fit a user-defined function: ";
    const std::string message = refusalOf(b);
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    // The detail after the prefix is left open; the test asks only that there is some.
    EXPECT_GT(message.size(), prefix.size());
}

}  // namespace
