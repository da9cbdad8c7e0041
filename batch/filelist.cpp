#include "batch/filelist.h"

#include <fenv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/filename.h"
#include "base/runstate.h"
#include "model/model.h"

namespace enzolt {

namespace {

// Why the file of filenames could not be opened, on standard error, and the
// simulation file NAME.sim when there is one (a name given without its
// extension is read as a list).
void explainUnopenedList(const char* name, int reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "enzolt: cannot open the file of filenames '%s' (%s)\n", name, std::strerror(reason));
    const std::string sim = std::string(name) + ".sim";
    struct stat st;
    if (stat(sim.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        std::fprintf(stderr, "did you mean 'enzolt %s'?\n", sim.c_str());
}

}  // namespace

// Steps:
//   1. open the named file (code 6, why on standard error, and abort when it
//      cannot be opened), or
//      prompt for names on standard input;
//   2. take at most 30 lines; a line beginning with '.' or the end of the
//      input ends the list; each name gets the extension ".sim"; a name
//      after the 30th is named in a warning on standard error (a prompt on
//      a terminal is not read past the 30th);
//   3. close the named file.
void readFileList(Batch& b, Engine& e, const char* name) {
    std::FILE* in = stdin;
    if (name) {
        in = std::fopen(name, "r");
        int reason = in ? 0 : errno;
        if (in && isFolderStream(in)) {
            std::fclose(in);
            in = nullptr;
            reason = EISDIR;
        }
        if (!in) {
            std::fputs(errorMessages[ERR_LISTFILE], stdout);
            explainUnopenedList(name, reason);
            abortProgram(b, e);
        }
    } else {
        std::fprintf(stderr, "\n\n%s\n\n", errorMessages[ERR_BANNER]);
        std::fputs("input filenames one at a line, a dot followed by ENTER ends.\n\n", stderr);
    }
    ListNames list;
    readListNames(in, name || !isatty(fileno(in)), list);
    b.fileList = list.names;
    if (list.droppedLine > 0)
        std::fprintf(
            stderr, "enzolt: %s names more than %d simulation files; line %d (\"%s\") and those after it are not run\n",
            name ? name : "standard input", MAXFILES, list.droppedLine, list.dropped.c_str());
    b.simulationCount = static_cast<int16_t>(b.fileList.size());
    if (name) std::fclose(in);
}

void useSingleFile(Batch& b, const std::string& name) {
    b.fileList.assign(1, name);
    b.simulationCount = 1;
}

void releaseResources(Batch& b, Engine& e) {
    if (b.deleteListFile == 1) std::remove(b.listFileName.c_str());
    freeModelStorage(e.model);
}

void reportUnopenedFiles(const Engine& e) {
    for (const std::string& name : unopenedRunFiles(e.files))
        std::fprintf(stderr, "could not write %s\n", name.c_str());
}

void stopOnWriteFailure(const char* name, int error, void* user) {
    Batch& b = *static_cast<Batch*>(user);
    std::printf("\n  * Error writing file %s: %s\n", name, std::strerror(error));
    abortProgram(b, *b.engine);
}

// Steps: release resources, the output files that could not be opened and
// the abort message on standard error, close every stream (the run's own
// files first), exit with status 1.
void abortProgram(Batch& b, Engine& e) {
    fedisableexcept(FE_ALL_EXCEPT);
    releaseResources(b, e);
    std::fflush(stdout);
    reportUnopenedFiles(e);
    std::fputs(errorMessages[ERR_ABORT], stderr);
    closeRunFiles(e.files);
    std::exit(1);
}

}  // namespace enzolt
