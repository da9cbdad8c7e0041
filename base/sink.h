#pragma once
// Where a run's output files go. The writers of the report, the time-course
// file and the data file open every stream through the current sink and give
// it back there; the default sink writes the files themselves through the
// run-file registry (base/runstate.h), exactly as the program always has,
// partial lines after a floating-point trap included.
#include <cstdio>

#include "base/runstate.h"

namespace enzolt {

enum class OutputFile { report, timeCourse, data };

// What one run found, as the run ends: the floating-point error code that
// abandoned it (0: none), newton's result of the steady-state search (0
// found; 1, 2, 3 its failures after the fall-back integration; -1 when no
// search ended) and computeConcentrationControl's result (0 done, 1 Dxv not
// invertible; -1 when the control analysis did not run).
struct RunOutcome {
    int fpError = 0;
    int steadyState = -1;
    int control = -1;
};

// Whether a sink writing to the run-file registry keeps output file `file`
// open across the points of a task: the time-course and data files, which
// every point appends to, but not the report, which every point starts
// afresh.
bool keptAcrossPoints(OutputFile file);

class RunSink {
  public:
    virtual ~RunSink() = default;
    // A stream for output file `file` named `name`, opened with `mode` ("w"
    // truncates, "a" appends); null when it cannot be opened, as with fopen.
    // Default: openRunFile, the time-course and data files kept open across
    // a task's points (keptAcrossPoints); the engine closes them when the
    // task ends (closeKeptRunFiles).
    virtual std::FILE* open(OutputFile file, const char* name, const char* mode);
    // Gives back a stream that open returned. Default: closeRunFile (what
    // was written through it has then reached the file).
    virtual void close(OutputFile file, std::FILE* f);
    // Removes the earlier output file `name` before a task writes it afresh.
    // Default: closes the kept streams, unlinks the file; a folder of that
    // name stays.
    virtual void discard(OutputFile file, const char* name);
    // A floating-point trap abandoned the run: streams that were not given
    // back are given back now. Default: closeRunFiles (which drops the
    // unfinished line each of them ends with).
    virtual void abandon();
    // One output time of the time course, just after its line was written:
    // the time and the internal concentrations x[0..n-1]. Default: nothing.
    virtual void timePoint(double t, const double* x, int n);
    // The time course moved its next output time from `requested` to
    // `reached`: the integrator call ran out of steps before it; the next
    // timePoint is at `reached`, and the later ones follow from there.
    // Default: nothing.
    virtual void outputTimeMoved(double requested, double reached);
    // A run is about to start, with the model's parameters as the run takes
    // them (before the traps are armed). Default: nothing.
    virtual void runStart();
    // The run's steady-state search has ended and, when it found one, its
    // control analysis is done: the model holds the unscaled elasticities
    // and control coefficients, before the data file's scaling replaces them
    // (traps are armed: nothing here may allocate). Default: nothing.
    virtual void steadyStateAnalysed();
    // The run has ended, normally or abandoned after a trap (traps are no
    // longer armed); the model holds what it left. Default: nothing.
    virtual void runEnd(const RunOutcome& outcome);

    // The run-file registry the default operations use: that of the context
    // the sink is current in (set when it is made current).
    RunFiles* files = nullptr;
};

// The sink a context writes through: its own default sink (the files through
// the context's run-file registry) unless another one was made current.
struct SinkSlot {
    SinkSlot() = default;
    SinkSlot(const SinkSlot&) = delete;
    SinkSlot& operator=(const SinkSlot&) = delete;
    RunSink defaultSink;
    RunSink* current = nullptr;  // null: defaultSink
};

}  // namespace enzolt
