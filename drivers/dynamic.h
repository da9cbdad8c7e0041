#pragma once
// The integration drivers: the time course and the integration towards a
// steady state.

namespace enzolt {

extern double tout;  // next output time, shared by both drivers
// The driver results, each after its console message: 0 done, 1 out of
// memory, 2 the time-course file cannot be opened (dynamic only), 3 too much
// accuracy requested (integrator result -2), 4 illegal data (-3), 5 any other
// negative integrator result, 6 a line of the time-course file could not be
// written (dynamic only; the failure is reported where the file is closed,
// base/runstate.h).
// Time course from x over 0..tend with its lines in the time-course file.
int dynamic();
// Integration from x (x0 when no time course ran) until the largest internal
// derivative is at most ssres or t passes tend.
int int_to_ss();

}  // namespace enzolt
