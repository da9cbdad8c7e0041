#pragma once
// The time course of a model with events: the integrator advanced one step at
// a time, the triggers searched for crossings over each step, the events
// executed at their instants and the integration restarted from the new
// state. A course whose events never execute makes the same integrator calls
// at the same points as one without events, and so the same output.

#include "drivers/context.h"

namespace enzolt {

// Sizes the run state of the events, keeps the kinetic constants they assign,
// takes the triggers' values at time 0 and executes what fires there; y
// (1-based, the internal metabolites) and the model's concentrations get the
// state after it. A failure is kept and reported by the next
// lsodaWithEvents call. Returns 0, or 1 when memory runs out.
int startEventRun(DriversContext& dc, double* y);

// lsoda with itask 1 for a model with events, for the time course: the same
// contract, results and messages, and the same step limit path (istate -1
// after the step limit of a call). Between the calls' output times it
// executes the events; an output time at an event instant gets the state
// after it. The statistics in integ are summed over the restarts. An instant
// whose executions do not settle within EVENT_MAX_ROUNDS rounds, or a full
// queue of delayed executions, ends the call with a message and istate -8.
void lsodaWithEvents(DriversContext& dc, OdeRhs f, int neq, double* y, double* t, double tout, int* istate,
                     const LsodaOptions& o);

// The end of a time course with events: the kinetic constants they assigned
// get back the values they had when it started. Returns whether an event
// executed.
bool finishEventRun(DriversContext& dc);

}  // namespace enzolt
