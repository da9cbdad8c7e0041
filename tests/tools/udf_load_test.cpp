// Compiled rate laws loaded by the program's loader, bound and evaluated,
// against the same expressions written out in C++ (literals rounded to
// single precision as the block stores them).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "kinetics/binding.h"
#include "kinetics/registry.h"
#include "model/loader.h"
#include "model/model.h"
#include "support/testsupport.h"
#include "tools/udf/udfcompiler.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// Concentrations and constants of one evaluation.
struct Values {
    double S1, S2, P, I, a, b, c;
};

// The round trip through float gives a literal the precision it has in the block: F(0.1) is about
// 0.10000000149, which differs from 0.1 by far more than EXPECT_DOUBLE_EQ accepts. Values such as
// 2 or 0.5 are exact in both types.
double F(double literal) { return static_cast<double>(static_cast<float>(literal)); }

// One step "law" S1 + S2 -> P with modifier I; S1 internal, the rest
// external. The kinetic constants a b c are set per evaluation.
std::string simulationFile(const std::string& block) {
    // The column -1 -1 1 0 is the stoichiometry of S1, S2, P and I; the modifier has 0 since the
    // step doesn't consume it. The block has to stand between the metabolite names and the
    // constants line, which gives three values for a, b and c.
    return "version 2.05\n"
           "compiled rate law\n"
           "1 4\n"
           "-1\n-1\n1\n0\n"
           "35 0 law\n"
           "-1 -2 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "0 0 0 1\n"
           "1 S1\n0 S2\n0 P\n0 I\n" +
           block +
           "law 1.0 1.0 1.0\n"
           "1.0\n1.0\n1.0\n1.0\n"
           "mM s\n"
           "0 0 10 1.0 1e-6 1e-12 1e-9 12 5 0\n"
           "0 0 0 0 0 0 0\n"
           "0 0 12 0 0 0 0 0 0\n"
           "law.dat\n"
           "0 0 0 0 0\n";
}

// The names declared here have to agree with simulationFile: two substrates, one product, one
// modifier and three constants, in the same order.
std::string compileRate(const std::string& name, const std::string& rate) {
    UdfDefinition definition;
    UdfError err;
    std::string block;
    const std::string source =
        "name: " + name + "\nsubstrates: S1 S2\nproducts: P\nmodifiers: I\nconstants: a b c\nrate: " + rate + "\n";
    // The && runs the emitter only on a definition that parsed. A failure is recorded but doesn't
    // stop the test.
    EXPECT_TRUE(parseUdfSource(source, definition, err) && emitUdfBlock(definition, block, err))
        << rate << ": " << err.message;
    return block;
}

// Looked up by name after each load, because the loader may put the metabolites in another order
// than the file.
int position(const std::string& name) {
    for (int m = 0; m < model.nmetab; ++m)
        if (model.metname[m] == name) return m;
    // ADD_FAILURE doesn't leave the function, so 0 is returned to keep the caller's index valid.
    ADD_FAILURE() << "no metabolite " << name;
    return 0;
}

int stepPosition(const std::string& name) {
    for (int s = 0; s < model.nsteps; ++s)
        if (model.stepname[s] == name) return s;
    ADD_FAILURE() << "no step " << name;
    return 0;
}

// Loads the file with the program's loader and binds the kinetics.
bool loadAndBind(const std::string& path) {
    // The storage is made anew so that no case sees the model of the one before. The built-in
    // types are set up before the load, and the kinetics are bound only once a model has loaded.
    freeModelStorage(model);
    allocateModelStorage(model);
    initKineticTypes(model);
    const int code = loadSimulationFile(testEngine(), path);
    EXPECT_EQ(code, 0);
    if (code != 0) return false;
    bindKinetics(testEngine());
    return true;
}

// Rate of step 0 at the given values.
double loadedRate(const Values& v) {
    Vector45d x{};
    x[position("S1")] = v.S1;
    x[position("S2")] = v.S2;
    x[position("P")] = v.P;
    x[position("I")] = v.I;
    // These replace the 1.0 values read from the file, so one load serves every point.
    model.kconst[0][0] = v.a;
    model.kconst[0][1] = v.b;
    model.kconst[0][2] = v.c;
    return ratefn[0](testEngine(), x.data(), 0);
}

// All values are positive, so the logarithms, quotients and fractional powers are defined. They
// also tell groupings apart: at the first point a^(b^c) is about 3.32, while (a^b)^c would be
// about 2.83.
const Values POINTS[] = {
    {1.0, 2.0, 0.5, 0.25, 2.0, 3.0, 0.5},
    {0.3, 1.7, 2.2, 1.5, 0.7, 1.3, 2.9},
    {4.5, 0.2, 0.05, 3.0, 5.0, 0.1, 1.1},
};

}  // namespace

TEST(UdfLoad, CompiledRatesEvaluateAsWritten) {
    struct Case {
        const char* rate;
        std::function<double(const Values&)> direct;
    };
    // The direct forms spell out the expected grouping: powers group from the right and bind
    // tighter than a leading minus, so -S1^2 at S1 = 4.5 is -20.25.
    const Case cases[] = {
        {"a*S1/(b + S1)", [](const Values& v) { return v.a * v.S1 / (v.b + v.S1); }},
        {"a*S1*S2 - b*P", [](const Values& v) { return v.a * v.S1 * v.S2 - v.b * v.P; }},
        {"a*S1^2/(b^2 + S1^2)",
         [](const Values& v) { return v.a * std::pow(v.S1, F(2)) / (std::pow(v.b, F(2)) + std::pow(v.S1, F(2))); }},
        {"2^-S1^0.5", [](const Values& v) { return std::pow(F(2), -std::pow(v.S1, F(0.5))); }},
        {"-S1^2 + a^b^c", [](const Values& v) { return -std::pow(v.S1, F(2)) + std::pow(v.a, std::pow(v.b, v.c)); }},
        {"a/(1 + I/c)*S1/(b + S1)", [](const Values& v) { return v.a / (F(1) + v.I / v.c) * v.S1 / (v.b + v.S1); }},
        {"exp(-S1/a) + ln(S2) - log10(P) + sin(I)*cos(c)",
         [](const Values& v) {
             return std::exp(-v.S1 / v.a) + std::log(v.S2) - std::log10(v.P) + std::sin(v.I) * std::cos(v.c);
         }},
        {"0.1*S1 - +S2 + 1.5e-3*P/2.5E1",
         [](const Values& v) { return F(0.1) * v.S1 - v.S2 + F(1.5e-3) * v.P / F(25); }},
        {"(a - b) - c - S1/S2/P", [](const Values& v) { return (v.a - v.b) - v.c - v.S1 / v.S2 / v.P; }},
        {"3.3", [](const Values&) { return F(3.3); }},
        {"(((S1)))*- -a", [](const Values& v) { return v.S1 * -(-v.a); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeFile(dir.file("law.sim"), simulationFile(compileRate("law", c.rate)));
        // A case that fails to load is skipped, and the remaining ones still run.
        if (!loadAndBind(dir.file("law.sim"))) continue;
        EXPECT_EQ(model.ktype_table[35].nsubstrates, 2);
        EXPECT_EQ(model.ktype_table[35].nproducts, 1);
        EXPECT_EQ(model.ktype_table[35].nmodifiers, 1);
        EXPECT_EQ(model.ktype_table[35].nconstants, 3);
        for (const Values& v : POINTS) EXPECT_DOUBLE_EQ(loadedRate(v), c.direct(v)) << c.rate;
    }
}

// The guide's hand-numbered block of the worked example (examples/udf.sim) and
// the compiler's block of the same expression give the same rates.
TEST(UdfLoad, WorkedExampleAgreesWithTheGuide) {
    const std::string guide = readFile(sourcePath("examples/udf.sim"));
    // The guide's block runs from the form feed up to the constants line of step "supply".
    const size_t from = guide.find('\f'), to = guide.find("supply 1.0\n");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    UdfDefinition definition;
    UdfError err;
    std::string block;
    ASSERT_TRUE(
        parseUdfSource("name: substrate-inhibition\nsubstrates: S\nproducts: P\nconstants: V Km Ki\n"
                       "rate: V*S/(Km + S + S^2/Ki)\n",
                       definition, err));
    ASSERT_TRUE(emitUdfBlock(definition, block, err));
    TempDir dir;
    writeFile(dir.file("guide.sim"), guide);
    // Only the block is exchanged, so any difference in the rates comes from the block itself.
    writeFile(dir.file("compiled.sim"), guide.substr(0, from) + block + guide.substr(to));
    const double S[] = {0.0, 0.354, 1.0, 2.5, 10.0};
    double expected[5];
    ASSERT_TRUE(loadAndBind(dir.file("guide.sim")));
    // These rates have to be taken now, since the next load replaces the model.
    for (int i = 0; i < 5; ++i) {
        Vector45d x{};
        x[position("S")] = S[i];
        const int s = stepPosition("uptake");
        expected[i] = ratefn[s](testEngine(), x.data(), s);
    }
    ASSERT_TRUE(loadAndBind(dir.file("compiled.sim")));
    for (int i = 0; i < 5; ++i) {
        Vector45d x{};
        x[position("S")] = S[i];
        const int s = stepPosition("uptake");
        // Both blocks have to give bit-identical results; the formula below, with V = 4, Km = 1
        // and Ki = 2, may differ by a few last places. For S = 1 it gives 4/2.5 = 1.6.
        EXPECT_EQ(ratefn[s](testEngine(), x.data(), s), expected[i]) << "S = " << S[i];
        EXPECT_DOUBLE_EQ(expected[i], 4.0 * S[i] / (1.0 + S[i] + S[i] * S[i] / 2.0));
    }
}
