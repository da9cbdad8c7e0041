// Program entry: start-up, the batch loop over the simulation files, the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/console.h"
#include "base/errors.h"
#include "batch/filelist.h"
#include "batch/core.h"
#include "batch/parts.h"
#include "batch/process.h"
#include "batch/random.h"
#include "model/model.h"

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
// storage; kinetic type registry; trap handler; screen, banner and count; one
// processFile per listed file; release, closing message, status 0.
int main(int argc, char** argv) {
    if (!std::getenv("TZ") && setenv("TZ", "GMT0BST", 1) != 0)
        std::printf("\n  * unable to set GMT, using Pacific time zone (PST)\n");
    tzset();
    enzolt::batchOptions.clockSeed = static_cast<unsigned>(static_cast<unsigned long>(std::time(nullptr)) & 0xffffu);
    deleteListFile = 0;
    if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);

    int first = 1;
    for (; first < argc; ++first) {
        const int taken = enzolt::takeScanOption(argc, argv, first);
        if (taken < 0) return 2;
        if (taken == 0) break;
    }
    randomSeed(static_cast<uint16_t>(enzolt::batchOptions.seed >= 0 ? enzolt::batchOptions.seed
                                                                    : enzolt::batchOptions.clockSeed));
    if (enzolt::mergeCount > 0) {
        if (first >= argc) {
            std::fputs("enzolt: --merge N LIST: the list is missing\n", stderr);
            return 2;
        }
        return enzolt::mergeSlices(enzolt::mergeCount, argv[first]);
    }
    if (enzolt::batchOptions.sliceN > 0 && enzolt::batchOptions.jobs > 1) {
        std::fputs("enzolt: --slice and -j cannot be combined\n", stderr);
        return 2;
    }
    if (first < argc) {
        if (first == 1 && std::strcmp(argv[1], "-h") == 0) {
            printHelp();
            return 0;
        }
        listFileName = argv[first];
        readFileList(listFileName.c_str());
        if (argc > first + 1 && std::strcmp(argv[first + 1], "-d") == 0) deleteListFile = 1;
    } else {
        readFileList(nullptr);
    }

    const int started = enzolt::startEngine();
    if (started == enzolt::START_NO_MEMORY) {
        std::fputs("\nnot enough memory for ENZOLT!", stderr);
        abortProgram();
    }
    if (started == enzolt::START_NO_TRAP_HANDLER) {
        std::printf("  * ERROR - Couldn't set floating point error handler\n");
        abortProgram();
    }

    clearScreen();
    std::printf("%s\n%s\n", errorMessages[ERR_BANNER], errorMessages[ERR_RELEASE]);
    std::printf("\n\n%d simulation%s", simulationCount, simulationCount == 1 ? "" : "s ");

    for (int i = 0; i < simulationCount; ++i) processFile(i);

    const int recordFailed = enzolt::finishSliceRecord();
    releaseResources();
    if (recordFailed) abortProgram();
    std::printf("\n");
    std::fflush(stdout);
    beep();
    std::fputs("\nAll done.\n\n", stderr);
    return 0;
}
