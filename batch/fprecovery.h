#pragma once
// Floating-point recovery of a run: the trap handler returns to the recovery
// point that runSimulation sets, never into the interrupted computation.
// Traps are armed only while a run computes.
//
// The rule: between arming the traps and the recovery point, nothing with a
// destructor may live on the stack, in runSimulation or in any function it
// calls while the traps are armed (no local std::string, std::vector, stream,
// smart pointer, lock or other guard). The return to the recovery point is a
// siglongjmp: it jumps over the frames of the interrupted code and runs none
// of their destructors, so such an object would leak its memory or leave a
// file or lock held. What a run needs beyond plain values lives at file scope
// (the driver's vectors, the report's name, the integrator's storage) or in
// the run sink, and the abandoning of the run gives it back after a trap.
#include <setjmp.h>

#include <cstdint>

namespace enzolt {

extern sigjmp_buf runRecoveryPoint;  // context of the current run
extern int16_t runFpErrorFlag;       // 0 on entry of a run, -1 after a trap

// Clears the exception flags and traps invalid operation, division by zero
// and overflow; the run's recovery point must be set.
void armFpTraps();
// Clears the exception flags and stops trapping.
void disarmFpTraps();
// Records the code, beeps (unless the console is quiet) and returns to the
// recovery point with -1.
[[noreturn]] void fpErrorHandler(int code);
// Installs the floating-point trap handler for the whole batch; 0, or -1 when
// it cannot be installed. The traps themselves are armed only while a run computes.
int installFpErrorHandler();
// The recorded error's text and code on standard output.
void reportFpError();
// Code of the floating-point error table for a trap's si_code.
int16_t fpErrorCodeFor(int siCode);
// Text of a code of the floating-point error table.
const char* fpErrorTextFor(int code);

}  // namespace enzolt
