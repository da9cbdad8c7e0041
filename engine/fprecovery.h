#pragma once
// Floating-point recovery of a run: the trap handler returns to the recovery
// point that runSimulation sets in its engine (Engine::recovery), never into
// the interrupted computation. Traps are armed only while a run computes, and
// per thread: armFpTraps notes the engine in the one thread-local pointer
// that the handler reads, so a trap in one thread returns to the recovery
// point of that thread's engine and leaves the engines of other threads
// computing.
//
// The rule: between arming the traps and the recovery point, nothing with a
// destructor may live on the stack, in runSimulation or in any function it
// calls while the traps are armed (no local std::string, std::vector, stream,
// smart pointer, lock or other guard). The return to the recovery point is a
// siglongjmp: it jumps over the frames of the interrupted code and runs none
// of their destructors, so such an object would leak its memory or leave a
// file or lock held. What a run needs beyond plain values lives in the engine
// (the driver's vectors, the report's name, the integrator's storage) or in
// the run sink, and the abandoning of the run gives it back after a trap.
#include <cstdint>

#include "engine/engine.h"

namespace enzolt {

// Clears the exception flags and traps invalid operation, division by zero
// and overflow in the calling thread, for engine e, whose recovery point must
// be set.
void armFpTraps(Engine& e);
// Clears the exception flags and stops trapping in the calling thread.
void disarmFpTraps();
// Records the code in e, beeps (unless e's console is quiet) and returns to
// e's recovery point with -1.
[[noreturn]] void fpErrorHandler(Engine& e, int code);
// Installs the floating-point trap handler for the whole process; 0, or -1 when
// it cannot be installed. The traps themselves are armed only while a run computes.
int installFpErrorHandler();
// The recorded error's text and code on standard output.
void reportFpError(Engine& e);
// Code of the floating-point error table for a trap's si_code.
int16_t fpErrorCodeFor(int siCode);
// Text of a code of the floating-point error table.
const char* fpErrorTextFor(int code);

}  // namespace enzolt
