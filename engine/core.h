#pragma once
// The engine's interface for the programs built on it: the batch itself, and
// companions that load models, run them point by point or collect their
// output. Nothing here prints a message of its own or ends the process: every
// result is a code. A run writes the lines of its report, time-course and
// data files through the engine's current sink (base/sink.h, setRunSink in base/context.h), whose default writes the
// files exactly as the batch does; its progress lines and the messages of the
// integrator and the drivers go to the console as in the batch (with the
// model's trace option they are the full trace).
//
// Every call works in the engine context it is given (engine/engine.h) and in
// nothing else: a program may keep several engines, one per model, and run
// them on several threads at once, one thread per engine at a time.
//
// Order of use: newEngine and startEngine once per engine; then, per
// simulation file, loadModelFile or loadModelText, and runTask for the file's
// whole task or, for one point at a time, startFileOutputs, any number of
// runPoint (setting parameters between them) and finishFileOutputs.
#include <string>
#include <vector>

#include "base/errorcodes.h"
#include "base/sink.h"
#include "engine/engine.h"
#include "model/loaddiag.h"
#include "model/loadrecord.h"

namespace enzolt {

// Results of startEngine.
constexpr int START_NO_MEMORY = 1;        // the model storage cannot be allocated
constexpr int START_NO_TRAP_HANDLER = 2;  // the floating-point trap handler cannot be installed

// Once per engine, before anything else with it: the model storage, the
// kinetic type registry and the process's floating-point trap handler (one
// for all engines; installing it again changes nothing; traps are armed only
// while a run computes). Returns 0, START_NO_MEMORY or START_NO_TRAP_HANDLER.
int startEngine(Engine& e);
// Makes e's model blank again, as startEngine left it (its storage and the
// kinetic type registry), before another text is loaded into it. Returns 0,
// or START_NO_MEMORY.
int resetModel(Engine& e);

// Reads the simulation file at path into e's model, analyses it and binds
// the rate laws to its steps. Returns 0, or the loader's error code (the
// codes of base/errorcodes.h: 9 unreadable file, 4 out of memory, the others
// an item of the file); diag gets the code and, for a failure, the line,
// column and item where reading stopped and what to check. A failed load
// leaves the model unfit to run until the next successful one. When record
// is given it gets the text and where each item and number stands in it.
int loadModelFile(Engine& e, const std::string& path, LoadDiagnostic& diag, LoadRecord* record = nullptr);

// The same for the text of a simulation file; a line and column in diag
// count in text.
int loadModelText(Engine& e, const std::string& text, LoadDiagnostic& diag, LoadRecord* record = nullptr);

// The file's whole task, as the batch runs it after loading: the outputs
// started, one run or the file's grid or random scan, the outputs finished.
// simfile names the outputs (NAME.sim gives NAME.txt and NAME.dyn).
void runTask(Engine& e, const std::string& simfile);

// Starts the outputs of simfile's task: the streams an earlier task kept open
// closed; with a time course, the start state and a fresh time-course file
// (an old one is discarded through the sink); the data file emptied unless
// appended to, and its title line when titles come first. From here to
// finishFileOutputs the default sink keeps the time-course and data files
// open (flushed whenever a writer gives them back): between the points of a
// task nothing but this engine's writers may remove, rename or replace them.
void startFileOutputs(Engine& e, const std::string& simfile);

// One run of the task at the model's current parameter values: the
// concentrations reset, links applied, time course and steady state with
// their report sections and data line as the file asks. verbose 1 prints the
// timing lines of a single run, 0 the dots of a scan point. Returns 0, or the
// floating-point error code (126..140, as the report's FLOATING-POINT ERROR
// section gives it) when a trap abandoned the run; the run's sections and
// data line up to the trap stay written, the error is reported on the
// console, in the report and in the data file, and the next run may follow.
int runPoint(Engine& e, const std::string& simfile, int verbose);

// Ends the outputs of the task: the data file's title line when titles come
// last; the streams kept open for the task closed.
void finishFileOutputs(Engine& e);

// The Jacobian d(dx/dt)/dx of the internal metabolites of e's loaded model at
// the concentrations x (nmetab values by position), computed as the Newton
// search computes it: the internal x internal block, row after row, into out
// (nint * nint values).
void internalJacobian(Engine& e, const std::vector<double>& x, std::vector<double>& out);

// The program's message for an error code of base/errorcodes.h, as it prints
// it; the message of code 6 for a code outside the table.
const char* errorText(int code);
// The first output time that e's last time course moved, in words (see
// dynamic in drivers/dynamic.h); empty when it moved none.
std::string movedOutputTimeText(const Engine& e);

}  // namespace enzolt
