// Program entry: start-up, the batch loop over the simulation files, the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <ctime>

#include "base/console.h"
#include "base/errors.h"
#include "base/runstate.h"
#include "batch/cmdline.h"
#include "batch/filelist.h"
#include "batch/merge.h"
#include "engine/core.h"
#include "batch/parts.h"
#include "batch/process.h"
#include "engine/random.h"
#include "drivers/dynamic.h"
#include "model/model.h"

using namespace enzolt;

namespace {

const char* const licenceNotice =
    "ENZOLT is free software: you may pass it on and change it under the terms of\n"
    "the GNU General Public License, version 1 or, at your choice, any later\n"
    "version. It comes without any warranty, not even that it is fit for a\n"
    "particular purpose. The licence itself gives the details.\n";

// "-h": banner, release line and licence notice on standard error.
void printHelp() {
    std::fprintf(stderr, "\n%s\n%s\n\n%s", errorMessages[ERR_BANNER], errorMessages[ERR_RELEASE], licenceNotice);
}

}  // namespace

// Steps: time zone; random seed; command line and the list of files; model
// storage; kinetic type registry; trap handler; a failed write of an output
// file ends the batch; screen, banner and count; one processFile per listed
// file; release, the output files that could not be opened, closing message;
// status 0, or 1 when an output file could not be opened.
int main(int argc, char** argv) {
    // A TZ already in the environment wins; the default is set only when none is there.
    if (!std::getenv("TZ") && setenv("TZ", "GMT0BST", 1) != 0)
        std::printf("\n  * unable to set GMT, using Pacific time zone (PST)\n");
    // Comes after setenv, because tzset reads TZ as it stands at the call.
    tzset();
    // On a terminal each piece of progress shows at once; output sent to a file or pipe keeps its
    // buffer and so relies on explicit flushes.
    if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::unique_ptr<Engine> engine = newEngine();
    if (!engine) {
        std::fputs("\nnot enough memory for ENZOLT!", stderr);
        return 1;
    }
    Engine& e = *engine;
    Batch batch;
    Batch& b = batch;
    b.engine = &e;
    // The mask keeps the low 16 bits, so the seed fits the uint16_t that randomSeed is given: a
    // time of 1700000000 gives 61696.
    b.options.clockSeed = static_cast<unsigned>(static_cast<unsigned long>(std::time(nullptr)) & 0xffffu);

    enzolt::CommandLine cl;
    std::string complaint;
    if (enzolt::parseCommandLine(argc, argv, cl, complaint) != enzolt::CMDLINE_OK) {
        std::fprintf(stderr, "enzolt: %s\n%s", complaint.c_str(), enzolt::usageText().c_str());
        return 2;
    }
    if (cl.licence) {
        printHelp();
        return 0;
    }
    if (cl.usage) {
        std::fputs(enzolt::usageText().c_str(), stdout);
        return 0;
    }
    // A negative value leaves the engine's own limit in place; 0 counts as a limit.
    if (cl.fallbackSteps >= 0) e.fallbackStepLimit = cl.fallbackSteps;
    b.options.seed = cl.seed;
    b.options.sliceK = cl.sliceK;
    b.options.sliceN = cl.sliceN;
    b.options.jobs = cl.jobs;
    b.options.warnings = cl.warnings;
    // Seed 0 counts as given; only a negative one falls back to the clock.
    randomSeed(e.random, static_cast<uint16_t>(cl.seed >= 0 ? cl.seed : b.options.clockSeed));
    // A merge ends here, before any slice lock or batch engine start: mergeSlices makes and starts
    // an engine of its own to load the simulation files.
    if (cl.merge > 0) {
        if (cl.listName.empty()) {
            std::fprintf(stderr, "enzolt: --merge needs the list of the slices\n%s", enzolt::usageText().c_str());
            return 2;
        }
        return enzolt::mergeSlices(cl.merge, cl.listName);
    }
    if (cl.sliceN > 0 && cl.jobs > 1) {
        std::fprintf(stderr, "enzolt: --slice and -j cannot be combined\n%s", enzolt::usageText().c_str());
        return 2;
    }
    if (cl.singleFile) {
        useSingleFile(b, cl.listName);
    } else if (!cl.listName.empty()) {
        b.listFileName = cl.listName;
        readFileList(b, e, b.listFileName.c_str());
        if (cl.deleteList) b.deleteListFile = 1;
    } else {
        readFileList(b, e, nullptr);
    }

    // Needs the file list, since the lock and record are named after the list or its first
    // simulation file. Without --slice it returns 0 and takes no lock.
    if (enzolt::startSlice(b) != 0) abortProgram(b, e);
    const int started = enzolt::startEngine(e);
    if (started == enzolt::START_NO_MEMORY) {
        std::fputs("\nnot enough memory for ENZOLT!", stderr);
        abortProgram(b, e);
    }
    if (started == enzolt::START_NO_TRAP_HANDLER) {
        std::printf("  * ERROR - Couldn't set floating point error handler\n");
        abortProgram(b, e);
    }

    // The batch goes along as the handler's context. Workers forked under -j inherit this handler
    // and replace it with their own.
    setWriteFailureHandler(e.files, stopOnWriteFailure, &b);
    clearScreen(e.console);
    std::printf("%s\n%s\n", errorMessages[ERR_BANNER], errorMessages[ERR_RELEASE]);
    std::printf("\n\n%d simulation%s", b.simulationCount, b.simulationCount == 1 ? "" : "s ");

    // Order matters: after a scan run by workers, the last slice's state and the advanced random
    // generator carry over to the next file.
    for (int i = 0; i < b.simulationCount; ++i) processFile(b, e, i);

    // Runs before the release because it still reads the engine's files and the slice's pieces; a
    // failure is acted on only once resources are released.
    const int recordFailed = enzolt::finishSliceRecord(b, e);
    releaseResources(b, e);
    if (recordFailed) abortProgram(b, e);
    std::printf("\n");
    // Flushed so that buffered output comes ahead of the closing message on stderr.
    std::fflush(stdout);
    beep(e.console);
    reportUnopenedFiles(e);
    std::fputs("\nAll done.\n\n", stderr);
    // This also reports a slice that left no record because an output could not be opened, as
    // finishSliceRecord returns 0 for it.
    return unopenedRunFiles(e.files).empty() ? 0 : 1;
}
