// The five data-file writers: what each writes, truncation and appending,
// and the open-failure messages under tracing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/model.h"
#include "columns/datafile.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// Sets the shared model to one data column of width 10. datcol holds the address of model.tend,
// not its value, so a test can change tend afterwards and the next dat_out writes the new number.
// The file itself is not created here.
void oneColumn(const std::string& path) {
    model.datfile = path;
    model.dat_sep = 0;
    model.dat_colwidth = 10;
    model.dat_quote = 0;
    model.opt_trace = 0;
    model.ndatcol = 1;
    model.datcol = {&model.tend};
    model.datcol_title = {"tend"};
    model.tend = 2.0;
}

// A writer's stdout and result.
template <typename F>
std::pair<std::string, int> captured(F writer) {
    ::testing::internal::CaptureStdout();
    const int r = writer();
    // Text may still wait in the stdio buffer, so it is flushed before the capture is read and
    // ended.
    std::fflush(stdout);
    return {::testing::internal::GetCapturedStdout(), r};
}

TEST(DataWriters, SequenceOfAFileWithScanBlocksAndAnError) {
    TempDir dir;
    oneColumn(dir.file("d.dat"));
    // The old contents show that dat_reset empties the file; the writers after it append, each
    // leaving one line in the final text.
    writeFile(model.datfile, "old contents\n");
    EXPECT_EQ(dat_reset(testEngine()), 0);
    EXPECT_EQ(readFile(model.datfile), "");
    EXPECT_EQ(dat_header(testEngine()), 0);
    EXPECT_EQ(dat_out(testEngine()), 0);
    EXPECT_EQ(dat_blank(testEngine()), 0);
    model.tend = -3.0;
    EXPECT_EQ(dat_out(testEngine()), 0);
    EXPECT_EQ(dat_error(testEngine()), 0);
    EXPECT_EQ(readFile(model.datfile),
              "tend      \n"
              " 2.00e+00 \n"
              "\n"
              "-3.00e+00 \n"
              "\n");
}

TEST(DataWriters, NoColumnsGiveEmptyLines) {
    TempDir dir;
    oneColumn(dir.file("d.dat"));
    // The count decides, not the vectors, which still hold one entry. Without dat_reset the first
    // writer has to create the file itself.
    model.ndatcol = 0;
    EXPECT_EQ(dat_header(testEngine()), 0);
    EXPECT_EQ(dat_out(testEngine()), 0);
    EXPECT_EQ(readFile(model.datfile), "\n\n");
}

// The writers share one signature, so a plain function pointer lets a single loop run them all.
struct OpenFailure {
    const char* writer;
    int (*call)(ModelContext&);
    const char* message;  // with the file name in place of %s
};

// dat_reset, dat_header and dat_blank are also expected to report under the name dat_out;
// dat_error alone has its own text.
const char kOut[] = "\n  * dat_out() - fatal error: couldn't open file %s\n";
const char kError[] = "\n  * dat_error() - fatal error: couldn't open file %s\n";

TEST(DataWriters, OpenFailureIsReportedOnlyUnderTracing) {
    const OpenFailure cases[] = {
        {"dat_reset", dat_reset, kOut}, {"dat_header", dat_header, kOut}, {"dat_out", dat_out, kOut},
        {"dat_blank", dat_blank, kOut}, {"dat_error", dat_error, kError},
    };
    TempDir dir;
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.writer);
        // The folder "missing" is not created, so opening the file fails. oneColumn also clears
        // opt_trace, so tracing has to be switched on after it. The result is -1 with or without
        // tracing; only the message depends on it.
        oneColumn(dir.file("missing/d.dat"));
        char expected[256];
        std::snprintf(expected, sizeof expected, c.message, model.datfile.c_str());
        model.opt_trace = 1;
        EXPECT_EQ(captured([&] { return c.call(testEngine()); }), std::make_pair(std::string(expected), -1));
        model.opt_trace = 0;
        EXPECT_EQ(captured([&] { return c.call(testEngine()); }), std::make_pair(std::string(), -1));
    }
}

}  // namespace
