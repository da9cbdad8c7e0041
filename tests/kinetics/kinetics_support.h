#pragma once
// Helpers of the kinetics tests: a fresh model with the registry, one step
// set up by hand, and a high-accuracy difference quotient.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "kinetics/binding.h"
#include "kinetics/ratelaws.h"
#include "kinetics/registry.h"
#include "model/model.h"
#include "support/testengine.h"

using namespace enzolt;

// Fresh storage and registry, no steps, empty topology tables.
inline void resetKineticsModel() {
    freeModelStorage(model);
    allocateModelStorage(model);
    initKineticTypes(model);
    model.nktypes = NBUILTIN_TYPES;
    model.nsteps = 0;
    model.nmetab = 0;
    model.ktype.fill(0);
    model.loopmat = {};
    model.modif = {};
    model.ssres = 1e-6;
}

// A model of nsteps steps of the given codes over nmetab metabolites, with the
// participant and constant blocks sized for them.
inline void sizeSteps(const std::vector<int>& codes, int nmetab) {
    model.nsteps = static_cast<int16_t>(codes.size());
    model.nmetab = static_cast<int16_t>(nmetab);
    for (size_t s = 0; s < codes.size(); ++s) model.ktype[s] = static_cast<int16_t>(codes[s]);
    sizeStepMetabolites(model);
    sizeKineticConstants(model);
}

// Step 0 alone, of type code, with its participants at the given metabolite
// positions and the given constants; its rate law is bound in ratefn[0].
inline void setSingleStep(int code, const std::vector<int>& positions, const std::vector<double>& k) {
    sizeSteps({code}, MAXMET);
    if (positions.size() > static_cast<size_t>(model.nstepmet) || k.size() > static_cast<size_t>(model.nconst)) {
        ADD_FAILURE() << "more participants or constants than code " << code << " takes";
        return;
    }
    for (size_t i = 0; i < positions.size(); ++i) model.stepmet[0][i] = static_cast<int16_t>(positions[i]);
    for (size_t j = 0; j < k.size(); ++j) model.kconst[0][j] = k[j];
    ratefn[0] = builtinRate(code);
}

// Derivative of f at c by central differences at steps h, h/2, .., h/16
// combined by Richardson extrapolation (truncation error of order h^10).
// With values of f of order 1 and h about 1e-2, the rounding error of the
// result stays near 1e-12.
inline double richardsonDerivative(const std::function<double(double)>& f, double c, double h) {
    constexpr int N = 5;
    double t[N][N];
    for (int i = 0; i < N; ++i) {
        const double hi = h / (1 << i);
        t[i][0] = (f(c + hi) - f(c - hi)) / (2.0 * hi);
        double factor = 1.0;
        for (int j = 1; j <= i; ++j) {
            factor *= 4.0;
            t[i][j] = t[i][j - 1] + (t[i][j - 1] - t[i - 1][j - 1]) / (factor - 1.0);
        }
    }
    return t[N - 1][N - 1];
}

// Sets loopmat row s from slot values (-(m+1) substrate, m+1 product).
inline void setSlots(int s, const std::vector<int>& slots) {
    model.loopmat[s] = {};
    for (size_t j = 0; j < slots.size(); ++j) model.loopmat[s][j] = static_cast<int16_t>(slots[j]);
}

// One node of a function under construction: kind, op, left, right.
struct NodeRow {
    char kind;
    int op, left, right;
};

// A symbol as installation leaves it: role and position (in its first byte).
struct SymbolRow {
    int role;
    int position;
};

// A user-defined function built directly in installed form.
inline UserFunction makeUserFunction(const char* name, const std::vector<NodeRow>& nodes,
                                     const std::vector<SymbolRow>& symbols, const std::vector<float>& numbers, int ns,
                                     int np, int nm, int nc) {
    UserFunction f;
    for (size_t i = 0; i < nodes.size(); ++i)
        f.nodes[i] = {nodes[i].kind, static_cast<uint8_t>(nodes[i].op), static_cast<uint8_t>(nodes[i].left),
                      static_cast<uint8_t>(nodes[i].right)};
    for (size_t i = 0; i < symbols.size(); ++i) {
        f.symbols[i].name = {static_cast<char>(symbols[i].position), 'x', '\0'};
        f.symbols[i].role = static_cast<int8_t>(symbols[i].role);
    }
    for (size_t i = 0; i < numbers.size(); ++i) f.numbers[i] = numbers[i];
    f.nnodes = static_cast<int16_t>(nodes.size());
    f.nsymbols = static_cast<int16_t>(symbols.size());
    f.nnumbers = static_cast<int16_t>(numbers.size());
    f.nsubstrates = static_cast<int16_t>(ns);
    f.nproducts = static_cast<int16_t>(np);
    f.nmodifiers = static_cast<int16_t>(nm);
    f.nconstants = static_cast<int16_t>(nc);
    for (size_t i = 0; name[i] != '\0' && i < UDF_NAME_LEN; ++i) f.name[i] = name[i];
    return f;
}

// Appends f to udf and registers it as the next user-defined type; returns its code.
inline int registerUserFunction(const UserFunction& f) {
    model.udf.push_back(f);
    const int code = NBUILTIN_TYPES + model.nudf;
    model.nudf = static_cast<int16_t>(model.nudf + 1);
    model.nktypes = static_cast<int16_t>(code + 1);
    model.ktype_table.resize(static_cast<size_t>(code + 1));
    KineticType& t = model.ktype_table[static_cast<size_t>(code)];
    t.nsubstrates = static_cast<uint8_t>(f.nsubstrates);
    t.nproducts = static_cast<uint8_t>(f.nproducts);
    t.nmodifiers = static_cast<uint8_t>(f.nmodifiers);
    t.nconstants = static_cast<uint8_t>(f.nconstants);
    t.name = model.udf.back().name.data();
    t.constnames = "c0\0c1\0c2\0c3\0c4\0c5\0c6\0c7";  // enough for the tests' functions
    return code;
}
