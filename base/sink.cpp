/*
 * A run's default output path: streams are opened, given back and dropped through the registry
 * that files points to, which must be set before these calls; the notification hooks do nothing
 * unless a subclass overrides them.
 */
#include "base/sink.h"

#include <unistd.h>

#include <cstdio>

#include "base/runstate.h"

namespace enzolt {

bool keptAcrossPoints(OutputFile file) { return file != OutputFile::report; }

std::FILE* RunSink::open(OutputFile file, const char* name, const char* mode) {
    return openRunFile(*files, name, mode, nullptr, keptAcrossPoints(file));
}

void RunSink::close(OutputFile, std::FILE* f) { closeRunFile(*files, f); }

void RunSink::discard(OutputFile, const char* name) {
    // A parked stream left open would keep taking later appends into the unlinked file.
    closeKeptRunFiles(*files);
    unlink(name);  // a file only, never a folder
}

void RunSink::abandon() { closeRunFiles(*files); }

void RunSink::timePoint(double, const double*, int) {}

void RunSink::outputTimeMoved(double, double) {}

void RunSink::runStart() {}

void RunSink::steadyStateAnalysed() {}

void RunSink::runEnd(const RunOutcome&) {}

}  // namespace enzolt
