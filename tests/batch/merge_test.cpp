// What slices, their merge and -j workers guarantee when things go wrong,
// through the real executable: a slice run twice at once, a merge stopped at
// a rename and retried, damaged records, outputs and pieces that cannot be
// written, names with blanks, a batch killed under its workers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batchrun.h"
#include "partsfixture.h"
#include "support/testsupport.h"

using namespace partsfixture;

namespace {

void runSlices(const std::string& dir, int n, const std::string& list = "b.lst") {
    for (int k = 1; k <= n; ++k) {
        const ProcessResult r =
            runEnzolt({"--seed", "3", "--slice", std::to_string(k) + "/" + std::to_string(n), list}, dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
}

// Every file of the folder, contents included (for "nothing changed").
std::map<std::string, std::string> everything(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? readFile(e.path().string()) : "<folder>";
    return files;
}

bool anyNameHolds(const std::string& dir, const std::string& part) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(part) != std::string::npos) return true;
    return false;
}

// Waits (bounded, about 30 s: a loaded machine or the sanitizer build is slow)
// until done() holds.
template <typename Done>
bool waitFor(Done done) {
    for (int t = 0; t < 3000; ++t) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A second attempt at a slice that is still running refuses, touching
// nothing; the first ends as if alone and the merge gives the whole run.
TEST(Slices, TheSameSliceStartedTwiceRunsOnce) {
    TempDir whole, parts;
    writeSlowScan(whole.path());
    writeSlowScan(parts.path());
    ASSERT_EQ(runEnzolt({"b.lst"}, whole.path()).status, 0);
    const pid_t first = startEnzolt({"--slice", "1/2", "b.lst"}, parts.path(), "console.first");
    ASSERT_TRUE(waitFor([&] { return fileExists(parts.file("slow.dyn.1-of-2")); }));
    const ProcessResult second = runEnzolt({"--slice", "1/2", "b.lst"}, parts.path());
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "\n  * slice 1 of 2 is running already (b.lst.1-of-2.slice.lock is locked by it)\n");
    EXPECT_EQ(second.err, "\nENZOLT aborted.\n");
    EXPECT_EQ(exitStatus(first), 0);
    ASSERT_EQ(runEnzolt({"--slice", "2/2", "b.lst"}, parts.path()).status, 0);
    const ProcessResult m = runEnzolt({"--merge", "2", "b.lst"}, parts.path());
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(outputs(parts.path()), outputs(whole.path()));
}

// A merge that cannot put one file in place keeps what it put there and its
// journal; the retry finishes exactly the rest (the shared data file holds
// the slices once); a slice refuses to run while the merge is unfinished.
TEST(Merge, AFailedRenameIsFinishedByTheRetryOnce) {
    TempDir whole, parts;
    writeBatch(whole.path());
    writeBatch(parts.path());
    writeFile(whole.file("shared.dat"), "earlier run\n");
    writeFile(parts.file("shared.dat"), "earlier run\n");
    ASSERT_EQ(runEnzolt({"--seed", "3", "b.lst"}, whole.path()).status, 0);
    runSlices(parts.path(), 3);
    ASSERT_EQ(mkdir(parts.file("grid.dyn").c_str(), 0777), 0);
    writeFile(parts.file("grid.dyn/inside"), "x");
    const ProcessResult failed = runEnzolt({"--merge", "3", "b.lst"}, parts.path());
    EXPECT_EQ(failed.status, 1);
    const std::string start = "enzolt --merge: cannot rename grid.dyn.enzolt-merge-";
    EXPECT_EQ(failed.err.compare(0, start.size(), start), 0) << failed.err;
    const std::string tail = " to grid.dyn: Is a directory (3 of 9 files are in place; merge again to finish)\n";
    ASSERT_GT(failed.err.size(), tail.size());
    EXPECT_EQ(failed.err.substr(failed.err.size() - tail.size()), tail) << failed.err;
    EXPECT_TRUE(fileExists(parts.file("b.lst.of-3.merge")));
    const ProcessResult slice = runEnzolt({"--seed", "3", "--slice", "2/3", "b.lst"}, parts.path());
    EXPECT_EQ(slice.status, 1);
    EXPECT_EQ(slice.out,
              "\n  * a merge of these slices is unfinished (b.lst.of-3.merge): run enzolt --merge 3 b.lst first\n");
    const std::string journal = readFile(parts.file("b.lst.of-3.merge"));
    std::string damaged = journal;
    damaged[damaged.find("rename ") + 7] ^= 1;
    writeFile(parts.file("b.lst.of-3.merge"), damaged);
    const ProcessResult refused = runEnzolt({"--merge", "3", "b.lst"}, parts.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "enzolt --merge: b.lst.of-3.merge is damaged: the merge it journals cannot be finished\n");
    writeFile(parts.file("b.lst.of-3.merge"), journal);
    std::filesystem::remove_all(parts.file("grid.dyn"));
    const ProcessResult retry = runEnzolt({"--merge", "3", "b.lst"}, parts.path());
    EXPECT_EQ(retry.status, 0) << retry.err;
    EXPECT_EQ(retry.err, "");
    EXPECT_EQ(outputs(parts.path()), outputs(whole.path()));
    EXPECT_FALSE(anyNameHolds(parts.path(), "enzolt-merge"));
    EXPECT_FALSE(anyNameHolds(parts.path(), "-of-3"));
    EXPECT_EQ(runEnzolt({"--merge", "3", "b.lst"}, parts.path()).status, 1);  // nothing left to merge
}

// FNV-1a, as the records' checksums.
uint64_t checksum(const std::string& text) {
    uint64_t sum = 14695981039346656037ull;
    for (unsigned char c : text) {
        sum ^= c;
        sum *= 1099511628211ull;
    }
    return sum;
}

// The record with its end line's checksum made right again, as a damage
// that went unnoticed by the checksum would leave it.
std::string reseal(const std::string& text) {
    const size_t end = text.rfind("end ");
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(text.substr(0, end))));
    return text.substr(0, end) + "end " + sum + "\n";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> v;
    size_t at = 0;
    for (size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) v.push_back(text.substr(at, lf - at));
    return v;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// The first line of the record that begins with prefix, and its number.
size_t lineWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
    return lines.size();
}

struct Damage {
    const char* what;
    bool resealed;                                           // the checksum made to fit the damage
    std::string (*change)(std::vector<std::string>& lines);  // returns the line text searched for, or ""
    const char* message;  // the refusal after "enzolt --merge: "; "@" stands for the damaged line's number
};

// Each damage to slice 2's record is refused with its message, and the
// merge changes nothing. Slice 2 of 3 of the fixture writes grid.txt first
// (from byte 0 of its piece), and lists its piece first.
TEST(Merge, EveryDamageOfARecordIsRefusedAndChangesNothing) {
    const Damage damages[] = {
        {"a byte of an operation changed", false,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "out 1 a")][6] = 'w';
             return std::string();
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice does not match its checksum)"},
        {"a key damaged", false,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "out 1 a")][1] = 'x';
             return std::string("ox");
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"a length 2^64-1", true,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "out 1 a 0 ")] = "out 1 a 0 18446744073709551615 grid.txt";
             return std::string();
         },
         "slice 2 of 3: its piece grid.txt.2-of-3 does not hold the bytes of its operations in order"},
        {"a range past 2^64", true,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "out 1 a 0 ")] = "out 1 a 5 18446744073709551615 grid.txt";
             return std::string("out 1 a 5 ");
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"a length one byte short", true,
         [](std::vector<std::string>& l) {
             std::string& s = l[lineWith(l, "out 1 a 0 ")];
             const size_t b = s.rfind(' ');
             const size_t a = s.rfind(' ', b - 1);
             s = s.substr(0, a + 1) + std::to_string(std::stoull(s.substr(a + 1, b - a - 1)) - 1) + s.substr(b);
             return std::string();
         },
         "slice 2 of 3: its piece grid.txt.2-of-3 does not hold the bytes of its operations in order"},
        {"an operation deleted", true,
         [](std::vector<std::string>& l) {
             l.erase(l.begin() + static_cast<long>(lineWith(l, "out 1 a")));
             return std::string("counts ");
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"an operation doubled", true,
         [](std::vector<std::string>& l) {
             const size_t i = lineWith(l, "out 1 a");
             l.insert(l.begin() + static_cast<long>(i), l[i]);
             return std::string("counts ");
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"two operations on one file swapped", true,
         [](std::vector<std::string>& l) {
             const size_t i = lineWith(l, "out 1 a 0 ");
             size_t j = i + 1;
             while (l[j].substr(l[j].rfind(' ')) != l[i].substr(l[i].rfind(' '))) ++j;
             std::swap(l[i], l[j]);
             return std::string();
         },
         "slice 2 of 3: its piece grid.txt.2-of-3 does not hold the bytes of its operations in order"},
        {"an append made an emptying", true,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "out 1 a 0 ")][6] = 'w';
             return std::string("out 1 w 0 ");
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"an operation moved to the file before", true,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "out 2 a")][4] = '1';
             return l[lineWith(l, "sim ") + 1];  // grid's count of out lines
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"an operation on a file outside the run", true,
         [](std::vector<std::string>& l) {
             std::string& s = l[lineWith(l, "out 1 a 0 ")];
             s = s.substr(0, s.rfind(' ')) + " victim.txt";
             return std::string();
         },
         "slice 2 of 3: its piece victim.txt.2-of-3 is not listed"},
        {"a piece named for a file outside the run", true,
         [](std::vector<std::string>& l) {
             std::string& s = l[lineWith(l, "piece ")];
             s = s.substr(0, s.rfind(' ')) + " victim.txt";
             return std::string();
         },
         "slice 2 of 3: its piece grid.txt.2-of-3 is not listed"},
        {"a piece's size", true,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "piece ")].insert(6, "1");
             return std::string();
         },
         "slice 2 of 3: its piece grid.txt.2-of-3 does not hold the bytes of its operations in order"},
        {"a simulation file renamed", true,
         [](std::vector<std::string>& l) {
             l[lineWith(l, "sim ")] += "x";
             return std::string();
         },
         "slice 2 of 3 was run from another list than slice 1"},
        {"the seed", true,
         [](std::vector<std::string>& l) {
             l[1] = "seed 4";
             return std::string();
         },
         "slice 2 of 3 was run with seed 4, slice 1 with seed 3"},
        {"the end line doubled", false,
         [](std::vector<std::string>& l) {
             l.push_back(l.back());
             return std::string();
         },
         "slice 2 of 3 is damaged (b.lst.2-of-3.slice, line @ is not one a slice writes)"},
        {"cut short", false,
         [](std::vector<std::string>& l) {
             l.pop_back();
             return std::string();
         },
         "slice 2 of 3 is incomplete (b.lst.2-of-3.slice has no end)"},
    };
    TempDir pristine;
    writeBatch(pristine.path());
    writeFile(pristine.file("victim.txt"), "keep\n");
    runSlices(pristine.path(), 3);
    const std::string record = readFile(pristine.file("b.lst.2-of-3.slice"));
    const std::vector<std::string> shape = linesOf(record);
    ASSERT_EQ(shape.at(0), "enzolt slice record 2");
    ASSERT_LT(lineWith(shape, "out 1 a 0 "), shape.size());
    ASSERT_EQ(shape[lineWith(shape, "out 1 a 0 ")].substr(shape[lineWith(shape, "out 1 a 0 ")].rfind(' ')),
              " grid.txt");
    ASSERT_EQ(shape[lineWith(shape, "piece ")].substr(shape[lineWith(shape, "piece ")].rfind(' ')), " grid.txt");
    for (const auto& d : damages) {
        TempDir dir;
        std::filesystem::copy(
            pristine.path(), dir.path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::vector<std::string> lines = linesOf(record);
        const std::string marked = d.change(lines);
        std::string text = joined(lines);
        if (d.resealed) text = reseal(text);
        writeFile(dir.file("b.lst.2-of-3.slice"), text);
        std::string message = d.message;
        const size_t at = message.find('@');
        if (at != std::string::npos) {
            const std::vector<std::string> now = linesOf(text);
            const size_t n = marked.empty() ? now.size() : lineWith(now, marked) + 1;
            message.replace(at, 1, std::to_string(n));
        }
        const auto before = everything(dir.path());
        const ProcessResult r = runEnzolt({"--merge", "3", "b.lst"}, dir.path());
        EXPECT_EQ(r.status, 1) << d.what;
        EXPECT_EQ(r.err, "enzolt --merge: " + message + "\n") << d.what;
        EXPECT_EQ(everything(dir.path()), before) << d.what;
    }
}

// The emptying of a data file that is not appended to, made an emptying of
// another file of the run: each alone is allowed, but part 1 must start the
// data file afresh.
TEST(Merge, Part1MustStartTheOutputsAFileStartsAfresh) {
    TempDir dir;
    writeBatch(dir.path());
    writeFile(dir.file("shared.dat"), "earlier run\n");
    runSlices(dir.path(), 3);
    std::vector<std::string> lines = linesOf(readFile(dir.file("b.lst.1-of-3.slice")));
    const size_t at = lineWith(lines, "out 0 w 0 0 shared.dat");
    ASSERT_LT(at, lines.size());
    lines[at] = "out 0 w 0 0 single.txt";
    writeFile(dir.file("b.lst.1-of-3.slice"), reseal(joined(lines)));
    const auto before = everything(dir.path());
    const ProcessResult r = runEnzolt({"--merge", "3", "b.lst"}, dir.path());
    EXPECT_EQ(r.status, 1);
    // named: the data file's first operation, which now is no emptying
    EXPECT_EQ(r.err, "enzolt --merge: slice 1 of 3 is damaged (b.lst.1-of-3.slice, line " + std::to_string(at + 2) +
                         " is not one a slice writes)\n");
    EXPECT_EQ(everything(dir.path()), before);
}

// A piece that cannot be created is an output that could not be written:
// the slice says so, ends with status 1 and leaves no record to merge.
TEST(Slices, APieceThatCannotBeCreatedIsAFileNotWritten) {
    TempDir dir;
    writeBatch(dir.path());
    ASSERT_EQ(mkdir(dir.file("grid.txt.1-of-2").c_str(), 0777), 0);
    const ProcessResult r = runEnzolt({"--seed", "3", "--slice", "1/2", "b.lst"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\acould not write grid.txt\n\nAll done.\n\n");
    EXPECT_FALSE(fileExists(dir.file("b.lst.1-of-2.slice")));
    ASSERT_EQ(runEnzolt({"--seed", "3", "--slice", "2/2", "b.lst"}, dir.path()).status, 0);
    const ProcessResult m = runEnzolt({"--merge", "2", "b.lst"}, dir.path());
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.err, "enzolt --merge: slice 1 of 2 is missing (no b.lst.1-of-2.slice)\n");
}

// Out of space: the write names its own failure with the system's reason,
// in a slice and in a worker (whose message the batch relays).
TEST(Slices, AWriteThatFailsGivesTheSystemsReason) {
    TempDir dir;
    writeBatch(dir.path());
    ASSERT_EQ(symlink("/dev/full", dir.file("grid.dyn.1-of-2").c_str()), 0);
    const ProcessResult r = runEnzolt({"--seed", "3", "--slice", "1/2", "b.lst"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n  * Error writing file grid.dyn: No space left on device\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fileExists(dir.file("b.lst.1-of-2.slice")));

    TempDir jobs;
    writeBatch(jobs.path());
    writeFile(jobs.file("b.lst"), "grid\n");
    const ProcessResult j =
        runProcess("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" -j 2 b.lst", ENZOLT_EXE}, jobs.path(), "",
                   {"TMPDIR=" + jobs.path()});
    EXPECT_EQ(j.status, 1);
    EXPECT_NE(j.out.find("\n  * Error writing file grid.txt: File too large\n"), std::string::npos) << j.out;
    EXPECT_NE(j.out.find(" ended with status 1 (grid.sim)\n"), std::string::npos) << j.out;
}

// Under -j, a model 70 folders deep: its pieces' flattened names would pass
// the name limit; the files are the whole run's.
TEST(Workers, AModelManyFoldersDeepIsWrittenWhole) {
    std::string deep;
    for (int k = 0; k < 70; ++k) deep += "folder" + std::to_string(k) + "/";
    TempDir whole, jobs;
    for (const TempDir* d : {&whole, &jobs}) {
        std::filesystem::create_directories(d->file(deep));
        writeBatch(d->file(deep));
        writeFile(d->file("b.lst"), deep + "grid\n");
    }
    ASSERT_EQ(runEnzolt({"b.lst"}, whole.path()).status, 0);
    const ProcessResult j = runEnzolt({"-j", "4", "b.lst"}, jobs.path());
    EXPECT_EQ(j.status, 0) << j.out << j.err;
    for (const char* f : {"grid.txt", "grid.dyn", "shared.dat"})
        EXPECT_EQ(maskDates(readFile(jobs.file(deep + f))), maskDates(readFile(whole.file(deep + f)))) << f;
    EXPECT_TRUE(fileExists(jobs.file(deep + "grid.txt")));
}

// Under -j, an output that cannot be written counts as in a whole run: named
// at the end, status 1, every other file written.
TEST(Workers, AnOutputThatCannotBeWrittenIsNamedAsInAWholeRun) {
    TempDir whole, jobs;
    for (const TempDir* d : {&whole, &jobs}) {
        writeBatch(d->path());
        std::string grid = readFile(d->file("grid.sim"));
        grid.replace(grid.find("shared.dat"), 10, "absent/shared.dat");
        writeFile(d->file("grid.sim"), grid);
        writeFile(d->file("b.lst"), "grid\n");
    }
    const ProcessResult w = runEnzolt({"b.lst"}, whole.path());
    const ProcessResult j = runEnzolt({"-j", "2", "b.lst"}, jobs.path());
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(j.err, w.err);
    EXPECT_NE(j.err.find("could not write absent/shared.dat\n"), std::string::npos) << j.err;
    EXPECT_EQ(outputs(jobs.path()), outputs(whole.path()));
}

// Names are taken as the list gives them, leading and trailing blanks too.
TEST(Slices, NamesWithBlanksAreMergedAsListed) {
    TempDir whole, parts;
    for (const TempDir* d : {&whole, &parts}) {
        writeBatch(d->path());
        std::rename(d->file("grid.sim").c_str(), d->file(" grid .sim").c_str());
        writeFile(d->file("b.lst"), "single\n grid \nrandom\n");
    }
    ASSERT_EQ(runEnzolt({"--seed", "3", "b.lst"}, whole.path()).status, 0);
    runSlices(parts.path(), 2);
    const ProcessResult m = runEnzolt({"--merge", "2", "b.lst"}, parts.path());
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(outputs(parts.path()), outputs(whole.path()));
    EXPECT_TRUE(fileExists(parts.file(" grid .txt")));
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> v;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t c; in >> c;) v.push_back(c);
    return v;
}

bool gone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t paren = stat.rfind(')');
    return !in || paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0;
}

// kill -9 of the batch under -j: its workers end with it, and the next run
// of the batch names and removes the temporaries it left, then writes the
// whole run's files.
TEST(Workers, WorkersDieWithTheBatchAndTheNextRunRemovesItsTemporaries) {
    TempDir whole, dir, tmp;
    writeSlowScan(whole.path());
    writeSlowScan(dir.path());
    ASSERT_EQ(runEnzolt({"b.lst"}, whole.path()).status, 0);
    const std::string env = "TMPDIR=" + tmp.path();
    const pid_t pid = startEnzolt({"-j", "2", "b.lst"}, dir.path(), "console.killed", {env});
    // The data file's temporary is made after the time course's, in the same
    // step: killed between the two, only one would be left to name.
    ASSERT_TRUE(waitFor([&] { return anyNameHolds(dir.path(), "slow.dat.enzolt-merge"); }));
    const std::vector<pid_t> workers = childrenOf(pid);
    ASSERT_FALSE(workers.empty());
    kill(pid, SIGKILL);
    EXPECT_EQ(exitStatus(pid), 128 + SIGKILL);
    for (pid_t w : workers) EXPECT_TRUE(waitFor([&] { return gone(w); })) << w;
    ASSERT_TRUE(anyNameHolds(tmp.path(), "enzolt-jobs-"));
    const ProcessResult again = runProcess(ENZOLT_EXE, {"-j", "2", "b.lst"}, dir.path(), "", {env});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("\n  - removed " + tmp.path() + "/enzolt-jobs-" + std::to_string(pid) + "-"),
              std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("\n  - removed slow.dat.enzolt-merge-" + std::to_string(pid) +
                             ", left by a run that did not end"),
              std::string::npos)
        << again.out;
    EXPECT_FALSE(anyNameHolds(dir.path(), "enzolt-merge"));
    EXPECT_FALSE(anyNameHolds(tmp.path(), "enzolt-jobs-"));
    std::remove(dir.file("console.killed.out").c_str());
    std::remove(dir.file("console.killed.err").c_str());
    EXPECT_EQ(outputs(dir.path()), outputs(whole.path()));
}

}  // namespace
