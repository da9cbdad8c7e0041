#pragma once
// Output pieces of a part of a batch. A part writes each output file F to
// F followed by a suffix (".K-of-N" for a slice) and records, for every
// opening, removal or emptying of F, which simulation file of the batch did
// it and which bytes of the piece it wrote; the merge replays these records
// in the batch's order to give exactly the files of a whole run.
#include <cstdint>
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

// The piece of output file name: name + suffix, or with a folder the name
// with every '/' written "%2F" and '%' written "%25", inside the folder.
std::string piecePath(const std::string& folder, const std::string& name, const std::string& suffix);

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

// 64-bit FNV-1a checksum of a file's bytes; false when it cannot be read.
bool fileChecksum(const std::string& name, uint64_t& sum);

// The bytes of a file; false when it cannot be read.
bool readWholeFile(const std::string& name, std::string& text);

// Replays the segments, taken in the order given, onto the output files of a
// whole run: per output file, everything after the last 'w' or 'r' (or the
// file as it is when neither occurs) followed by the later appended pieces,
// written to a temporary name and renamed over the file at the end (a file
// whose last operation is a removal is removed). pieceOf gives the piece
// file holding a segment's bytes. Returns "" or the first failure in words;
// nothing is renamed after a failure, and the temporary files are removed.
struct OrderedSegment {
    const PieceSegment* segment;
    std::string piece;
};
std::string replaySegments(const std::vector<OrderedSegment>& order, const std::string& tempSuffix);

}  // namespace enzolt
