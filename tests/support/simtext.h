#pragma once
// Simulation files for the output and time-course tests, and loading them
// into the program's model in-process.
#include <string>
#include <vector>

#include "base/runstate.h"
#include "kinetics/binding.h"
#include "kinetics/registry.h"
#include "model/loader.h"
#include "model/model.h"
#include "rates/rates.h"
#include "support/testengine.h"

using namespace enzolt;

namespace simtext {

// The two-step model: a constant supply of the internal A (type 1) and its
// first-order removal to the external Z (type 3). A(t) = 2 (1 - exp(-t/2))
// for supply 1, removal 0.5 and A(0) = 0.
inline const std::string twoStep =
    "version 2.05\nTwo-step example\n2 2\n1 -1\n0 1\n1 0 supply\n3 0 removal\n"
    "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0\n0 0\n1 A\n0 Z\n";

// Prey A and predator B (Lotka-Volterra with mass action): A -> 2A,
// A + B -> 2B, B -> Z. With every k = 1, A - ln A + B - ln B is constant.
inline const std::string predatorPrey =
    "version 2.05\nPredator and prey\n3 3\n1 -1 0\n0 1 -1\n0 0 1\n"
    "7 0 grow\n13 0 prey\n3 0 die\n"
    "-1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 -2 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-2 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0\n0 0 0\n0 0 0\n1 A\n1 B\n0 Z\n";

struct Sim {
    std::string topology = twoStep;
    std::vector<std::string> constants = {"supply 1.0", "removal 0.5"};
    std::vector<std::string> concentrations = {"0.0", "0.0"};
    // trace dyn npoints endtime reltol abstol ssres adams bdf ss
    std::string optionsA = "0 1 10 10.0 1e-6 1e-12 1e-9 12 5 0";
    // report structure b3 logelast abselast scaledcc unscaledcc
    std::string optionsB = "0 0 0 0 0 0 0";
    // dat sep colwidth titles unscaled when ndatcol append quote; %n = number of columns
    std::string optionsC = "0 0 12 0 0 0 %n 0 0";
    std::string datfile = "out.dat";
    std::vector<std::string> columns;
    std::string scan = "0 0 0 0 0";

    std::string text() const {
        std::string c = optionsC;
        const size_t n = c.find("%n");
        if (n != std::string::npos) c.replace(n, 2, std::to_string(columns.size()));
        std::string s = topology;
        for (const auto& l : constants) s += l + "\n";
        for (const auto& l : concentrations) s += l + "\n";
        s += "mM s\n" + optionsA + "\n" + optionsB + "\n" + c + "\n" + datfile + "\n";
        for (const auto& l : columns) s += l + "\n";
        return s + scan + "\n";
    }
};

// The model storage and the kinetic type registry, created once.
inline void prepare() {
    static const bool ready = [] {
        allocateModelStorage(model);
        initKineticTypes(model);
        return true;
    }();
    (void)ready;
}

// Loads a simulation file into the model as a simulation file's start does:
// storage and registry, the load, the bindings, the time-course file name.
// Returns the loader's code.
inline int load(const std::string& simPath, const std::string& dynPath) {
    prepare();
    const int code = loadSimulationFile(testEngine(), simPath);
    if (code != 0) return code;
    bindKinetics(testEngine());
    bindRateIndex(testEngine());
    dynfile = dynPath;
    model.tend = model.endtime;
    return 0;
}

}  // namespace simtext
