#pragma once
// The integration drivers: the time course and the integration towards a
// steady state.

#include <array>
#include <cstddef>

#include "drivers/context.h"

namespace enzolt {

// The driver results, each after its console message: 0 done, 1 out of
// memory, 2 the time-course file cannot be opened (dynamic only), 3 too much
// accuracy requested (integrator result -2), 4 illegal data (-3), 5 any other
// negative integrator result, 6 a line of the time-course file could not be
// written (dynamic only; the failure is reported where the stream is given
// back, base/runstate.h).
// Time course from x over 0..tend with its lines in the time-course file.
// When a call of the integrator runs out of steps before an output time, the
// time becomes the point reached and the later ones follow from there: the
// model counts them (moved_times) and the sink is told; with the model's
// keep_output_times the call goes on to the time asked for instead.
int dynamic(DriversContext& dc);
// Integration from x (x0 when no time course ran) until the largest internal
// derivative is at most ssres or t passes tend, in at most dc.fallbackStepLimit
// integrator steps over all its output times; a call that reaches the limit
// ends it as an integrator result -1 would end any other call (result 5,
// "istate = -1"), with x at the last completed output point.
int int_to_ss(DriversContext& dc);

// The first output time the last time course moved, in words: "output time
// 0.3 moved to 0.24685: more than 1000 integrator steps were needed; later
// times follow from there" (meaningful when the model's moved_times is above
// 0). Writes into a buffer of its own, so that a run may call it while its
// traps are armed.
constexpr std::size_t MOVED_TIME_TEXT = 192;
void movedTimeText(const Model& model, std::array<char, MOVED_TIME_TEXT>& out);

}  // namespace enzolt
