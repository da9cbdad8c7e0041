// The engine's interface: quiet loading with the loader's diagnostic, a run's
// files through a sink, and the code of a trap from one point.
#include "engine/core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/console.h"
#include "columns/columns.h"
#include "simfixture.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// Keeps every file in memory, by name, and counts the time-course points.
class MemorySink : public enzolt::RunSink {
  public:
    // Finished contents only: text reaches this map when its stream is closed, not while it is
    // being written.
    std::map<std::string, std::string> files;
    int points = 0;

    // Each name has its own slot in streams. Mode "w" empties the kept text, while another mode
    // leaves it, so that close() appends to what was there. open_memstream keeps the addresses of
    // buf and size and writes to them later.
    std::FILE* open(enzolt::OutputFile, const char* name, const char* mode) override {
        Stream& s = streams[name];
        if (mode[0] == 'w') files[name].clear();
        s.f = open_memstream(&s.buf, &s.size);
        s.name = name;
        return s.f;
    }
    // The interface hands back only the handle, so the slot is found by comparing it. fclose has
    // to come first: it brings buf and size up to date, and the buffer then belongs to the caller,
    // who must free it.
    void close(enzolt::OutputFile, std::FILE* f) override {
        for (auto& [name, s] : streams) {
            if (s.f != f) continue;
            std::fclose(f);
            files[name].append(s.buf, s.size);
            std::free(s.buf);
            // Clearing the slot drops the freed buffer and the old handle, which a later stream
            // could get again as its address.
            s = Stream{};
        }
    }
    void discard(enzolt::OutputFile, const char* name) override { files.erase(name); }
    void timePoint(double, const double*, int) override { ++points; }

  private:
    struct Stream {
        std::FILE* f = nullptr;
        char* buf = nullptr;
        std::size_t size = 0;
        std::string name;
    };
    // A std::map does not move its elements when others are added, which the addresses held by
    // open_memstream depend on while several files are open.
    std::map<std::string, Stream> streams;
};

// A time course of 10 intervals with its report sections and data lines.
SimFixture timeCourse(const std::string& datfile) {
    SimFixture f;
    f.optionsB = "1 0 0 0 0 0 0";
    f.datfile = datfile;
    return f;
}

class Core : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(enzolt::startEngine(testEngine()), 0); }
    TempDir dir;
};

TEST_F(Core, TextLoadsLikeItsFileWithTheSameDiagnostic) {
    const std::string bad = "version 2.05\ntitle\n0 2\n";
    writeFile(dir.file("bad.sim"), bad);
    LoadDiagnostic fromFile, fromText;
    const int code = enzolt::loadModelFile(testEngine(), dir.file("bad.sim"), fromFile);
    EXPECT_NE(code, 0);
    EXPECT_EQ(enzolt::loadModelText(testEngine(), bad, fromText), code);
    EXPECT_EQ(fromText.code, code);
    EXPECT_EQ(fromText.line, 3);
    EXPECT_EQ(fromText.line, fromFile.line);
    EXPECT_EQ(fromText.column, fromFile.column);
    LoadDiagnostic good;
    EXPECT_EQ(enzolt::loadModelText(testEngine(), timeCourse("out.dat").text(), good), 0);
    EXPECT_EQ(good.code, 0);
}

// The default sink writes the files; a sink of its own gets the same bytes
// (time stamps aside) and every output time, and nothing reaches the disk.
TEST_F(Core, SinkGetsTheFilesTheDefaultWrites) {
    LoadDiagnostic diag;
    ASSERT_EQ(enzolt::loadModelText(testEngine(), timeCourse(dir.file("disk.dat")).text(), diag), 0);
    enzolt::runTask(testEngine(), dir.file("disk.sim"));
    ASSERT_EQ(enzolt::loadModelText(testEngine(), timeCourse(dir.file("memory.dat")).text(), diag), 0);
    MemorySink sink;
    enzolt::setRunSink(testEngine(), &sink);
    enzolt::runTask(testEngine(), dir.file("memory.sim"));
    enzolt::setRunSink(testEngine(), nullptr);

    EXPECT_EQ(sink.points, 12);  // t = 0, 1, ..., 10 and one interval past the end
    EXPECT_EQ(sink.files[dir.file("memory.dyn")], readFile(dir.file("disk.dyn")));
    EXPECT_EQ(sink.files[dir.file("memory.dat")], readFile(dir.file("disk.dat")));
    const std::string report = sink.files[dir.file("memory.txt")];
    const std::string onDisk = readFile(dir.file("disk.txt"));
    EXPECT_EQ(report.substr(report.find("batch fixture")), onDisk.substr(onDisk.find("batch fixture")));
    for (const char* name : {"memory.dyn", "memory.dat", "memory.txt"})
        EXPECT_NE(access(dir.file(name).c_str(), F_OK), 0) << name;
}

TEST_F(Core, RunPointGivesTheTrapsCodeAndTheNextPointRuns) {
    SimFixture f = timeCourse(dir.file("trap.dat"));
    f.removalType = 22;  // Kms = 0 with A = 1: division by zero
    f.removalConstants = "0.0 1.0 1.0 0.0";
    f.a0 = "1.0";
    LoadDiagnostic diag;
    ASSERT_EQ(enzolt::loadModelText(testEngine(), f.text(), diag), 0);
    enzolt::startFileOutputs(testEngine(), dir.file("trap.sim"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(enzolt::runPoint(testEngine(), dir.file("trap.sim"), 0), 131);
    EXPECT_EQ(enzolt::runPoint(testEngine(), dir.file("trap.sim"), 0), 131);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(enzolt::loadModelText(testEngine(), timeCourse(dir.file("fine.dat")).text(), diag), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(enzolt::runPoint(testEngine(), dir.file("fine.sim"), 0), 0);
    testing::internal::GetCapturedStdout();
}

// Writes the files themselves and, when a trap abandons the run, closes what
// is open as it stands: the unfinished line stays.
class KeepingSink : public enzolt::RunSink {
  public:
    std::FILE* open(enzolt::OutputFile, const char* name, const char* mode) override {
        std::FILE* f = std::fopen(name, mode);
        if (f) open_.push_back(f);
        return f;
    }
    void close(enzolt::OutputFile, std::FILE* f) override {
        open_.erase(std::find(open_.begin(), open_.end(), f));
        std::fclose(f);
    }
    void abandon() override {
        for (std::FILE* f : open_) std::fclose(f);
        open_.clear();
    }

  private:
    std::vector<std::FILE*> open_;
};

// A trap while a time-course line's rate is evaluated: the line's cells
// before that rate reach the stream, as when every cell went out by itself.
TEST_F(Core, ATrapInATimeCourseLineLeavesTheCellsBeforeIt) {
    SimFixture f = timeCourse(dir.file("trap.dat"));
    f.removalType = 22;  // Kms = 0 with A = 1: the removal's rate divides by zero
    f.removalConstants = "0.0 1.0 1.0 0.0";
    f.a0 = "1.0";
    LoadDiagnostic diag;
    ASSERT_EQ(enzolt::loadModelText(testEngine(), f.text(), diag), 0);
    enzolt::startFileOutputs(testEngine(), dir.file("trap.sim"));
    KeepingSink sink;
    enzolt::setRunSink(testEngine(), &sink);
    testing::internal::CaptureStdout();
    EXPECT_EQ(enzolt::runPoint(testEngine(), dir.file("trap.sim"), 0), 131);
    testing::internal::GetCapturedStdout();
    enzolt::setRunSink(testEngine(), nullptr);
    // time 0, A = 1 and the supply's rate 1, each cell written alone
    std::string cells;
    {
        char* buf = nullptr;
        std::size_t size = 0;
        std::FILE* m = open_memstream(&buf, &size);
        writeNumberCell(model, m, ' ', true, 0.0);
        writeNumberCell(model, m, ' ', false, 1.0);
        writeNumberCell(model, m, ' ', false, 1.0);
        std::fclose(m);
        cells.assign(buf, size);
        std::free(buf);
    }
    const std::string dyn = readFile(testEngine().run.dynfile);
    ASSERT_GE(dyn.size(), cells.size());
    EXPECT_EQ(dyn.substr(dyn.size() - cells.size()), cells);
    EXPECT_NE(dyn.substr(0, dyn.size() - cells.size()).find("J(removal)"), std::string::npos);
    EXPECT_EQ(dyn.back(), ' ');  // no line end
}

// Every run tells the sink where it starts and what it found as it ends,
// after a trap too.
class OutcomeSink : public enzolt::RunSink {
  public:
    // A list rather than the last outcome, so that a run reporting its end twice is noticed.
    std::vector<enzolt::RunOutcome> ends;
    int starts = 0;
    void runStart() override { ++starts; }
    void runEnd(const enzolt::RunOutcome& o) override { ends.push_back(o); }
};

TEST_F(Core, SinkHearsEveryRunStartAndItsOutcome) {
    SimFixture withSs = timeCourse(dir.file("ss.dat"));
    withSs.optionsA = "0 1 10 10.0 1e-6 1e-12 1e-9 12 5 1";
    SimFixture trap = timeCourse(dir.file("trap.dat"));
    trap.removalType = 22;
    trap.removalConstants = "0.0 1.0 1.0 0.0";
    trap.a0 = "1.0";
    struct Case {
        SimFixture file;
        enzolt::RunOutcome expected;
    };
    const Case cases[] = {
        {timeCourse(dir.file("tc.dat")), {0, -1, -1}},
        {withSs, {0, 0, 0}},
        {trap, {131, -1, -1}},
    };
    for (const Case& c : cases) {
        LoadDiagnostic diag;
        ASSERT_EQ(enzolt::loadModelText(testEngine(), c.file.text(), diag), 0);
        OutcomeSink sink;
        enzolt::setRunSink(testEngine(), &sink);
        testing::internal::CaptureStdout();
        enzolt::runTask(testEngine(), dir.file("outcome.sim"));
        testing::internal::GetCapturedStdout();
        enzolt::setRunSink(testEngine(), nullptr);
        EXPECT_EQ(sink.starts, 1);
        ASSERT_EQ(sink.ends.size(), 1u);
        EXPECT_EQ(sink.ends[0].fpError, c.expected.fpError);
        EXPECT_EQ(sink.ends[0].steadyState, c.expected.steadyState);
        EXPECT_EQ(sink.ends[0].control, c.expected.control);
    }
}

// A quiet console neither beeps nor asks the terminal, also after a trap.
TEST_F(Core, QuietConsoleWritesNoBeep) {
    SimFixture trap = timeCourse(dir.file("trap.dat"));
    trap.removalType = 22;
    trap.removalConstants = "0.0 1.0 1.0 0.0";
    trap.a0 = "1.0";
    LoadDiagnostic diag;
    ASSERT_EQ(enzolt::loadModelText(testEngine(), trap.text(), diag), 0);
    testEngine().console.quiet = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    beep(testEngine().console);
    EXPECT_EQ(enzolt::runPoint(testEngine(), dir.file("trap.sim"), 0), 131);
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    testEngine().console.quiet = false;
    EXPECT_EQ(err.find('\a'), std::string::npos);
    int column = -1, row = -1;
    testEngine().console.quiet = true;
    getCursor(testEngine().console, column, row);
    testEngine().console.quiet = false;
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
}

}  // namespace
