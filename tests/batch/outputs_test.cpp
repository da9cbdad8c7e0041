// Output files that cannot be written: every failure is seen and named, and no
// output goes to another file's report.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "batchrun.h"
#include "partsfixture.h"
#include "simfixture.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace batchrun;

namespace {

const std::string aborted = "\nENZOLT aborted.\n";
const std::string fpSection = "\n\nFLOATING-POINT ERROR\nFloating point overflow: (132)\n";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A model with its report on and a time course of npoints intervals.
SimFixture reported(const std::string& title, int npoints = 10) {
    SimFixture f;
    f.title = title;
    f.optionsA = "0 1 " + std::to_string(npoints) + " 10.0 1e-6 1e-12 1e-9 12 5 0";
    f.optionsB = "1 0 0 0 0 0 0";
    return f;
}

// removal k := 1e308 x supply k overflows while the links are applied,
// before the run has started its report.
SimFixture overflowingLink(const std::string& title) {
    SimFixture f = reported(title);
    f.supply = "10.0";
    f.links = {"3 2 1 1e308"};
    return f;
}

TEST(Outputs, TrapBeforeTheReportGoesToTheFailingFilesOwnReport) {
    TempDir dir;
    writeFile(dir.file("good.sim"), reported("good").text());
    writeFile(dir.file("linked.sim"), overflowingLink("linked").text());
    writeFile(dir.file("batch.lst"), "good\nlinked\n");
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(processing("linked.sim") + "\n  * Floating point overflow: (132)\n"), std::string::npos)
        << r.out;
    const std::string good = readFile(dir.file("good.txt"));
    EXPECT_EQ(good.find("FLOATING-POINT ERROR"), std::string::npos) << good;
    ASSERT_TRUE(fileExists(dir.file("linked.txt")));
    const std::string linked = readFile(dir.file("linked.txt"));
    EXPECT_EQ(linked.find("*****"), 0u) << linked;  // the header as the run writes it
    EXPECT_NE(linked.find("\nlinked\n"), std::string::npos);
    EXPECT_NE(linked.find("\nKINETIC PARAMETERS\n"), std::string::npos);
    EXPECT_TRUE(endsWith(linked, fpSection)) << linked;
}

TEST(Outputs, TrapBeforeTheReportAppendsWhenTheFileAppends) {
    TempDir dir;
    SimFixture f = overflowingLink("linked");
    f.optionsC = "1 0 12 0 0 0 %n 1 0";  // opt_append on
    writeFile(dir.file("linked.sim"), f.text());
    writeFile(dir.file("linked.txt"), "earlier report\n");
    writeFile(dir.file("batch.lst"), "linked\n");
    EXPECT_EQ(runEnzolt({"batch.lst"}, dir.path()).status, 0);
    const std::string linked = readFile(dir.file("linked.txt"));
    EXPECT_EQ(linked.find("earlier report\n\n*****"), 0u) << linked;
    EXPECT_TRUE(endsWith(linked, fpSection)) << linked;
}

// A write that fails after its file was opened ends the batch: the message
// with the file's name and the system's reason, then the abort sequence.
// /dev/full takes every open and refuses every write with "no space".
TEST(Outputs, FailedWriteOfReportOrDataFileEndsTheBatch) {
    for (const std::string name : {"model.txt", "out.dat"}) {
        TempDir dir;
        writeFile(dir.file("model.sim"), reported("model").text());
        writeFile(dir.file("batch.lst"), "model\nlater\n");
        ASSERT_EQ(symlink("/dev/full", dir.file(name).c_str()), 0);
        const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.out.find("\n  * Error writing file " + name + ": No space left on device\n"), std::string::npos)
            << name << ": " << r.out;
        EXPECT_EQ(r.out.find("later"), std::string::npos) << name << ": " << r.out;  // the batch ended there
        EXPECT_TRUE(endsWith(r.err, aborted)) << name << ": " << r.err;
        EXPECT_EQ(r.err.find("All done"), std::string::npos) << name;
    }
}

// A small file system of its own, where the test may mount one.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        mkdir(path.c_str(), 0755);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount(path_.c_str());
    }
    bool mounted() const { return mounted_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

TEST(Outputs, FullDiskEndsTheBatch) {
    TempDir dir;
    const SmallDisk disk(dir.file("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (needs privileges)";
    const std::string at = dir.file("disk");
    // 20,000 output intervals of about 55 characters each: far more than 64 KiB.
    writeFile(at + "/model.sim", reported("model", 20000).text());
    writeFile(at + "/batch.lst", "model\nlater\n");
    const ProcessResult r = runEnzolt({"batch.lst"}, at);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, header + count(2) + processing("model.sim") +
                         "\n  * Error writing file model.dyn: No space left on device\n");
    EXPECT_EQ(r.err, aborted);
}

// A scan whose files outgrow the file-size limit: the write that passes it
// ends the batch at once, within the point that made it (the data line after
// the time course, before the steady state's dot; the time course before
// its dot), and what the points before wrote is in the other file.
TEST(Outputs, AFileThatPassesTheSizeLimitInAScanEndsTheBatchWithinThatPoint) {
    struct Case {
        int columns;         // of the data file, 41 characters each
        std::string points;  // the console from the first point on
        std::string other;   // the file that keeps the earlier points
        long lines;          // its lines: whole ones only
    };
    const std::vector<Case> cases = {
        {20, "\n 1 ..\n 2 ..\n 3 ..\n 4 .\n  * Error writing file out.dat: File too large\n", "model.dyn",
         4 * 5},  // per point: titles, 3 lines, the empty line
        {1, "\n 1 ..\n 2 ..\n 3 ..\n 4 ..\n 5 ..\n 6 ..\n 7 \n  * Error writing file model.dyn: File too large\n",
         "out.dat", 1 + 6},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SimFixture f;
        f.optionsA = "0 1 1 10.0 1e-6 1e-12 1e-9 12 5 1";  // 1 interval, the steady state
        f.optionsC = "1 0 40 0 0 0 %n 0 0";                // 40 wide, data line after the time course
        f.columns.assign(static_cast<size_t>(c.columns), "2 A");
        f.scanMode = "1 0";
        f.scans = {"2 0.5 2.0 9 0"};
        writeFile(dir.file("model.sim"), f.text());
        writeFile(dir.file("batch.lst"), "model\nlater\n");
        // 8 blocks of 512 bytes
        const ProcessResult r =
            runProcess("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" batch.lst", ENZOLT_EXE}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, header + count(2) + processing("model.sim") + c.points) << c.columns;
        EXPECT_EQ(r.err, aborted);
        const std::string other = readFile(dir.file(c.other));
        EXPECT_EQ(std::count(other.begin(), other.end(), '\n'), c.lines) << c.other;
        EXPECT_EQ(other.back(), '\n') << c.other;
    }
}

// A stop signal in the middle of a long scan: the files hold every point's
// lines up to the one stopped, a time-course block per point that wrote its
// data line (and perhaps the block of the point stopped before its line).
TEST(Outputs, AStopSignalLeavesEveryPointsLinesWhole) {
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        SimFixture f;
        f.scanMode = "2 200000";  // far more samples than the test waits for
        f.scans = {"2 0.5 2.0 0 0"};
        writeFile(dir.file("model.sim"), f.text());
        // The program gets the signals' default actions even where this test
        // runs with SIGINT ignored (a background job of a shell).
        struct sigaction byDefault {
        }, before{};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGINT, &byDefault, &before);
        const pid_t pid = partsfixture::startEnzolt({"--seed", "1", "model.sim"}, dir.path(), dir.file("console"));
        sigaction(SIGINT, &before, nullptr);
        ASSERT_GT(pid, 0);
        const std::string dat = dir.file("out.dat");
        for (int wait = 0; wait < 30000; ++wait) {
            const std::string text = fileExists(dat) ? readFile(dat) : "";
            if (std::count(text.begin(), text.end(), '\n') >= 50) break;
            usleep(1000);
        }
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        const std::string data = readFile(dat), course = readFile(dir.file("model.dyn"));
        ASSERT_FALSE(data.empty());
        ASSERT_GE(course.size(), 2u);
        // The signal can cut the write it arrives in only where a page of
        // the file ends (the kernel copies page by page and stops there), and
        // only one of the two files is being written then.
        const bool dataWhole = data.back() == '\n', courseWhole = course.substr(course.size() - 2) == "\n\n";
        EXPECT_TRUE(dataWhole || data.size() % 4096 == 0) << data.size();
        EXPECT_TRUE(courseWhole || course.size() % 4096 == 0) << course.size();
        EXPECT_TRUE(dataWhole || courseWhole);
        const long lines = std::count(data.begin(), data.end(), '\n') - 1;  // whole lines after the titles
        EXPECT_GE(lines, 50 - 1);
        long blocks = 0;  // whole ones
        for (size_t at = 0; (at = course.find("\n\n", at)) != std::string::npos; at += 2) ++blocks;
        EXPECT_TRUE(blocks == lines || blocks == lines + 1) << blocks << " blocks, " << lines << " lines";
    }
}

TEST(Outputs, FilesThatCannotBeOpenedAreNamedAndTheStatusIsOne) {
    // A folder where the report should be, and a data file in a folder that
    // does not exist: the batch goes on as before, and says so at its end.
    TempDir dir;
    SimFixture f = reported("model");
    f.datfile = "nowhere/out.dat";
    writeFile(dir.file("model.sim"), f.text());
    writeFile(dir.file("batch.lst"), "model\n");
    ASSERT_EQ(mkdir(dir.file("model.txt").c_str(), 0755), 0);
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(maskSeconds(r.out),
              header + count(1) + processing("model.sim") + "\n  - integration completed in # s, \n");
    EXPECT_EQ(r.err, "\acould not write nowhere/out.dat\ncould not write model.txt\n\nAll done.\n\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Outputs, FolderNamedAsTheTimeCourseFileIsKept) {
    TempDir dir;
    writeFile(dir.file("model.sim"), reported("model").text());
    writeFile(dir.file("batch.lst"), "model\n");
    ASSERT_EQ(mkdir(dir.file("model.dyn").c_str(), 0755), 0);
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    struct stat st;
    ASSERT_EQ(stat(dir.file("model.dyn").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(r.out.find("\n  * dynamic() - fatal error: couldn't open file model.dyn\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "\acould not write model.dyn\n\nAll done.\n\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Outputs, FolderNamedAsTheListFile) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("batch.lst").c_str(), 0755), 0);
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(r.out, "  * Undefined error. Please report to developer!");
    EXPECT_EQ(r.err, "enzolt: cannot open the file of filenames 'batch.lst' (Is a directory)\n" + aborted);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
