#include "base/sink.h"

#include <unistd.h>

#include <cstdio>

#include "base/runstate.h"

namespace enzolt {

namespace {

RunSink defaultSink;
RunSink* current = &defaultSink;

}  // namespace

std::FILE* RunSink::open(OutputFile, const char* name, const char* mode) { return openRunFile(name, mode); }

void RunSink::close(OutputFile, std::FILE* f) { closeRunFile(f); }

void RunSink::discard(OutputFile, const char* name) { unlink(name); }  // a file only, never a folder

void RunSink::abandon() { closeRunFiles(); }

void RunSink::timePoint(double, const double*, int) {}

void RunSink::outputTimeMoved(double, double) {}

void RunSink::runStart() {}

void RunSink::steadyStateAnalysed() {}

void RunSink::runEnd(const RunOutcome&) {}

RunSink& runSink() { return *current; }

void setRunSink(RunSink* sink) { current = sink ? sink : &defaultSink; }

}  // namespace enzolt
