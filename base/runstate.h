#pragma once
// State of the current simulation file and run, and the streams a run holds open.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace enzolt {

// Shared with the drivers and writers:
extern std::string dynfile;  // time-course file of the current simulation file
extern int savedCursorColumn, savedCursorRow;
extern int16_t fpErrorCode;      // code of the last floating-point error
extern std::string fpErrorText;  // its text

// Streams the current run holds open. A floating-point trap leaves the
// interrupted code at once, so a writer or driver that keeps a file open while
// it computes opens it with openRunFile and closes it with closeRunFile; when
// a trap abandons the run, closeRunFiles closes whatever is still open and
// drops the unfinished line the interrupted writer left at its end, so that
// the next run's lines do not run on from it.
// openRunFile returns null when the file cannot be opened (like fopen).
// shown, when given, is the name its failures are reported under (the
// output file whose part the stream writes); else name.
std::FILE* openRunFile(const char* name, const char* mode, const char* shown = nullptr);
void closeRunFile(std::FILE* f);
void closeRunFiles();

// Output faults of the run files. Every close (closeRunFile, closeRunFiles)
// checks the stream: an error left by any earlier write, a failing final
// flush or a failing close is a write failure. The first one is recorded and
// passed to the handler with the file's name and the error number (errno);
// later ones are not passed on. Without a handler the failure is only
// recorded. A file that openRunFile cannot open is remembered by name, once.
using WriteFailureHandler = void (*)(const char* name, int error);
void setWriteFailureHandler(WriteFailureHandler handler);  // null: record only
bool runFileWriteFailed();                                 // a write failure happened
const std::vector<std::string>& unopenedRunFiles();        // names that could not be opened, first failure first
// Remembers name as an output file that could not be opened (once), for a
// part of the batch that writes it elsewhere.
void noteUnopenedRunFile(const std::string& name);

}  // namespace enzolt
