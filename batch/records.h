#pragma once
// The record a slice of a batch (or a worker of -j) leaves beside its
// pieces, written last, and the reading that lets a merge trust it only as
// far as it proves itself. Its lines, each ending in LF, in this order:
//
//   enzolt slice record 2
//   seed S                 S "none" or 0..65535
//   slice K N              1 <= K <= N
//   list NAME              the list as given ("" for one simulation file)
//   names SUM              checksum of the listed names, each followed by LF
//   sim SUM OUTS NAME      one per listed name, in list order: its checksum and
//                          the number of out lines of that file
//   out I OP START LENGTH NAME   one per operation on an output (PieceSegment)
//   piece SIZE SUM NAME    one per output with a piece: the piece's size and checksum
//   counts SIMS OUTS PIECES      the number of sim, out and piece lines
//   end SUM                checksum of every byte before this line
//
// Fields are separated by one blank; NAME is the rest of the line, leading
// and trailing blanks included. Numbers are decimal without sign or leading
// zeros, SUM 16 lower-case hexadecimal digits.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/pieces.h"

namespace enzolt {

// The size and checksum of the piece of one output file.
struct PieceProof {
    uint64_t size = 0, sum = 0;
    std::string name;  // the output file
};

struct SliceRecord {
    std::string seed = "none";
    int k = 0, n = 0;
    std::string list;
    uint64_t names = 0;
    std::vector<std::pair<uint64_t, std::string>> sims;  // checksum, name
    std::vector<PieceSegment> segments;
    std::vector<PieceProof> pieces;
};

// The suffix of part k of n's pieces (".K-of-N") and the name of its record
// (LIST.K-of-N.slice).
std::string sliceSuffix(int k, int n);
std::string sliceRecordName(const std::string& list, int k, int n);

// The checksum of names, each followed by LF.
uint64_t nameListChecksum(const std::vector<std::string>& names);

// Fills r.pieces from the piece files (piecePath(folder, output, suffix)) of
// r.segments. Returns "" or the failure in words.
std::string provePieces(SliceRecord& r, const std::string& folder, const std::string& suffix);

// Writes r to path as above: to a temporary beside it, synced to the disk
// (unless synced is false), then renamed over path (the folder synced too).
// Returns "" or the failure in words (no file at path changes then).
std::string writeSliceRecord(const std::string& path, const SliceRecord& r, bool synced = true);

// Results of readSliceRecord.
constexpr int RECORD_OK = 0;
constexpr int RECORD_MISSING = 1;     // path cannot be read
constexpr int RECORD_INCOMPLETE = 2;  // no end line (a record being written, or cut short)
constexpr int RECORD_DAMAGED = 3;     // a line out of form or place (its number in line), or the counts
constexpr int RECORD_ALTERED = 4;     // every line in form, but the bytes do not match the end's checksum

// Reads the record at path into r, checking every line's form, place and
// numbers (an out line's file index among the sim lines and never below the
// one before it, a removal only of its simulation file's time course, with
// no bytes, and only in part 1; no range past 2^64), the counts of sim
// lines, out lines per simulation file and in all, and piece lines, the
// checksum. line gets the first line at fault for
// RECORD_DAMAGED.
int readSliceRecord(const std::string& path, SliceRecord& r, int& line);

// Checks r's pieces against the files (piecePath(folder, output, suffix)):
// one piece line per output that r's segments write and no other, each
// piece of that size and checksum, and the segments of each piece, in
// order, covering its bytes exactly one after another. Returns "" or the
// fault in words, naming the piece. Without sums, the pieces' bytes are not
// read: their checksums are left to the one who copies them
// (copyProvenPieces).
std::string checkPieces(const SliceRecord& r, const std::string& folder, const std::string& suffix, bool sums = true);

// The journal a merge writes once every merged file stands complete under a
// temporary name, before it puts the first one in place: what is to be
// renamed (with the size and checksum the file has) or removed, and the
// pieces and records to remove after that. A merge that stops part way is
// finished from it. Its lines: "enzolt merge journal 1", "temps SUFFIX" (the
// temporaries are besidePath(NAME, SUFFIX)), "rename SIZE SUM NAME" or
// "remove NAME" per output file, "drop NAME" per piece and record, "counts
// ENTRIES DROPS", "end SUM" as in a slice record.
struct MergeJournal {
    std::string tempSuffix;
    struct Entry {
        bool remove = false;
        uint64_t size = 0, sum = 0;
        std::string name;
    };
    std::vector<Entry> entries;
    std::vector<std::string> drops;
};

// Written as writeSliceRecord writes a record; "" or the failure in words.
std::string writeMergeJournal(const std::string& path, const MergeJournal& j);
// RECORD_OK, RECORD_MISSING, RECORD_INCOMPLETE, RECORD_DAMAGED or RECORD_ALTERED.
int readMergeJournal(const std::string& path, MergeJournal& j);

// text to path: a temporary beside it, synced, renamed over path, the
// folder synced. "" or the failure in words (path unchanged then). Without
// synced, nothing is synced: the rename still puts the whole text in place
// at once, but a crash of the machine may lose it (enough for the private
// folder of workers, whose files outlive no crash of their batch).
std::string writeFileAtomically(const std::string& path, const std::string& text, bool synced = true);

}  // namespace enzolt
