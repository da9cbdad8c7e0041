#include "batch/filelist.h"

#include <fenv.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/filename.h"
#include "base/runstate.h"
#include "model/model.h"

namespace enzolt {

std::vector<std::string> fileList;
int16_t simulationCount = 0;
std::string listFileName;
int16_t deleteListFile = 0;

namespace {

// Reads one line of any length without its line end (LF, or CR LF). A last
// line without LF counts as a line; false only when nothing is left to read.
bool readLine(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Whether the open stream is a folder (which opens for reading but holds no lines).
bool isFolder(std::FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Steps:
//   1. open the named file (code 6 and abort when it cannot be opened), or
//      prompt for names on standard input;
//   2. take at most 30 lines; a line beginning with '.' or the end of the
//      input ends the list; each name gets the extension ".sim";
//   3. close the named file.
void readFileList(Engine& e, const char* name) {
    std::FILE* in = stdin;
    if (name) {
        in = std::fopen(name, "r");
        if (in && isFolder(in)) {
            std::fclose(in);
            in = nullptr;
        }
        if (!in) {
            std::fputs(errorMessages[ERR_LISTFILE], stdout);
            abortProgram(e);
        }
    } else {
        std::fprintf(stderr, "\n\n%s\n\n", errorMessages[ERR_BANNER]);
        std::fputs("input filenames one at a line, a dot followed by ENTER ends.\n\n", stderr);
    }
    fileList.clear();
    std::string line;
    while (static_cast<int>(fileList.size()) < MAXFILES && readLine(in, line)) {
        if (!line.empty() && line[0] == '.') break;
        replaceExtension(line, '.', ".sim");
        fileList.push_back(line);
    }
    simulationCount = static_cast<int16_t>(fileList.size());
    if (name) std::fclose(in);
}

void useSingleFile(const std::string& name) {
    fileList.assign(1, name);
    simulationCount = 1;
}

void releaseResources(Engine& e) {
    if (deleteListFile == 1) std::remove(listFileName.c_str());
    freeModelStorage(e.model);
}

void reportUnopenedFiles(const Engine& e) {
    for (const std::string& name : unopenedRunFiles(e.files))
        std::fprintf(stderr, "could not write %s\n", name.c_str());
}

void stopOnWriteFailure(const char* name, int error, void* user) {
    std::printf("\n  * Error writing file %s: %s\n", name, std::strerror(error));
    abortProgram(*static_cast<Engine*>(user));
}

// Steps: release resources, the output files that could not be opened and
// the abort message on standard error, close every stream (the run's own
// files first), exit with status 1.
void abortProgram(Engine& e) {
    fedisableexcept(FE_ALL_EXCEPT);
    releaseResources(e);
    std::fflush(stdout);
    reportUnopenedFiles(e);
    std::fputs(errorMessages[ERR_ABORT], stderr);
    closeRunFiles(e.files);
    std::exit(1);
}

}  // namespace enzolt
