// The integrator against reference runs of the Fortran LSODA (scipy's
// odeint/ode as black boxes, tools/reference/lsoda_reference.py). At every
// output time the step, evaluation and Jacobian counts, the order and the
// method must be identical, and the solution, the last step size and the
// time reached must agree to a relative 1e-9, on both forms of the
// integrator's element-wise loops.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lsoda/lsoda.h"
#include "lsoda/vector_path.h"
#include "tests/lsoda/lsoda_problems.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

struct RefOutput {
    double tout = 0.0;
    int istate = 0, nst = 0, nfe = 0, nje = 0, nqu = 0, mused = 0;
    double hu = 0.0, tcur = 0.0;
    std::vector<double> y;  // 1-based
};

struct RefProblem {
    std::string name;
    int neq = 0;
    double rtol = 0.0, atol = 0.0;
    int mxstep = 0, mxordn = 0, mxords = 0;
    std::vector<double> y0;  // 1-based
    std::vector<RefOutput> out;
};

// Reads a fixture in the layout described in the reference script.
RefProblem readFixture(const std::string& name) {
    RefProblem p;
    std::ifstream in(sourcePath("tests/lsoda/data/" + name + ".ref"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "problem") {
            s >> p.name;
        } else if (key == "neq") {
            s >> p.neq;
        } else if (key == "rtol") {
            std::string k;
            s >> p.rtol >> k >> p.atol >> k >> p.mxstep >> k >> p.mxordn >> k >> p.mxords;
        } else if (key == "y0") {
            p.y0.assign(1, 0.0);
            double v;
            while (s >> v) p.y0.push_back(v);
        } else if (key == "out") {
            RefOutput o;
            std::string tok;
            std::vector<std::string> f;
            while (s >> tok) f.push_back(tok);
            o.tout = std::stod(f[0]);
            o.istate = std::stoi(f[1]);
            o.nst = std::stoi(f[2]);
            o.nfe = std::stoi(f[3]);
            o.nje = std::stoi(f[4]);
            o.nqu = std::stoi(f[5]);
            o.mused = std::stoi(f[6]);
            o.hu = std::stod(f[7]);
            o.tcur = std::stod(f[8]);
            o.y.assign(1, 0.0);
            for (size_t k = 9; k < f.size(); ++k) o.y.push_back(std::stod(f[k]));
            p.out.push_back(o);
        }
    }
    return p;
}

double relDiff(double a, double b) {
    if (a == b) return 0.0;
    return std::fabs(a - b) / std::fmax(std::fabs(a), std::fabs(b));
}

// Runs a fixture the way the program's driver calls the integrator: a first
// call with tout = t = 0, then one call per output time with itask 1;
// after a -1 return the next call continues with istate 3 and 2000 steps.
// Returns the largest relative difference of y, hu and tcur seen.
double runAgainstFixture(const std::string& fixture) {
    const RefProblem p = readFixture(fixture);
    EXPECT_EQ(p.name, fixture);
    EXPECT_FALSE(p.out.empty());
    ProblemRhs f = problemRhs(p.name);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return 1.0;
    std::vector<double> y = p.y0;
    std::vector<double> rtol(p.neq + 1, p.rtol), atol(p.neq + 1, p.atol);
    setIntegratorTrace(testIntegrator(), 0);
    double t = 0.0;
    int istate = 1;
    int mxstep = p.mxstep;
    lsoda(testIntegrator(), f, p.neq, y.data(), &t, 0.0, 1, rtol.data(), atol.data(), 1, &istate, 1, 2, 0, 0, 0, mxstep,
          0, p.mxordn, p.mxords, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(istate, 1);
    double worst = 0.0;
    for (size_t k = 0; k < p.out.size(); ++k) {
        const RefOutput& r = p.out[k];
        lsoda(testIntegrator(), f, p.neq, y.data(), &t, r.tout, 1, rtol.data(), atol.data(), 1, &istate, 1, 2, 0, 0, 0,
              mxstep, 0, p.mxordn, p.mxords, 0.0, 0.0, 0.0, 0.0);
        SCOPED_TRACE(fixture + " output " + std::to_string(k) + " tout " + std::to_string(r.tout));
        EXPECT_EQ(istate, r.istate);
        EXPECT_EQ(integ.nst, r.nst);
        EXPECT_EQ(integ.nfe, r.nfe);
        EXPECT_EQ(integ.nje, r.nje);
        EXPECT_EQ(integ.nqu, r.nqu);
        EXPECT_EQ(integ.mused, r.mused);
        double d = std::fmax(relDiff(integ.hu, r.hu), relDiff(integ.tcur, r.tcur));
        for (int i = 1; i <= p.neq; ++i) d = std::fmax(d, relDiff(y[i], r.y[i]));
        EXPECT_LE(d, 1e-9);
        worst = std::fmax(worst, d);
        if (istate == -1) {
            istate = 3;
            mxstep = 2000;
        } else if (istate != 2) {
            break;
        }
    }
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
    return worst;
}

class LsodaReference : public ::testing::TestWithParam<const char*> {};

// On each form of the element-wise loops this processor runs.
TEST_P(LsodaReference, CountsAndSolutionMatchAtEveryOutput) {
    const VectorPath saved = activeVectorPath();
    for (VectorPath path : {VectorPath::baseline, VectorPath::avx2}) {
        if (forceVectorPath(path) != 0) continue;  // no AVX2 here
        const char* form = path == VectorPath::avx2 ? "avx2" : "baseline";
        SCOPED_TRACE(form);
        const double worst = runAgainstFixture(GetParam());
        RecordProperty(std::string("max_relative_difference_") + form, std::to_string(worst));
        std::printf("%s (%s): largest relative difference %.3g\n", GetParam(), form, worst);
    }
    forceVectorPath(saved);
}

INSTANTIATE_TEST_SUITE_P(Problems, LsodaReference,
                         ::testing::Values("robertson", "robertson_ords2", "robertson_ords1", "rigid_body",
                                           "rigid_body_ordn4", "van_der_pol", "van_der_pol_ordn3", "van_der_pol_ords3",
                                           "mm_chain", "oscillator_continued"));

}  // namespace
