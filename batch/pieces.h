#pragma once
// Output pieces of a part of a batch. A part writes each output file F to
// F followed by a suffix (".K-of-N" for a slice) and records, for every
// opening, removal or emptying of F, which simulation file of the batch did
// it and which bytes of the piece it wrote; the merge replays these records
// in the batch's order to give exactly the files of a whole run.
#include <cstdint>
#include <sys/types.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/sink.h"

namespace enzolt {

// One operation of a whole run on an output file.
struct PieceSegment {
    int fileIndex = 0;    // simulation file of the batch that did it
    char op = 'a';        // 'w' emptied and written, 'a' appended, 'r' removed
    uint64_t start = 0;   // its bytes in the piece: [start, start + length)
    uint64_t length = 0;  //
    std::string name;     // the output file of the whole run
};

// The sink of a part: every stream goes to the piece of its file.
class PieceSink : public RunSink {
  public:
    // Pieces are named F + suffix, or, with a folder, inside it (see piecePath).
    explicit PieceSink(std::string suffix, std::string folder = "")
        : suffix_(std::move(suffix)), folder_(std::move(folder)) {}
    std::FILE* open(OutputFile file, const char* name, const char* mode) override;
    void close(OutputFile file, std::FILE* f) override;
    void discard(OutputFile file, const char* name) override;
    void abandon() override;

    void setFileIndex(int i) { fileIndex_ = i; }
    const std::vector<PieceSegment>& segments() const { return segments_; }
    const std::string& suffix() const { return suffix_; }
    // The pieces written so far (for removal when the part is given up).
    std::vector<std::string> pieceNames() const;

  private:
    std::string suffix_, folder_;
    int fileIndex_ = 0;
    std::vector<PieceSegment> segments_;
    std::map<std::string, bool> started_;       // pieces created by this part
    std::map<std::FILE*, size_t> openSegment_;  // open stream -> its segment
    void finish(std::FILE* f);
};

// name + suffix beside name; when that last path component would pass the
// file system's limit (NAME_MAX bytes), "long-name-" and the checksum of name
// in 16 hexadecimal digits, then suffix, in name's folder.
std::string besidePath(const std::string& name, const std::string& suffix);

// The piece of output file name: besidePath(name, suffix), or with a folder
// the name with every '/' written "%2F" and '%' written "%25", the suffix
// added as besidePath adds it, inside the folder.
std::string piecePath(const std::string& folder, const std::string& name, const std::string& suffix);

// Removes the temporaries that a dead process left beside output file name:
// the regular files named besidePath(name, stem) followed by the number of a
// process that no longer runs. Returns their names.
// Whether the text after prefix in entry is a process number (pid), and which.
bool numberAfter(const std::string& entry, const std::string& prefix, long& pid);
// Whether process pid runs (a zombie does not).
bool processRuns(pid_t pid);

std::vector<std::string> removeStaleTemporaries(const std::string& name, const std::string& stem);

// The sink of the points a part computes only for the state they leave:
// everything is written to the null device.
class NullSink : public RunSink {
  public:
    std::FILE* open(OutputFile file, const char* name, const char* mode) override;
    void discard(OutputFile file, const char* name) override;
};

// Standard output and standard error go to the null device while one lives.
class ConsoleMute {
  public:
    ConsoleMute();
    ~ConsoleMute();
    ConsoleMute(const ConsoleMute&) = delete;
    ConsoleMute& operator=(const ConsoleMute&) = delete;

  private:
    int savedOut_ = -1, savedErr_ = -1;
};

// 64-bit FNV-1a checksum of a regular file's bytes; false when it cannot be read.
bool fileChecksum(const std::string& name, uint64_t& sum);

// Replays segments, one after another in a whole run's order, onto the
// output files of that run. Per output file a temporary file
// besidePath(NAME, tempSuffix) is made at its first operation (holding the
// file as it stands when that operation appends), after the temporaries a
// dead process left there are removed (tempSuffix ends in this process's
// number; see removeStaleTemporaries); 'w' empties it and writes the segment, 'r'
// empties it and marks the file removed, 'a' appends (and clears the mark).
// finish() renames every temporary over its file (or removes the file whose
// last operation removed it, never a folder), so the files change only when
// every segment is in; on a failure, or when given up, the temporaries are
// removed and no file changes. Adjacent segments of one piece are copied as
// one range when flushed.
class SegmentReplay {
  public:
    // With unwritableInto, an output whose temporary cannot be made is left
    // as it is and noted there as a file that could not be written
    // (noteUnopenedRunFile), as a whole run notes it; without, that is a
    // failure.
    explicit SegmentReplay(std::string tempSuffix, RunFiles* unwritableInto = nullptr)
        : tempSuffix_(std::move(tempSuffix)), unwritableInto_(unwritableInto) {}
    ~SegmentReplay() { abandon(); }
    SegmentReplay(const SegmentReplay&) = delete;
    SegmentReplay& operator=(const SegmentReplay&) = delete;

    // Takes one segment whose bytes are in the file piece. Its bytes may be
    // copied only at the next flush(): the piece must stay until then.
    // False after a failure.
    bool add(const PieceSegment& s, const std::string& piece);
    // Copies every pending range; false after a failure.
    bool flush();
    // Flushes, then renames and removes as above. Returns "" or the first
    // failure in words (the temporaries are then removed).
    std::string finish();
    // Removes the temporaries; no output file changes.
    void abandon();
    const std::string& failure() const { return failure_; }

    // For a caller that puts the files in place itself: flushes and syncs
    // every temporary to the disk. "" or the failure (the temporaries are
    // then removed).
    std::string seal();
    // Every output file, in order of first operation: its temporary, and
    // whether its last operation removed it.
    struct Placed {
        std::string name, temp;
        bool removed;
    };
    std::vector<Placed> placed();
    // Forgets the temporaries without removing them (their new owner does).
    void release();
    // The stale temporaries removed so far.
    const std::vector<std::string>& staleRemoved() const { return stale_; }

    // Copies left to the caller (see deferCopies): bytes [start, start +
    // length) of piece into temp at offset.
    struct Copy {
        std::string piece, temp;
        uint64_t start = 0, length = 0, offset = 0;
    };
    // From now on the ranges of pieces are not copied at flush() but handed
    // out by takeCopies(), each with the offset its bytes have in the
    // temporary (the bytes an output held before are still copied at once).
    // The caller makes every copy handed out before finish(), and before an
    // operation that empties a temporary it wrote to ('w', 'r').
    void deferCopies() { defer_ = true; }
    std::vector<Copy> takeCopies();

  private:
    struct Output {
        std::string temp;
        bool removed = false;
        std::string piece;  // pending range: [start, start + length) of piece
        uint64_t start = 0, length = 0;
        uint64_t size = 0;        // the temporary's size once every copy is made
        bool unwritable = false;  // its temporary could not be made (tolerated)
    };
    std::string tempSuffix_, failure_;
    RunFiles* unwritableInto_;
    bool defer_ = false;
    std::vector<Copy> copies_;
    std::vector<std::string> stale_;
    std::vector<std::string> names_;  // in order of first operation
    std::map<std::string, Output> outputs_;
    bool empty(Output& o);
    bool copyPending(Output& o, bool now = false);
    std::string tempStem() const;
};

// The whole replay of segments taken in the order given (see SegmentReplay):
// "" or the first failure in words. pieceOf gives the piece file holding a
// segment's bytes.
struct OrderedSegment {
    const PieceSegment* segment;
    std::string piece;
};
std::string replaySegments(const std::vector<OrderedSegment>& order, const std::string& tempSuffix);

}  // namespace enzolt
