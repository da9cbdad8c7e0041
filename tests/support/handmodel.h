#pragma once
// Small models set up by hand in the model tables for the numerical tests:
// counts, stoichiometry by position, the reduction (U = the independent rows of
// the stoichiometry, L0 = identity over them plus the given dependent rows), the
// conservation coefficients and totals that follow, and rate laws of the test
// itself with analytic derivatives and call counters.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "rates/rates.h"
#include "kinetics/binding.h"
#include "model/model.h"
#include "steadystate/mca.h"
#include "steadystate/newton.h"
#include "support/testengine.h"

using namespace enzolt;

namespace hand {

// One step's rate law.
//  MM:   v = (vf S/kms - vr P/kmp) / (1 + S/kms + P/kmp)
//  MASS: v = vf S - vr P
// A missing substrate or product (-1) contributes S = 0 (MM) or S = 1 (MASS,
// so a MASS step without substrate supplies vf at a constant rate).
enum Kind { MM, MASS };

struct Law {
    Kind kind = MM;
    int sub = -1;
    int prod = -1;
    double vf = 0.0, vr = 0.0, kms = 1.0, kmp = 1.0;
};

inline std::array<Law, MAXSTEP> laws;
inline std::array<int, MAXSTEP> rateCalls{};
inline std::array<std::array<int, MAXMET>, MAXSTEP> derivCalls{};

inline void resetCounters() {
    rateCalls.fill(0);
    for (auto& row : derivCalls) row.fill(0);
}

inline int totalRateCalls() {
    int n = 0;
    for (int c : rateCalls) n += c;
    return n;
}

inline int totalDerivCalls() {
    int n = 0;
    for (auto& row : derivCalls)
        for (int c : row) n += c;
    return n;
}

// The law's value at x (no counting).
inline double lawRate(const Law& l, const double* x) {
    if (l.kind == MASS) {
        double s = l.sub >= 0 ? x[l.sub] : 1.0;
        double p = l.prod >= 0 ? x[l.prod] : 0.0;
        return l.vf * s - l.vr * p;
    }
    double s = l.sub >= 0 ? x[l.sub] / l.kms : 0.0;
    double p = l.prod >= 0 ? x[l.prod] / l.kmp : 0.0;
    return (l.vf * s - l.vr * p) / (1.0 + s + p);
}

inline double rate(const KineticsContext&, double* x, int s) {
    rateCalls[s]++;
    return lawRate(laws[s], x);
}

inline double deriv(const KineticsContext&, double* x, int s, int m) {
    derivCalls[s][m]++;
    const Law& l = laws[s];
    if (m != l.sub && m != l.prod) return 0.0;
    if (l.kind == MASS) return m == l.sub ? l.vf : -l.vr;
    double sn = l.sub >= 0 ? x[l.sub] / l.kms : 0.0;
    double pn = l.prod >= 0 ? x[l.prod] / l.kmp : 0.0;
    double d = 1.0 + sn + pn;
    if (m == l.sub) return (l.vf * (1.0 + pn) + l.vr * pn) / (l.kms * d * d);
    return -(l.vr * (1.0 + sn) + l.vf * sn) / (l.kmp * d * d);
}

// The residual at xss meets the resolution: the norm over the independent
// positions (the one the search minimises) is below ssres; the dependent
// derivatives, combinations of the independent ones, stay within
// ssres * sqrt(1 + sum of the squared conservation coefficients).
inline ::testing::AssertionResult residualWithinResolution() {
    computeMassBalances(testEngine(), model.xss.data());
    double indep = 0.0, all = 0.0, weight = 1.0;
    for (int i = 0; i < model.nint; i++) {
        double d2 = model.dxdt[i] * model.dxdt[i];
        if (i < model.nindep) indep += d2;
        all += d2;
        for (int j = 0; i >= model.nindep && j < model.nindep; j++)
            weight += static_cast<double>(model.conserv[i][j]) * model.conserv[i][j];
    }
    if (std::sqrt(indep) >= model.ssres)
        return ::testing::AssertionFailure() << "independent residual " << std::sqrt(indep);
    if (std::sqrt(all) >= model.ssres * std::sqrt(weight))
        return ::testing::AssertionFailure() << "internal residual " << std::sqrt(all);
    return ::testing::AssertionSuccess();
}

// Steady state from x and the whole analysis at it, in the order of a run.
inline void analyseSteadyState() {
    ASSERT_EQ(newton(testEngine()), 0);
    computeFluxes(testEngine(), model.xss.data());
    computeTransitionTimes(testEngine());
    computeElasticities(testEngine());
    ASSERT_EQ(computeConcentrationControl(testEngine()), 0);
    computeFluxControl(testEngine());
}

// Description of a hand model. stoi has nint rows (positions) of nsteps
// coefficients; its first nindep rows are the reduced stoichiometry U.
// link holds, for each dependent position, its nindep entries of L0
// (row i of N = sum over j of link[i][j] times row j).
struct Setup {
    int nmetab = 0, nint = 0, nindep = 0;
    std::vector<std::vector<int>> stoi;
    std::vector<std::vector<double>> link;
    std::vector<Law> steps;
    std::vector<double> x0;
    double ssres = 1e-12;
};

// Loads a hand model into the model tables and binds the test rate laws.
inline void setUp(const Setup& sp) {
    model = Model();
    model.nmetab = static_cast<int16_t>(sp.nmetab);
    model.nint = static_cast<int16_t>(sp.nint);
    model.next = static_cast<int16_t>(sp.nmetab - sp.nint);
    model.nindep = static_cast<int16_t>(sp.nindep);
    model.ncons = static_cast<int16_t>(sp.nint - sp.nindep);
    model.nsteps = static_cast<int16_t>(sp.steps.size());
    model.ssres = sp.ssres;
    for (int m = 0; m < sp.nmetab; m++) {
        model.metstatus[m] = m < sp.nint ? 1 : 0;
        model.metorder[m] = static_cast<int16_t>(m);
    }
    for (int i = 0; i < sp.nint; i++)
        for (int s = 0; s < model.nsteps; s++) {
            model.stoi[i][s] = static_cast<int16_t>(sp.stoi[i][s]);
            model.stoi_an[i][s] = model.stoi[i][s];
            if (i < sp.nindep) model.stoi_red[i][s] = static_cast<float>(sp.stoi[i][s]);
        }
    for (int i = 0; i < sp.nint; i++) model.redinv[i][i] = 1.0f;
    for (int i = sp.nindep; i < sp.nint; i++)
        for (int j = 0; j < sp.nindep; j++) {
            float l = static_cast<float>(sp.link[i - sp.nindep][j]);
            model.redinv[i][j] = l;
            model.conserv[i][j] = -l;
        }
    for (int i = sp.nindep; i < sp.nint; i++) model.conserv[i][i] = 1.0f;
    for (int m = 0; m < sp.nmetab; m++) model.x0[m] = model.x[m] = sp.x0[m];
    for (int i = sp.nindep; i < sp.nint; i++) {
        double t = 0.0;
        for (int j = 0; j < sp.nint; j++) t += static_cast<double>(model.conserv[i][j]) * model.x0[j];
        model.contotal[i] = t;
    }
    for (int s = 0; s < model.nsteps; s++) {
        model.steporder[s] = static_cast<int16_t>(s);
        laws[s] = sp.steps[s];
        ratefn[s] = rate;
        for (int m = 0; m < MAXMET; m++) dratefn[s][m] = deriv;
    }
    bindRateIndex(testEngine());
    resetCounters();
}

// Branched pathway X0 -> A (supply), A -> B (branch1), B -> Y1 (exit1),
// A -> Y2 (branch2); A and B internal, no conservation.
inline Setup branched() {
    Setup sp;
    sp.nmetab = 5;
    sp.nint = 2;
    sp.nindep = 2;
    //          supply branch1 exit1 branch2
    sp.stoi = {{1, -1, 0, -1},                    // A
               {0, 1, -1, 0}};                    // B
    sp.steps = {{MM, 2, 0, 10.0, 1.0, 1.0, 2.0},  // X0 <-> A
                {MM, 0, 1, 5.0, 1.0, 1.0, 1.0},   // A <-> B
                {MM, 1, 3, 4.0, 0.0, 0.5, 1.0},   // B -> Y1
                {MM, 0, 4, 3.0, 0.0, 2.0, 1.0}};  // A -> Y2
    sp.x0 = {1.0, 1.0, 2.0, 0.0, 0.0};
    return sp;
}

// Moiety-conserved model: X0 + A -> B (charge, rate in A), B -> A + X1
// (discharge, rate in B), X0 <-> S (supply), S + B -> A (use: rate in S),
// S -> X2 (drain). A + B is conserved: A is dependent on B with L0 row -1.
// Positions: B 0, S 1, A 2 (dependent), X0 3, X1 4, X2 5.
inline Setup conserved() {
    Setup sp;
    sp.nmetab = 6;
    sp.nint = 3;
    sp.nindep = 2;
    //           charge discharge supply use drain
    sp.stoi = {{1, -1, 0, -1, 0},  // B
               {0, 0, 1, -1, -1},  // S
               {-1, 1, 0, 1, 0}};  // A = -B
    sp.link = {{-1.0, 0.0}};
    sp.steps = {{MM, 2, 0, 3.0, 0.5, 1.0, 2.0},   // A <-> B
                {MM, 0, 2, 2.0, 0.0, 1.5, 1.0},   // B -> A
                {MM, 3, 1, 4.0, 1.0, 1.0, 1.0},   // X0 <-> S
                {MM, 1, -1, 1.5, 0.0, 0.7, 1.0},  // S (B -> A)
                {MASS, 1, -1, 0.8, 0.0}};         // S -> X2
    sp.x0 = {1.0, 0.5, 2.0, 1.0, 0.0, 0.0};
    return sp;
}

}  // namespace hand
