#pragma once
// State of the current simulation file and run, and the streams a run holds open.
#include <cstdint>
#include <cstdio>
#include <string>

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
std::FILE* openRunFile(const char* name, const char* mode);
void closeRunFile(std::FILE* f);
void closeRunFiles();
