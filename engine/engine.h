#pragma once
// The engine context: everything one simulation engine reads or writes, in
// one record that every call of the core takes (or the part of it that it
// needs: each layer's context is a base of the next, down to BaseContext and
// LsodaContext).
//
//   Engine : ReportContext : DriversContext : SteadyContext : RatesContext
//          : KineticsContext : ModelContext : BaseContext, LsodaContext
//
// A program makes one Engine per model it computes (newEngine), keeps it
// where it does not move (the model's tables point into themselves) and
// passes it by reference. Two engines share nothing: two threads may run two
// of them at once, each trapping and recovering on its own.
#include <setjmp.h>

#include <array>
#include <cstdint>
#include <memory>

#include "base/sink.h"
#include "report/context.h"

namespace enzolt {

// What the last run did, for the slices that must know whether a point left
// the working state independent of the points before it.
struct PointOutcome {
    int newton = -1;          // result of the steady-state search, -1 when none ran
    int control = 0;          // result of the concentration-control step (1: not invertible)
    bool fallback = false;    // the integration towards the steady state started
    bool integrated = false;  // a time course or the fallback integration started
};

// The random generator's whole state, so that a part of a batch can start its
// draws where a whole run would be.
struct RandomState {
    std::array<uint16_t, 250> words{};
    int index = 0;
    uint32_t seed = 0;
};

struct Engine : ReportContext {
    // The integrator hands the engine's rates to the right-hand side
    // (integratorRhs), also when it is called outside the drivers.
    Engine() { user = static_cast<RatesContext*>(this); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Floating-point recovery of the current run (engine/fprecovery.h).
    sigjmp_buf recovery{};       // the recovery point runSimulation sets
    int16_t runFpErrorFlag = 0;  // 0 on entry of a run, -1 after a trap

    RunOutcome outcome;           // what the current run has found so far
    PointOutcome lastRunOutcome;  // what the last run did
    // Set once the run has started its report; a trap before that point finds
    // the report name of an earlier run (or none) in repfile.
    bool reportStarted = false;

    uint32_t scanPointCounter = 0;  // grid points run in the current simulation file
    RandomState random;             // generator of the random scans
};

// A new engine on the heap (it is large, and must not move); null when memory
// runs out.
std::unique_ptr<Engine> newEngine();

}  // namespace enzolt
