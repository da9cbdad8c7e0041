#pragma once
// The batch's list of simulation files, and the end of the program.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace enzolt {

constexpr int MAXFILES = 30;
extern std::vector<std::string> fileList;  // simulation file names, ".sim" forced
extern int16_t simulationCount;
extern std::string listFileName;
extern int16_t deleteListFile;

// The names of a list as the program takes them: one a line (LF or CR LF; a
// last line without LF counts), a line beginning with '.' or the end of the
// input ends the list, each name given the extension ".sim", at most
// MAXFILES. With lookAhead the line after the last name taken is read too:
// when the list held more names, droppedLine is its number and dropped its
// text (else 0 and "").
struct ListNames {
    std::vector<std::string> names;
    int droppedLine = 0;
    std::string dropped;
};
void readListNames(std::FILE* in, bool lookAhead, ListNames& list);
// Whether an open stream is a folder (which opens for reading but holds no lines).
bool isFolderStream(std::FILE* f);

// Fills fileList from the named file, or from standard input when name is null.
void readFileList(const char* name);
// The batch of one simulation file, named on the command line.
void useSingleFile(const std::string& name);
void releaseResources();
[[noreturn]] void abortProgram();
// "could not write NAME" on standard error for every output file that could
// not be opened, once each.
void reportUnopenedFiles();
// The batch's answer to a failed write of an output file: "\n  * Error
// writing file NAME: REASON\n" on standard output, then abortProgram.
[[noreturn]] void stopOnWriteFailure(const char* name, int error);

}  // namespace enzolt
