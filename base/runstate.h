#pragma once
// State of the current simulation file and run, and the streams a run holds open.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace enzolt {

using WriteFailureHandler = void (*)(const char* name, int error, void* user);

// The streams a run holds open and the output faults of the run files.
struct RunFiles {
    RunFiles() = default;
    ~RunFiles();                         // closes what is still open, unchecked
    RunFiles(const RunFiles&) = delete;  // the streams point at their slots
    RunFiles& operator=(const RunFiles&) = delete;

    // A stream of the run: its file, the name its failures are reported
    // under, its descriptor, the error number of its first failed write, the
    // bytes its writes have put into the file, and those it had put there
    // when it was last handed out (what it wrote since is what a trap's
    // cut-back may take away). A kept stream outlives closeRunFile: it is
    // parked, flushed, until the next openRunFile of its file takes it again.
    struct Open {
        std::FILE* f = nullptr;
        std::string name, shown;
        int fd = -1;
        int error = 0;
        unsigned long long written = 0, writtenAtOpen = 0;
        long sizeAtOpen = -1;  // a plain stream's file size when opened; -1: from written
        bool keep = false, parked = false;
    };
    std::array<Open, 8> open{};  // a handful is more than any run holds at once
    WriteFailureHandler failureHandler = nullptr;
    void* failureUser = nullptr;  // handed to the handler
    bool writeFailed = false;
    std::vector<std::string> unopened;
};

// State of the current simulation file and run, shared with the drivers and
// writers.
struct RunState {
    std::string dynfile;  // time-course file of the current simulation file
    int savedCursorColumn = 0, savedCursorRow = 0;
    int16_t fpErrorCode = 0;  // code of the last floating-point error
    std::string fpErrorText;  // its text
};

// Streams the current run holds open. A floating-point trap leaves the
// interrupted code at once, so a writer or driver that keeps a file open while
// it computes opens it with openRunFile and closes it with closeRunFile; when
// a trap abandons the run, closeRunFiles closes whatever is still open and
// drops the unfinished line the interrupted writer left at its end, so that
// the next run's lines do not run on from it.
// openRunFile returns null when the file cannot be opened (like fopen).
// shown, when given, is the name its failures are reported under (the
// output file whose part the stream writes); else name.
//
// keep (for files that every point of a scan appends to): a stream opened
// for appending ("a") with keep is not closed by closeRunFile but flushed,
// checked as a close checks it and parked; the next openRunFile of the same
// name and shown name, "a" with keep, takes the parked stream again instead
// of opening the file. Whatever was written has reached the file when
// closeRunFile returns, so readers and other writers of the file (which
// append, or truncate it: the parked descriptor appends) see what a closed
// stream leaves. Before the file is removed, renamed or replaced, or its
// contents moved elsewhere, closeKeptRunFiles must close the parked streams.
// A stream whose check fails is closed at once.
std::FILE* openRunFile(RunFiles& files, const char* name, const char* mode, const char* shown = nullptr,
                       bool keep = false);
void closeRunFile(RunFiles& files, std::FILE* f);
// Closes every stream, parked ones included; the cut-back applies to those
// still handed out.
void closeRunFiles(RunFiles& files);
// Closes the parked streams (checked as closeRunFile checks); those handed
// out stay open.
void closeKeptRunFiles(RunFiles& files);

// Output faults of the run files. Every close (closeRunFile, closeRunFiles,
// closeKeptRunFiles) and every parking of a kept stream checks the stream:
// an error left by any earlier write, a failing final flush or a failing
// close is a write failure. The first one is recorded and passed to the
// handler with the file's name and the error number (errno); later ones are
// not passed on. Without a handler the failure is only recorded. A file that
// openRunFile cannot open is remembered by name, once.
// null: record only; user is handed to the handler with every failure.
void setWriteFailureHandler(RunFiles& files, WriteFailureHandler handler, void* user);
bool runFileWriteFailed(const RunFiles& files);  // a write failure happened
// Names that could not be opened, first failure first.
const std::vector<std::string>& unopenedRunFiles(const RunFiles& files);
// Remembers name as an output file that could not be opened (once), for a
// part of the batch that writes it elsewhere.
void noteUnopenedRunFile(RunFiles& files, const std::string& name);

}  // namespace enzolt
