// A batch in parts through the real executable: --seed, slices and their
// merge, -j workers. Every way must give the files of the whole run byte for
// byte, apart from the report's time stamps.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "batchrun.h"
#include "partsfixture.h"
#include "support/testsupport.h"

using namespace batchrun;
using namespace partsfixture;

namespace {

// Each run gets a folder of its own, because the results are written beside the inputs and a
// second run in the same folder would mix with the first.
TEST(Seed, SameSeedSameFilesOtherSeedOtherSamples) {
    TempDir a, b, c;
    for (const TempDir* d : {&a, &b, &c}) writeBatch(d->path());
    ASSERT_EQ(runEnzolt({"--seed", "3", "b.lst"}, a.path()).status, 0);
    ASSERT_EQ(runEnzolt({"--seed", "3", "b.lst"}, b.path()).status, 0);
    ASSERT_EQ(runEnzolt({"--seed", "4", "b.lst"}, c.path()).status, 0);
    // outputs() maps file names to contents with the dates masked, so a file present in one folder
    // and absent from the other fails this as surely as a changed byte.
    EXPECT_EQ(outputs(a.path()), outputs(b.path()));
    EXPECT_NE(readFile(a.file("random.dyn")), readFile(c.file("random.dyn")));
}

TEST(Seed, ValuesOutsideTheRangeAreRefused) {
    TempDir dir;
    writeBatch(dir.path());
    // 65536 is one above the largest seed taken (65535, run below) and -1 one below zero. "1.5"
    // starts with a valid number, so reading the leading digits and ignoring the rest is not
    // enough.
    for (const char* v : {"65536", "-1", "x", "", "1.5"}) {
        const ProcessResult r = runEnzolt({"--seed", v, "b.lst"}, dir.path());
        EXPECT_EQ(r.status, 2) << v;
        EXPECT_NE(r.err.find("--seed"), std::string::npos) << v;
        // Nothing on standard output shows that the option was refused before the batch began to
        // report.
        EXPECT_EQ(r.out, "") << v;
    }
    EXPECT_EQ(runEnzolt({"--seed", "65535", "b.lst"}, dir.path()).status, 0);
}

TEST(Slices, ThreeSlicesMergedAreTheWholeRun) {
    TempDir whole, parts;
    writeBatch(whole.path());
    writeBatch(parts.path());
    // What earlier invocations left in the appended data file stays first.
    writeFile(whole.file("shared.dat"), "earlier run\n");
    // Both folders start with the same earlier bytes; otherwise the comparison at the end would
    // differ for that reason alone.
    writeFile(parts.file("shared.dat"), "earlier run\n");
    ASSERT_EQ(runEnzolt({"--seed", "3", "b.lst"}, whole.path()).status, 0);
    for (int k = 1; k <= 3; ++k) {
        // The slices are separate processes that share nothing but the folder, so the seed is
        // repeated for each of them to draw from the same random sequence.
        const ProcessResult r = runEnzolt({"--seed", "3", "--slice", std::to_string(k) + "/3", "b.lst"}, parts.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(fileExists(parts.file("b.lst." + std::to_string(k) + "-of-3.slice")));
    }
    // A slice's share of an output is a piece named after the file with ".k-of-N" added, which
    // keeps the slices from writing over one another.
    EXPECT_TRUE(fileExists(parts.file("grid.dyn.2-of-3")));
    EXPECT_FALSE(fileExists(parts.file("single.txt.2-of-3")));  // a file without a scan: slice 1 only
    // The slices leave the real data file as it was; their lines reach it in the merge.
    EXPECT_EQ(readFile(parts.file("shared.dat")), "earlier run\n");
    // No seed is given here: the merge works from what the slices recorded.
    const ProcessResult m = runEnzolt({"--merge", "3", "b.lst"}, parts.path());
    EXPECT_EQ(m.status, 0) << m.err;
    // Records and pieces are not among the names outputs() skips, so this also requires the merge
    // to have cleared them all away.
    EXPECT_EQ(outputs(parts.path()), outputs(whole.path()));
}

TEST(Slices, MoreSlicesThanPointsAndEverySliceCount) {
    TempDir whole;
    writeBatch(whole.path());
    ASSERT_EQ(runEnzolt({"--seed", "9", "b.lst"}, whole.path()).status, 0);
    const auto expected = outputs(whole.path());
    // The grid has 3 x 3 = 9 points, the random scan 12 and the events scan 4. Two and five slices
    // split the 9 unevenly, five already outnumber the 4, and with fourteen some slices have no
    // point of any scan.
    for (int n : {2, 5, 14}) {
        TempDir parts;
        writeBatch(parts.path());
        for (int k = 1; k <= n; ++k)
            ASSERT_EQ(runEnzolt({"--seed", "9", "--slice", std::to_string(k) + "/" + std::to_string(n), "b.lst"},
                                parts.path())
                          .status,
                      0);
        ASSERT_EQ(runEnzolt({"--merge", std::to_string(n), "b.lst"}, parts.path()).status, 0);
        EXPECT_EQ(outputs(parts.path()), expected) << n << " slices";
    }
}

TEST(Slices, ARandomScanNeedsASeed) {
    TempDir dir;
    writeBatch(dir.path());
    const ProcessResult r = runEnzolt({"--slice", "1/2", "b.lst"}, dir.path());
    // A well-formed command whose model cannot be run this way ends with 1 and explains itself on
    // standard output; a bad option value ends with 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("a random scan is run in slices only with --seed"), std::string::npos);
}

// Five dimensions of 32767 intervals: 2^75 points, more than a 64-bit
// count holds. Slices must refuse it instead of running no point at all;
// workers leave it to the whole run, which is still running when stopped.
TEST(Slices, AGridTooLargeToCountIsRunOnlyWhole) {
    TempDir dir;
    writeFile(dir.path() + "/huge.sim",
              simText("huge grid", "0",
                      "1 0 0 5 0\n0 0 1 32767 0\n1 0 1 32767 0\n2 0.5 2 32767 0\n3 0.5 1 32767 0\n"
                      "4 0.5 1 32767 0\n"));
    // 32767 intervals are 32768 = 2^15 points, and five such dimensions give 2^75. The low 64 bits
    // of that number are all zero, so a count that wrapped would read as an empty scan and the
    // slice would seem to succeed.
    const ProcessResult sliced = runEnzolt({"--slice", "1/2", "huge.sim"}, dir.path());
    EXPECT_EQ(sliced.status, 1);
    EXPECT_NE(sliced.out.find("a grid of 2^64 points or more cannot be run in slices"), std::string::npos);
    const ProcessResult workers =
        runProcess("/usr/bin/timeout", {"-s", "KILL", "3", ENZOLT_EXE, "-j", "2", "huge.sim"}, dir.path());
    // The status 128 + 9 = 137 means that timeout had to kill the run after three seconds. A run
    // that gave up or finished early would show another status.
    EXPECT_EQ(workers.status, 128 + SIGKILL) << "ended at once: " << workers.out;
}

TEST(Slices, SliceValuesOutsideTheRangeAreRefused) {
    TempDir dir;
    writeBatch(dir.path());
    // Slices count from 1, so 0/3 and 4/3 lie just outside the range. The others lack the slash,
    // have no slices at all, are not numbers, or carry a character after a valid value.
    for (const char* v : {"0/3", "4/3", "3", "1/0", "a/b", "1/3x"})
        EXPECT_EQ(runEnzolt({"--slice", v, "b.lst"}, dir.path()).status, 2) << v;
}

// Slices 1..3 of the batch in dir; then one change; the merge's refusal.
struct Refusal {
    const char* what;
    // A plain function pointer: the lambdas in the table can capture nothing and get the folder as
    // their argument.
    void (*change)(const std::string& dir);
    // The text without the "enzolt --merge: " prefix and the line end, which the loop adds before
    // comparing the whole of standard error.
    const char* message;
};

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this helper but not the
// test that called it.
void runSlices(const std::string& dir, const std::string& seed = "3") {
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(runEnzolt({"--seed", seed, "--slice", std::to_string(k) + "/3", "b.lst"}, dir).status, 0);
}

TEST(Merge, EachRefusalIsOneMessageAndWritesNothing) {
    const Refusal cases[] = {
        {"missing slice", [](const std::string& d) { std::remove((d + "/b.lst.2-of-3.slice").c_str()); },
         "slice 2 of 3 is missing (no b.lst.2-of-3.slice)"},
        {"duplicated slice",
         [](const std::string& d) { writeFile(d + "/b.lst.2-of-3.slice", readFile(d + "/b.lst.1-of-3.slice")); },
         "slice 1 of 3 is duplicated (b.lst.2-of-3.slice holds it)"},
        {"another seed",
         [](const std::string& d) {
             // Running slice 2 again replaces its record with one that holds seed 4, while slices
             // 1 and 3 keep seed 3.
             ASSERT_EQ(runEnzolt({"--seed", "4", "--slice", "2/3", "b.lst"}, d).status, 0);
         },
         "slice 2 of 3 was run with seed 4, slice 1 with seed 3"},
        {"another N",
         [](const std::string& d) {
             ASSERT_EQ(runEnzolt({"--seed", "3", "--slice", "2/4", "b.lst"}, d).status, 0);
             // The record now sits under the name the merge looks for, so the wrong N can be found
             // from its contents alone.
             std::rename((d + "/b.lst.2-of-4.slice").c_str(), (d + "/b.lst.2-of-3.slice").c_str());
         },
         "b.lst.2-of-3.slice belongs to a run in 4 slices"},
        {"another list",
         [](const std::string& d) {
             // The changed list still has four entries, with "single" in place of "events", so
             // counting the entries would not tell the two lists apart.
             writeFile(d + "/b.lst", "single\ngrid\nrandom\nsingle\n");
             ASSERT_EQ(runEnzolt({"--seed", "3", "--slice", "3/3", "b.lst"}, d).status, 0);
         },
         "slice 3 of 3 was run from another list than slice 1"},
        {"model changed after the slices",
         [](const std::string& d) { writeFile(d + "/grid.sim", readFile(d + "/grid.sim") + "\n"); },
         "grid.sim has changed since the slices were run"},
        {"slice of another model",
         [](const std::string& d) {
             const std::string grid = readFile(d + "/grid.sim");
             writeFile(d + "/grid.sim", grid + "\n");
             ASSERT_EQ(runEnzolt({"--seed", "3", "--slice", "2/3", "b.lst"}, d).status, 0);
             // With the file put back, the model on disk agrees with slices 1 and 3 again and
             // slice 2 is the odd one out. Left changed, it would resemble the case before this
             // one.
             writeFile(d + "/grid.sim", grid);
         },
         "slice 2 of 3 was run with another grid.sim than slice 1"},
        {"missing piece", [](const std::string& d) { std::remove((d + "/grid.dyn.3-of-3").c_str()); },
         "slice 3 of 3: its piece grid.dyn.3-of-3 is missing"},
        {"a piece appended to (a second attempt at the slice)",
         [](const std::string& d) { writeFile(d + "/grid.txt.2-of-3", readFile(d + "/grid.txt.2-of-3") + "x\n"); },
         "slice 2 of 3: its piece grid.txt.2-of-3 holds 4742 bytes, not 4740"},
        {"a byte of a piece changed",
         [](const std::string& d) {
             // Flipping one bit of byte 100 keeps the length at 4740 bytes, so the size check
             // passes and the checksum has to find it. That length follows from the fixture's grid
             // model: a change to the model's output changes the number expected in the case
             // above.
             std::string piece = readFile(d + "/grid.txt.2-of-3");
             piece[100] ^= 1;
             writeFile(d + "/grid.txt.2-of-3", piece);
         },
         "slice 2 of 3: its piece grid.txt.2-of-3 does not match its checksum"},
    };
    // A fresh folder with newly run slices for each case keeps one case's damage out of the next.
    for (const auto& c : cases) {
        TempDir dir;
        writeBatch(dir.path());
        runSlices(dir.path());
        c.change(dir.path());
        const ProcessResult r = runEnzolt({"--merge", "3", "b.lst"}, dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, std::string("enzolt --merge: ") + c.message + "\n") << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // The slices wrote pieces and not these names, so finding one of them here would mean that
        // the merge had begun to write before it had checked everything.
        for (const char* f : {"shared.dat", "grid.txt", "grid.dyn", "random.txt", "single.txt"})
            EXPECT_FALSE(fileExists(dir.file(f))) << c.what << ": " << f;
    }
}

// Lines that no slice writes, put into a slice's record: each is refused
// with its line, and the merge removes or writes nothing (a removal of any
// file but its simulation file's time course is not a slice's).
TEST(Merge, ADamagedRecordIsRefusedWithItsLine) {
    // An "out" line carries a number, an operation letter, a start, a length and a file name. The
    // lines break these in turn: removals of files that are not the slice's to remove, first
    // numbers that do not fit, a negative length and start, an unknown letter, two letters, a
    // missing name, and text where a number belongs.
    const char* lines[] = {
        "out 0 r 0 0 victim.txt",  "out 0 r 0 0 single.txt",
        "out -5 a 0 1 shared.dat", "out 2147483647 a 0 1 shared.dat",
        "out 3 a 0 1 shared.dat",  "out 0 a 0 -1 shared.dat",
        "out 0 a -1 1 shared.dat", "out 0 z 0 1 shared.dat",
        "out 0 ar 0 1 shared.dat", "out 0 a 0 1",
        "out x a 0 1 shared.dat",  "out 0 a 0 1x shared.dat",
    };
    for (const char* bad : lines) {
        TempDir dir;
        writeBatch(dir.path());
        runSlices(dir.path());
        // A bystander for the first line of the table: were that removal carried out, this file
        // would be gone.
        writeFile(dir.file("victim.txt"), "keep\n");
        const std::string record = dir.file("b.lst.1-of-3.slice");
        std::string text = readFile(record);
        // The position just after the line break, where the last "counts" line starts. If there is
        // no such line, rfind gives npos and adding 1 wraps to 0, which the next assertion
        // catches.
        const size_t end = text.rfind("\ncounts ") + 1;
        ASSERT_NE(end, 0u);
        text.insert(end, std::string(bad) + "\n");
        const long line = std::count(text.begin(), text.begin() + static_cast<long>(end), '\n') + 1;
        writeFile(record, text);
        const ProcessResult r = runEnzolt({"--merge", "3", "b.lst"}, dir.path());
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_EQ(r.err, "enzolt --merge: slice 1 of 3 is damaged (b.lst.1-of-3.slice, line " + std::to_string(line) +
                             " is not one a slice writes)\n")
            << bad;
        EXPECT_TRUE(fileExists(dir.file("victim.txt"))) << bad;
        for (const char* f : {"shared.dat", "grid.txt", "grid.dyn", "random.txt", "single.txt"})
            EXPECT_FALSE(fileExists(dir.file(f))) << bad << ": " << f;
    }
}

TEST(Merge, AMissingSliceRerunAloneThenMerges) {
    TempDir whole, parts;
    writeBatch(whole.path());
    writeBatch(parts.path());
    ASSERT_EQ(runEnzolt({"--seed", "3", "b.lst"}, whole.path()).status, 0);
    runSlices(parts.path());
    std::remove(parts.file("b.lst.2-of-3.slice").c_str());
    // The refused merge must leave the records and pieces of slices 1 and 3 usable, since they are
    // not run again.
    EXPECT_EQ(runEnzolt({"--merge", "3", "b.lst"}, parts.path()).status, 1);
    // The old pieces of slice 2 are still in the folder at this point, so the comparison below
    // also fails if the rerun lets their bytes appear twice.
    ASSERT_EQ(runEnzolt({"--seed", "3", "--slice", "2/3", "b.lst"}, parts.path()).status, 0);
    EXPECT_EQ(runEnzolt({"--merge", "3", "b.lst"}, parts.path()).status, 0);
    EXPECT_EQ(outputs(parts.path()), outputs(whole.path()));
}

// Two and four workers take more slices than there are of them in turn (4
// and 8 slices of the grid's 9 points and of the random scan's 12),
// fourteen as many slices as points.
TEST(Workers, AnyWorkerCountWritesTheWholeRunAndItsConsole) {
    TempDir whole;
    writeBatch(whole.path());
    const ProcessResult w = runEnzolt({"--seed", "3", "b.lst"}, whole.path());
    for (const char* n : {"2", "4", "14"}) {
        TempDir jobs;
        writeBatch(jobs.path());
        const ProcessResult j = runEnzolt({"--seed", "3", "-j", n, "b.lst"}, jobs.path());
        ASSERT_EQ(j.status, 0) << n << j.out << j.err;
        EXPECT_EQ(outputs(jobs.path()), outputs(whole.path())) << n;
        EXPECT_EQ(maskSeconds(j.out), maskSeconds(w.out)) << n;  // the points in order, each trap with its point
        // Standard error is compared as it stands, so the workers may add no messages of their
        // own.
        EXPECT_EQ(j.err, w.err) << n;
    }
}

// Every point traps, so no point leaves a fresh working state and every
// slice replays from the file's first point (the plan's long replays keep
// the later slices even): the files and console are still the whole run's.
TEST(Workers, AScanThatNeverLeavesAFreshStateIsTheWholeRun) {
    // Km and the starting A each take two values, both 0, so V * A / (Km + A) is 0/0 at the start
    // of all 2 x 2 x 8 = 32 points.
    auto write = [](const std::string& dir) {
        writeFile(dir + "/trap.sim",
                  simText("every point traps", "1", "1 0 0 3 0\n0 0.0 0.0 1 0\n3 0.0 0.0 1 0\n2 0.5 2.0 7 0\n"));
        writeFile(dir + "/b.lst", "trap\n");
    };
    TempDir whole;
    write(whole.path());
    const ProcessResult w = runEnzolt({"b.lst"}, whole.path());
    ASSERT_EQ(w.status, 0);
    // Confirms that the model does trap; without traps the comparisons below would pass and say
    // nothing about replay.
    ASSERT_NE(w.out.find("Invalid number"), std::string::npos);
    for (const char* n : {"3", "7"}) {
        TempDir jobs;
        write(jobs.path());
        const ProcessResult j = runEnzolt({"-j", n, "b.lst"}, jobs.path());
        ASSERT_EQ(j.status, 0) << n << j.out << j.err;
        EXPECT_EQ(outputs(jobs.path()), outputs(whole.path())) << n;
        EXPECT_EQ(maskSeconds(j.out), maskSeconds(w.out)) << n;
    }
}

// The report opened afresh at every point: each slice empties it again, so
// its merge waits for the copies into it that are still being made.
TEST(Workers, AReportOpenedAfreshAtEveryPointIsTheWholeRuns) {
    auto write = [](const std::string& dir) {
        // The third argument "0" turns appending off, and 199 intervals make 200 points. Each
        // point's report replaces the one before, so a copy made out of turn would leave an
        // earlier point's text in the file.
        writeFile(dir + "/fresh.sim", simText("fresh reports", "0", "1 0 0 1 0\n2 0.5 2.0 199 0\n", "50"));
        writeFile(dir + "/b.lst", "fresh\n");
    };
    TempDir whole;
    write(whole.path());
    ASSERT_EQ(runEnzolt({"b.lst"}, whole.path()).status, 0);
    for (const char* n : {"3", "8"}) {
        TempDir jobs;
        write(jobs.path());
        const ProcessResult j = runEnzolt({"-j", n, "b.lst"}, jobs.path());
        ASSERT_EQ(j.status, 0) << n << j.out << j.err;
        EXPECT_EQ(outputs(jobs.path()), outputs(whole.path())) << n;
    }
}

TEST(Workers, WithoutSeedTheClockSeedIsShownAndRepeatsTheRun) {
    TempDir jobs, again;
    writeBatch(jobs.path());
    writeBatch(again.path());
    const ProcessResult j = runEnzolt({"-j", "3", "b.lst"}, jobs.path());
    ASSERT_EQ(j.status, 0);
    const std::string said = "\n  - random seed ";
    const size_t at = j.out.find(said);
    ASSERT_NE(at, std::string::npos) << j.out;
    // Collects the digits that follow the announcement: "random seed 417" gives "417". If none
    // follow, the string is empty and the assertion below stops the test.
    size_t end = at + said.size();
    while (end < j.out.size() && std::isdigit(static_cast<unsigned char>(j.out[end]))) ++end;
    const std::string seed = j.out.substr(at + said.size(), end - at - said.size());
    ASSERT_FALSE(seed.empty());
    // The search goes on from behind the first seed, so a worker repeating the announcement would
    // be found.
    EXPECT_EQ(j.out.find(said, end), std::string::npos);  // once
    // The repeat runs without -j, so the seed shown must reproduce the files in a single process
    // too.
    ASSERT_EQ(runEnzolt({"--seed", seed, "b.lst"}, again.path()).status, 0);
    EXPECT_EQ(outputs(jobs.path()), outputs(again.path()));
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> v;
    // Linux lists here, separated by blanks, the children started by the process's main thread. If
    // the file cannot be opened, the first read fails and the result is empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t c; in >> c;) v.push_back(c);
    return v;
}

// Waits (bounded) until pid has n children.
bool waitForChildren(pid_t pid, size_t n) {
    // 500 tries of 10 ms give up after about five seconds, so a batch that starts no workers fails
    // the test instead of hanging it.
    for (int t = 0; t < 500; ++t) {
        if (childrenOf(pid).size() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Workers, ADyingWorkerFailsTheBatchAndAStopLeavesNoHalfMergedFile) {
    for (const int how : {0, 1}) {  // 0: a worker is killed; 1: the batch gets SIGTERM
        TempDir dir;
        writeSlowScan(dir.path());
        writeFile(dir.file("slow.dat"), "kept\n");
        // Started in the background, since the test needs the process id to find the workers and
        // send signals while the batch runs.
        const pid_t pid = startEnzolt({"-j", "2", "b.lst"}, dir.path(), "console");
        // Both workers must exist before the signal is sent: at(0) below throws on an empty list.
        ASSERT_TRUE(waitForChildren(pid, 2));
        // Gives the workers time to get into the scan, which runs for seconds and so is still far
        // from its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (how == 0)
            kill(childrenOf(pid).at(0), SIGKILL);
        else
            kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A SIGTERM left to its default action would end the process by signal and fail here, so
        // the batch has to catch it, clean up and exit with 1.
        ASSERT_TRUE(WIFEXITED(status)) << how;
        EXPECT_EQ(WEXITSTATUS(status), 1) << how;
        EXPECT_EQ(readFile(dir.file("slow.dat")), "kept\n") << how;  // untouched: appended only by a whole merge
        EXPECT_FALSE(fileExists(dir.file("slow.dyn"))) << how;
        std::vector<std::string> left;
        if (DIR* d = opendir(dir.path().c_str())) {
            while (const dirent* e = readdir(d)) left.push_back(e->d_name);
            closedir(d);
        }
        // Merged files are built under temporary names containing "enzolt-merge"; none may stay
        // behind after a failure or a stop.
        for (const auto& f : left) EXPECT_EQ(f.find("enzolt-merge"), std::string::npos) << f;
        EXPECT_NE(readFile(dir.file("console.err")).find("ENZOLT aborted."), std::string::npos) << how;
        // Two workers share four slices, so the 400 points fall into hundreds and slice 1 holds
        // points 1 to 100. The first child listed is expected to be the one working on it.
        const std::string said =
            how == 0 ? "  * the worker of slice 1 (points 1 to 100 of 400) was killed by signal 9 (slow.sim)\n"
                     : "  * stopped by signal 15 (slow.sim)\n";
        EXPECT_NE(readFile(dir.file("console.out")).find(said), std::string::npos) << readFile(dir.file("console.out"));
    }
}

}  // namespace
