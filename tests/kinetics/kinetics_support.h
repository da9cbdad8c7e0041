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

// Fresh storage and registry, no steps, empty topology tables.
inline void resetKineticsModel() {
    freeModelStorage();
    allocateModelStorage();
    initKineticTypes();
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
    sizeStepMetabolites();
    sizeKineticConstants();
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
