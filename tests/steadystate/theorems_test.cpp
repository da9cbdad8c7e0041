// Control coefficients checked against theory and against finite perturbation,
// on models set up by hand and on simulation files read by the loader:
// - summation: scaled flux control coefficients of each row sum to 1, scaled
//   concentration control coefficients of each row sum to 0;
// - connectivity: C^J elast L0 = 0 and C^S elast L0 = -L0;
// - C^J_ik against (dJ_i/J_i)/(dv_k/v_k) when step k's rate is scaled by 1 +- 1e-4
//   and the steady state is found again.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "rates/rates.h"
#include "kinetics/binding.h"
#include "kinetics/registry.h"
#include "model/analysis.h"
#include "model/loader.h"
#include "support/handmodel.h"
#include "steadystate/newton.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// A model of the table: its number of conservation relationships, how to set
// it up, and how to scale the rate of one step by a factor (all constants that
// multiply the rate law).
struct Subject {
    std::string name;
    int ncons;
    std::function<void()> setUp;
    std::function<void(int, double)> scaleRate;
};

void scaleHandLaw(int k, double f) {
    hand::laws[k].vf *= f;
    hand::laws[k].vr *= f;
}

hand::Setup tight(hand::Setup sp) {
    sp.ssres = 1e-13;
    return sp;
}

void loadFile(const std::string& name) {
    model = Model();
    ASSERT_EQ(allocateModelStorage(model), 0);
    initKineticTypes(model);
    ASSERT_EQ(loadSimulationFile(testEngine(), sourcePath("tests/steadystate/data/" + name)), 0) << name;
    bindKinetics(testEngine());
    bindRateIndex(testEngine());
    computeConservedTotals(model);
}

// The limiting constants of the built-in laws used by the files: the maximal
// rates (V, Vf, Vr) and the rate constants (k, k1, k2).
void scaleFileStep(int k, double f) {
    const KineticType& type = model.ktype_table[model.ktype[k]];
    for (int j = 0; j < type.nconstants; j++) {
        char c = constantName(type, j)[0];
        if (c == 'V' || c == 'k') model.kconst[k][j] *= f;
    }
}

const Subject subjects[] = {
    {"hand_branched", 0, [] { hand::setUp(tight(hand::branched())); }, scaleHandLaw},
    {"hand_conserved", 1, [] { hand::setUp(tight(hand::conserved())); }, scaleHandLaw},
    {"file_branched", 0, [] { loadFile("branched.sim"); }, scaleFileStep},
    {"file_conserved", 1, [] { loadFile("conserved.sim"); }, scaleFileStep},
};

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

class Theorems : public ::testing::TestWithParam<Subject> {
  protected:
    // Steady state from the model's start concentrations and the whole
    // analysis, in the order of a run.
    void analyse() {
        GetParam().setUp();
        ASSERT_EQ(model.ncons, GetParam().ncons);
        hand::analyseSteadyState();
    }

    // Steady-state fluxes with step k's rate scaled by f, searched from start.
    Vector45d perturbedFluxes(const Vector45d& start, int k, double f, double& dvOverV) {
        GetParam().setUp();
        double v0 = ratefn[k](testEngine(), const_cast<double*>(start.data()), k);
        GetParam().scaleRate(k, f);
        dvOverV = ratefn[k](testEngine(), const_cast<double*>(start.data()), k) / v0 - 1.0;
        model.x = start;
        EXPECT_EQ(newton(testEngine()), 0);
        computeFluxes(testEngine(), model.xss.data());
        return model.flux;
    }
};

TEST_P(Theorems, SteadyStateResidualIsBelowTheResolution) {
    analyse();
    EXPECT_GT(model.nsteps, 2);
    EXPECT_TRUE(hand::residualWithinResolution());
}

TEST_P(Theorems, SummationOfScaledCoefficients) {
    analyse();
    scaleControlAnalysis(testEngine());
    int ns = model.nsteps;
    for (int i = 0; i < ns; i++) {
        double sum = 0.0;
        for (int j = 0; j < ns; j++) sum += model.fcc[i][j];
        EXPECT_NEAR(sum, 1.0, 1e-9) << "flux " << i;
    }
    for (int m = 0; m < model.nint; m++) {
        double sum = 0.0;
        for (int j = 0; j < ns; j++) sum += model.ccc[m][j];
        EXPECT_NEAR(sum, 0.0, 1e-9) << "metabolite " << m;
    }
}

TEST_P(Theorems, Connectivity) {
    analyse();
    int ns = model.nsteps;
    for (int b = 0; b < model.nindep; b++) {
        Vector45d el{};  // column b of elast L0
        for (int j = 0; j < ns; j++)
            for (int m = 0; m < model.nint; m++) el[j] += model.elast[j][m] * model.redinv[m][b];
        for (int i = 0; i < ns; i++) {
            double s = 0.0;
            for (int j = 0; j < ns; j++) s += model.fcc[i][j] * el[j];
            EXPECT_NEAR(s, 0.0, 1e-12) << i << "," << b;
        }
        for (int k = 0; k < model.nint; k++) {
            double s = 0.0;
            for (int j = 0; j < ns; j++) s += model.ccc[k][j] * el[j];
            EXPECT_NEAR(s, -static_cast<double>(model.redinv[k][b]), 1e-12) << k << "," << b;
        }
    }
}

TEST_P(Theorems, FluxControlAgreesWithFinitePerturbation) {
    analyse();
    scaleControlAnalysis(testEngine());
    Matrix45d fcc = model.fcc;
    Vector45d j0 = model.flux, start = model.xss;
    int ns = model.nsteps;
    const double delta = 1e-4;
    for (int k = 0; k < ns; k++) {
        double dvUp = 0.0, dvDown = 0.0;
        Vector45d up = perturbedFluxes(start, k, 1.0 + delta, dvUp);
        Vector45d down = perturbedFluxes(start, k, 1.0 - delta, dvDown);
        for (int i = 0; i < ns; i++) {
            double c = (up[i] - down[i]) / j0[i] / (dvUp - dvDown);
            EXPECT_NEAR(fcc[i][k], c, 1e-6 + 1e-6 * std::fabs(c)) << "flux " << i << ", step " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Theorems, ::testing::ValuesIn(subjects),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

}  // namespace
