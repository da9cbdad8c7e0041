// The time-course and data files stay open across a task's points: the files
// are byte for byte those of streams opened and closed at every point, with
// traps in the middle of a line, a data file that several files append to,
// files that share or replace another's output and an old time course.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/runstate.h"
#include "base/sink.h"
#include "engine/core.h"
#include "engine/random.h"
#include "partsfixture.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

// Every stream opened and closed again by each writer, as for the report.
class ClosingSink : public RunSink {
  public:
    std::FILE* open(OutputFile, const char* name, const char* mode) override { return openRunFile(*files, name, mode); }
};

// The batch of the parts tests (a single run, a grid with traps at three
// points, a random scan and a grid with events, all appending to one data
// file), then the grid once more (its outputs replaced), a grid whose data
// file is its own time-course file and a single run whose data file empties
// the grid's time course, and a grid whose data lines go into its report
// (both appended). The data files are named in dir.
std::vector<std::string> writeFiles(const std::string& dir) {
    partsfixture::writeBatch(dir);
    std::map<std::string, std::string> batch;
    for (const char* sim : {"single", "grid", "random", "events"}) batch[sim] = readFile(dir + "/" + sim + ".sim");
    const auto write = [&](const std::string& sim, const std::string& from, const std::string& datfile,
                           const std::string& append) {
        std::string text = batch[from];
        text.replace(text.find("shared.dat"), 10, dir + "/" + datfile);
        const size_t appends = text.find(" 5 1 0\n");
        if (!append.empty() && appends != std::string::npos) text.replace(appends, 7, " 5 " + append + " 0\n");
        writeFile(dir + "/" + sim + ".sim", text);
    };
    for (const char* sim : {"single", "grid", "random", "events"}) write(sim, sim, "shared.dat", "");
    write("own", "grid", "own.dyn", "0");
    write("replacer", "single", "grid.dyn", "0");
    write("mixed", "grid", "mixed.txt", "");
    writeFile(dir + "/single.dyn", "an old time course\n");
    return {"single", "grid", "random", "events", "grid", "own", "replacer", "mixed"};
}

// Runs the batch of dir through sink (null: the default) in an engine of its
// own, seeded as the parts tests seed it, its console captured; true when
// the engine holds no stream afterwards.
bool runBatch(const std::string& dir, const std::vector<std::string>& names, RunSink* sink) {
    const std::unique_ptr<Engine> engine = newEngine();
    Engine& e = *engine;
    if (startEngine(e) != 0) return false;
    randomSeed(e.random, 3);
    setRunSink(e, sink);
    testing::internal::CaptureStdout();
    for (const auto& name : names) {
        LoadDiagnostic diag;
        const std::string sim = dir + "/" + name + ".sim";
        EXPECT_EQ(loadModelFile(e, sim, diag), 0) << name;
        runTask(e, sim);
    }
    testing::internal::GetCapturedStdout();
    setRunSink(e, nullptr);
    for (const auto& r : e.files.open)
        if (r.f) return false;
    return true;
}

// The outputs of dir, the folder's name in the reports read "DIR".
std::map<std::string, std::string> outputs(const std::string& dir) {
    std::map<std::string, std::string> files = partsfixture::outputs(dir);
    for (auto& [name, text] : files)
        for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
    return files;
}

TEST(KeptFiles, GiveTheBytesOfFilesOpenedAndClosedAtEveryPoint) {
    TempDir kept, closed;
    const std::vector<std::string> names = writeFiles(kept.path());
    writeFiles(closed.path());
    EXPECT_TRUE(runBatch(kept.path(), names, nullptr));  // nothing left open after the tasks
    ClosingSink closing;
    EXPECT_TRUE(runBatch(closed.path(), names, &closing));

    const auto a = outputs(kept.path()), b = outputs(closed.path());
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, text] : b) {
        ASSERT_EQ(a.count(name), 1u) << name;
        EXPECT_EQ(a.at(name), text) << name;
    }
    for (const char* name : {"shared.dat", "own.dyn", "random.dyn", "events.dyn", "single.dyn", "mixed.txt"})
        EXPECT_EQ(a.count(name), 1u) << name;
    EXPECT_EQ(a.at("single.dyn").find("an old time course"), std::string::npos);
    // The grid's traps leave no part of a line: every line is empty, a line
    // of the time course (the time, A, the two rates) or of the data file
    // (five columns).
    const std::string own = a.at("own.dyn");
    for (size_t at = 0, lf; (lf = own.find('\n', at)) != std::string::npos; at = lf + 1) {
        const size_t length = lf - at;
        EXPECT_TRUE(length == 0 || length == 4 * 12 + 3 || length == 5 * 12 + 4) << own.substr(at, length);
    }
    EXPECT_EQ(own.back(), '\n');
}

}  // namespace
