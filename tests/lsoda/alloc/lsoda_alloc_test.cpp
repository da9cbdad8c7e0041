// No allocation while the integrator steps: the global allocation functions
// of this executable count their calls, and every integrator call after the
// first one of a problem (istate 2 and 3, with Jacobians, method switches,
// a -1 return and its continuation) must leave the count unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "lsoda/lsoda.h"
#include "tests/lsoda/lsoda_problems.h"

using namespace enzolt;

namespace {
long allocations = 0;

void* counted(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Counts {
    long atStart = 0;   // allocations of the istate 1 call
    long stepping = 0;  // allocations of all later calls
    int istate = 0;
    int nst = 0, nje = 0;
    bool switched = false;
};

// Integrates to npoints output times; the first call starts the problem.
Counts integrate(ProblemRhs f, int neq, std::vector<double> y, double rtol, double atol, double step, int npoints,
                 int mxstep) {
    std::vector<double> rt(neq + 1, rtol), at(neq + 1, atol);
    setIntegratorTrace(testIntegrator(), 0);
    Counts r;
    double t = 0.0;
    int istate = 1;
    int firstMethod = 0;
    for (int k = 1; k <= npoints; ++k) {
        const double tout = step * k;
        const long before = allocations;
        lsoda(testIntegrator(), f, neq, y.data(), &t, tout, 1, rt.data(), at.data(), 1, &istate, 1, 2, 0, 0, 0, mxstep,
              0, 12, 5, 0.0, 0.0, 0.0, 0.0);
        if (istate == -1) {
            istate = 3;
            lsoda(testIntegrator(), f, neq, y.data(), &t, tout, 1, rt.data(), at.data(), 1, &istate, 1, 2, 0, 0, 0,
                  2 * mxstep, 0, 12, 5, 0.0, 0.0, 0.0, 0.0);
        }
        (k == 1 ? r.atStart : r.stepping) += allocations - before;
        if (firstMethod == 0) firstMethod = integ.mused;
        r.switched = r.switched || integ.mused != firstMethod;
        if (istate != 2) break;
    }
    r.istate = istate;
    r.nst = integ.nst;
    r.nje = integ.nje;
    return r;
}

TEST(LsodaAllocation, OnlyTheFirstCallOfAProblemAllocates) {
    std::vector<double> y0(MMCHAIN_NEQ + 1, 0.0);
    const Counts chain = integrate(mmChainRhs, MMCHAIN_NEQ, y0, 1e-6, 1e-12, 1.0, 100, 1000);
    EXPECT_EQ(chain.istate, 2);
    EXPECT_EQ(chain.nst, 511);
    EXPECT_EQ(chain.nje, 8);
    EXPECT_TRUE(chain.switched);
    EXPECT_GT(chain.atStart, 0);
    EXPECT_EQ(chain.stepping, 0);

    // A second problem while the first one's storage is held: the new
    // storage is taken at its first call, never while stepping.
    const Counts vdp = integrate(vanDerPolRhs, 2, {0.0, 2.0, 0.0}, 1e-6, 1e-8, 0.5, 120, 1000);
    EXPECT_EQ(vdp.istate, 2);
    EXPECT_TRUE(vdp.switched);
    EXPECT_GT(vdp.atStart, 0);
    EXPECT_EQ(vdp.stepping, 0);

    // Too many steps (-1) and the continuation with istate 3.
    const Counts osc = integrate(oscillatorRhs, 2, {0.0, 1.0, 0.0}, 1e-6, 1e-8, 6.0, 3, 1000);
    EXPECT_EQ(osc.istate, 2);
    EXPECT_GT(osc.nst, 3000);
    EXPECT_EQ(osc.stepping, 0);

    const long before = allocations;
    releaseIntegratorStorage(testIntegrator());
    releaseIntegratorStorage(testIntegrator());
    EXPECT_EQ(allocations, before);
}

}  // namespace
