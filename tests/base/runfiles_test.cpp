// Streams of the run-file registry that stay open across a task's points: they
// are flushed and checked where they are given back, taken again instead of
// reopened, and a trap's cut-back takes only what the stream wrote since it was
// last handed out.
#include "base/runstate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/sink.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

struct Failure {
    std::string name;
    int error = 0;
    int calls = 0;
};

void noteFailure(const char* name, int error, void* user) {
    Failure& f = *static_cast<Failure*>(user);
    f.name = name;
    f.error = error;
    ++f.calls;
}

// Opens name for appending, kept, writes text and gives the stream back.
std::FILE* appendKept(RunFiles& files, const std::string& name, const std::string& text) {
    std::FILE* f = openRunFile(files, name.c_str(), "a", nullptr, true);
    if (f) {
        std::fputs(text.c_str(), f);
        closeRunFile(files, f);
    }
    return f;
}

int descriptorOf(const RunFiles& files, std::FILE* f) {
    for (const auto& r : files.open)
        if (r.f == f) return r.fd;
    return -1;
}

TEST(KeptRunFiles, AreInTheFileWhenGivenBackAndAreTakenAgainAmongOtherWriters) {
    TempDir dir;
    const std::string name = dir.file("kept.dat");
    RunFiles files;
    std::FILE* first = appendKept(files, name, "one\n");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(readFile(name), "one\n");  // flushed, though still open
    const int fd = descriptorOf(files, first);
    EXPECT_GE(fd, 0);

    // Another stream appends, then one empties the file and writes: the kept
    // descriptor appends after whatever they left.
    std::FILE* other = openRunFile(files, name.c_str(), "a");
    std::fputs("other\n", other);
    closeRunFile(files, other);
    EXPECT_EQ(appendKept(files, name, "two\n"), first);
    EXPECT_EQ(descriptorOf(files, first), fd);  // taken again, not reopened
    EXPECT_EQ(readFile(name), "one\nother\ntwo\n");
    std::FILE* emptying = openRunFile(files, name.c_str(), "w");
    std::fputs("fresh\n", emptying);
    closeRunFile(files, emptying);
    EXPECT_EQ(appendKept(files, name, "three\n"), first);
    EXPECT_EQ(readFile(name), "fresh\nthree\n");

    // A stream opened without keep, or shown under another name, is its own.
    std::FILE* plain = openRunFile(files, name.c_str(), "a");
    EXPECT_NE(plain, first);
    closeRunFile(files, plain);
    std::FILE* shown = openRunFile(files, name.c_str(), "a", "piece.of", true);
    EXPECT_NE(shown, first);
    closeRunFile(files, shown);

    closeKeptRunFiles(files);
    for (const auto& r : files.open) EXPECT_EQ(r.f, nullptr);
    EXPECT_FALSE(runFileWriteFailed(files));
}

// A trap while a kept stream is handed out again: the unfinished line goes,
// but nothing the file held when the stream was taken, even what another
// writer left there without a line end.
TEST(KeptRunFiles, ATrapCutsBackOnlyWhatTheStreamWroteSinceItWasTaken) {
    TempDir dir;
    const std::string name = dir.file("course.dyn");
    RunFiles files;
    std::FILE* kept = appendKept(files, name, "line 1\n");
    std::FILE* other = openRunFile(files, name.c_str(), "a");
    std::fputs("no end", other);
    closeRunFile(files, other);
    ASSERT_EQ(openRunFile(files, name.c_str(), "a", nullptr, true), kept);
    std::fputs("\nline 2\npart", kept);
    closeRunFiles(files);
    EXPECT_EQ(readFile(name), "line 1\nno end\nline 2\n");

    // Reopened after the trap; a cut back to the floor when no line ended.
    std::FILE* again = appendKept(files, name, "line 3 ");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(openRunFile(files, name.c_str(), "a", nullptr, true), again);
    std::fputs("cells", again);
    closeRunFiles(files);
    EXPECT_EQ(readFile(name), "line 1\nno end\nline 2\nline 3 ");
}

// A write that fails is reported where the stream is given back, with the
// system's reason, and the stream is closed: the next opening opens afresh.
TEST(KeptRunFiles, AFailedWriteIsReportedWhenTheStreamIsGivenBack) {
    TempDir dir;
    const std::string name = dir.file("full.dat");
    ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
    RunFiles files;
    Failure failure;
    setWriteFailureHandler(files, noteFailure, &failure);
    std::FILE* f = openRunFile(files, name.c_str(), "a", "shown.dat", true);
    ASSERT_NE(f, nullptr);
    std::fputs("a line\n", f);
    EXPECT_EQ(failure.calls, 0);
    closeRunFile(files, f);
    EXPECT_EQ(failure.calls, 1);
    EXPECT_EQ(failure.name, "shown.dat");
    EXPECT_EQ(failure.error, ENOSPC);
    for (const auto& r : files.open) EXPECT_EQ(r.f, nullptr);
}

// Removal through the sink closes the kept streams first, so that the next
// writes reach the new file and not the removed one.
TEST(KeptRunFiles, AreClosedBeforeTheSinkRemovesAFile) {
    TempDir dir;
    const std::string name = dir.file("model.dyn");
    RunFiles files;
    RunSink sink;
    sink.files = &files;
    std::FILE* f = sink.open(OutputFile::timeCourse, name.c_str(), "a");
    std::fputs("old\n", f);
    sink.close(OutputFile::timeCourse, f);
    sink.discard(OutputFile::timeCourse, name.c_str());
    EXPECT_FALSE(fileExists(name));
    f = sink.open(OutputFile::timeCourse, name.c_str(), "a");
    std::fputs("new\n", f);
    sink.close(OutputFile::timeCourse, f);
    EXPECT_EQ(readFile(name), "new\n");
    closeKeptRunFiles(files);
}

// More kept files than the registry has slots: parked streams make room,
// every file gets its lines, and a failure is still reported by name.
TEST(KeptRunFiles, MoreFilesThanSlotsCloseParkedStreamsToMakeRoom) {
    TempDir dir;
    RunFiles files;
    Failure failure;
    setWriteFailureHandler(files, noteFailure, &failure);
    const int n = static_cast<int>(files.open.size()) + 3;
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k) names.push_back(dir.file("f" + std::to_string(k)));
    for (int point = 0; point < 3; ++point)
        for (const auto& name : names) ASSERT_NE(appendKept(files, name, std::to_string(point) + "\n"), nullptr);
    for (const auto& name : names) EXPECT_EQ(readFile(name), "0\n1\n2\n") << name;
    const std::string full = dir.file("full");
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    appendKept(files, full, "x\n");
    EXPECT_EQ(failure.name, full);
    closeKeptRunFiles(files);
}

}  // namespace
