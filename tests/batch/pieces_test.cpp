// The replay of pieces onto the files of a whole run, one segment after
// another: what each sequence of writes, appends and removals leaves, and
// that a failure or a stop leaves every file as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/textfile.h"
#include "batch/copies.h"
#include "batch/pieces.h"
#include "support/testsupport.h"

using enzolt::PieceSegment;
using enzolt::SegmentReplay;

namespace {

// Handed to every SegmentReplay as the mark of its temporary files, and searched for by
// anyTemporary().
const std::string suffix = ".merge-temp";

// The piece "p" holds "0123456789"; segments name bytes of it.
PieceSegment seg(char op, uint64_t start, uint64_t length, const std::string& name) {
    PieceSegment s;
    // 'w' starts the file afresh with the named bytes, 'a' adds them at its end, and 'r' removes
    // the file, with start and length given as 0. For example, start 7 and length 3 name "789".
    s.op = op;
    s.start = start;
    s.length = length;
    s.name = name;
    return s;
}

// The proof of a piece at path holding bytes.
enzolt::PieceProof proofOf(const std::string& path, const std::string& bytes) {
    enzolt::PieceProof p;
    p.size = bytes.size();
    p.sum = enzolt::checksumFileBytes(bytes);
    p.name = path;
    return p;
}

// The list includes "." and "..", and is empty if the folder cannot be opened.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) v.push_back(e->d_name);
        closedir(d);
    }
    return v;
}

bool anyTemporary(const std::string& dir) {
    for (const auto& e : entries(dir))
        if (e.find(suffix) != std::string::npos) return true;
    return false;
}

struct Case {
    const char* what;
    bool exists;  // the output file holds "old" before the replay
    std::vector<PieceSegment> ops;
    const char* expected;  // nullptr: the file is removed
};

TEST(SegmentReplay, EachSequenceLeavesTheWholeRunsFile) {
    const Case cases[] = {
        {"appends to the file as it stands", true, {seg('a', 0, 2, "out"), seg('a', 2, 3, "out")}, "old01234"},
        {"appends to no file", false, {seg('a', 4, 2, "out")}, "45"},
        {"a write replaces what came before", true, {seg('a', 0, 2, "out"), seg('w', 5, 2, "out")}, "56"},
        {"appends after a write", true, {seg('w', 1, 1, "out"), seg('a', 7, 3, "out")}, "1789"},
        {"an empty write empties", true, {seg('a', 0, 4, "out"), seg('w', 0, 0, "out")}, ""},
        {"a last removal removes", true, {seg('w', 0, 3, "out"), seg('r', 0, 0, "out")}, nullptr},
        {"appends after a removal start afresh", true, {seg('r', 0, 0, "out"), seg('a', 3, 2, "out")}, "34"},
        {"an empty append after a removal keeps an empty file",
         true,
         {seg('r', 0, 0, "out"), seg('a', 3, 0, "out")},
         ""},
        {"bytes out of their order in the piece", false, {seg('a', 6, 2, "out"), seg('a', 0, 2, "out")}, "6701"},
    };
    // Copied at once, or left to the caller (each segment's copies made by
    // copyProvenPieces before the next, as a copier makes a slice's).
    for (const bool deferred : {false, true})
        for (const auto& c : cases) {
            TempDir dir;
            const std::string piece = dir.file("p");
            writeFile(piece, "0123456789");
            if (c.exists) writeFile(dir.file("out"), "old");
            SegmentReplay replay(suffix);
            if (deferred) replay.deferCopies();
            for (PieceSegment s : c.ops) {
                s.name = dir.file(s.name);
                ASSERT_TRUE(replay.add(s, piece)) << c.what;
                if (!deferred) continue;
                ASSERT_TRUE(replay.flush()) << c.what;
                EXPECT_EQ(enzolt::copyProvenPieces({proofOf(piece, "0123456789")}, "", "", replay.takeCopies()), "")
                    << c.what;
            }
            EXPECT_EQ(replay.finish(), "") << c.what << (deferred ? ", deferred" : "");
            if (c.expected)
                EXPECT_EQ(readFile(dir.file("out")), c.expected) << c.what << (deferred ? ", deferred" : "");
            else
                EXPECT_FALSE(fileExists(dir.file("out"))) << c.what;
            EXPECT_FALSE(anyTemporary(dir.path())) << c.what;
        }
}

// Copies left to the caller and never made: finish() refuses and no file
// changes.
TEST(SegmentReplay, DeferredCopiesNotMadeChangeNoFile) {
    TempDir dir;
    writeFile(dir.file("p"), "0123");
    writeFile(dir.file("out"), "old");
    SegmentReplay replay(suffix);
    replay.deferCopies();
    ASSERT_TRUE(replay.add(seg('a', 0, 4, dir.file("out")), dir.file("p")));
    EXPECT_EQ(replay.finish(), "the copies of " + dir.file("p") + " were never made");
    EXPECT_EQ(readFile(dir.file("out")), "old");
    EXPECT_FALSE(anyTemporary(dir.path()));
}

// A copier proves each piece as its bytes pass: the copies land at their
// offsets when the piece is the one proven; a piece changed, grown, cut or
// missing, or a copy from a piece not proven, is refused by name.
TEST(CopyProvenPieces, CopiesAtTheirOffsetsOnlyFromTheProvenPiece) {
    struct Case {
        const char* what;
        const char* piece;  // nullptr: missing
        bool unlisted;      // one copy names another piece
        const char* failure;
    };
    const Case cases[] = {
        {"the proven piece", "0123456789", false, ""},
        {"a byte changed", "0123456788", false, "its piece P does not match its checksum"},
        {"grown", "0123456789x", false, "its piece P holds 11 bytes, not 10"},
        {"cut", "012345678", false, "its piece P holds 9 bytes, not 10"},
        {"missing", nullptr, false, "its piece P is missing"},
        {"a copy from a piece not proven", "0123456789", true, "its piece Q is not listed"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string piece = dir.file("p"), temp = dir.file("t");
        if (c.piece) writeFile(piece, c.piece);
        writeFile(temp, "");
        std::vector<SegmentReplay::Copy> copies = {{piece, temp, 1, 3, 4}, {piece, temp, 6, 4, 0}};
        if (c.unlisted) copies.push_back({dir.file("q"), temp, 0, 1, 7});
        std::string want = c.failure;
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"P", piece}, {"Q", dir.file("q")}})
            if (want.find(" " + mark + " ") != std::string::npos)
                want.replace(want.find(" " + mark + " ") + 1, 1, path);
        EXPECT_EQ(enzolt::copyProvenPieces({proofOf(piece, "0123456789")}, "", "", copies), want) << c.what;
        if (want.empty()) { EXPECT_EQ(readFile(temp), "6789123") << c.what; }
    }
}

// Two files written in turn from two pieces, merged in two steps (the
// pieces of the first step removed before the second, as workers' are).
TEST(SegmentReplay, InterleavedFilesInStepsAndAFolderNeverRemoved) {
    TempDir dir;
    writeFile(dir.file("p1"), "aaAAbb");
    writeFile(dir.file("q1"), "xX");
    writeFile(dir.file("p2"), "ccCC");
    mkdir(dir.file("folder").c_str(), 0755);
    SegmentReplay replay(suffix);
    const std::string data = dir.file("data"), course = dir.file("course");
    // The file data collects "aa", "AA" and "bb" from p1 and later "ccCC" from p2, while course
    // collects "x" and "X" from q1. Each file must keep its own order although the segments
    // alternate.
    EXPECT_TRUE(replay.add(seg('w', 0, 2, data), dir.file("p1")));
    EXPECT_TRUE(replay.add(seg('w', 0, 1, course), dir.file("q1")));
    EXPECT_TRUE(replay.add(seg('a', 2, 2, data), dir.file("p1")));
    EXPECT_TRUE(replay.add(seg('a', 1, 1, course), dir.file("q1")));
    EXPECT_TRUE(replay.add(seg('a', 4, 2, data), dir.file("p1")));
    // A removal aimed at a folder is accepted without an error but must leave the folder there.
    EXPECT_TRUE(replay.add(seg('r', 0, 0, dir.file("folder")), dir.file("p1")));
    // After flush() the replay no longer needs the pieces added so far, which is why p1 and q1 can
    // be deleted before finish().
    ASSERT_TRUE(replay.flush());
    std::remove(dir.file("p1").c_str());
    std::remove(dir.file("q1").c_str());
    EXPECT_FALSE(fileExists(data));  // nothing renamed before the end
    // An append after the flush continues the same pending file, not the one on disk, which does
    // not exist yet.
    EXPECT_TRUE(replay.add(seg('a', 0, 4, data), dir.file("p2")));
    EXPECT_EQ(replay.finish(), "");
    EXPECT_EQ(readFile(data), "aaAAbbccCC");
    EXPECT_EQ(readFile(course), "xX");
    struct stat st;
    EXPECT_TRUE(stat(dir.file("folder").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_FALSE(anyTemporary(dir.path()));
}

TEST(SegmentReplay, AFailureOrAStopChangesNoFile) {
    for (const bool stop : {false, true}) {
        TempDir dir;
        writeFile(dir.file("p"), "0123");
        writeFile(dir.file("a"), "old a");
        writeFile(dir.file("b"), "old b");
        SegmentReplay replay(suffix);
        EXPECT_TRUE(replay.add(seg('w', 0, 2, dir.file("a")), dir.file("p")));
        EXPECT_TRUE(replay.add(seg('r', 0, 0, dir.file("b")), dir.file("p")));
        if (stop) {
            ASSERT_TRUE(replay.flush());
            replay.abandon();
        } else {
            replay.add(seg('a', 0, 2, dir.file("c")), dir.file("missing"));
            EXPECT_EQ(replay.finish(), "cannot read " + dir.file("missing") + ": No such file or directory");
        }
        EXPECT_EQ(readFile(dir.file("a")), "old a") << stop;
        EXPECT_EQ(readFile(dir.file("b")), "old b") << stop;
        EXPECT_FALSE(fileExists(dir.file("c"))) << stop;
        EXPECT_FALSE(anyTemporary(dir.path())) << stop;
    }
}

// A full disk while a merged file is written: the failure names the file
// being written and the system's reason (not the piece it was read from),
// and no file changes.
TEST(SegmentReplay, AFailedWriteNamesTheFileWrittenAndTheReason) {
    TempDir dir;
    writeFile(dir.file("p"), "0123456789");
    writeFile(dir.file("a"), "old a");
    ASSERT_EQ(symlink("/dev/full", (dir.file("a") + suffix).c_str()), 0);
    SegmentReplay replay(suffix);
    EXPECT_TRUE(replay.add(seg('w', 0, 10, dir.file("a")), dir.file("p")));
    EXPECT_EQ(replay.finish(), "cannot write " + dir.file("a") + suffix + ": No space left on device");
    EXPECT_EQ(readFile(dir.file("a")), "old a");
}

}  // namespace
