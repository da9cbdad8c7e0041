// Every loader result code, each from a small malformed file: the worked
// example (or a model with a modifier) with a few lines changed.
#include "modeltest.h"
#include "loader_cases.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

class LoaderErrors : public ModelTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LoaderErrors, Code) {
    const Case& c = GetParam();
    const std::string text = caseText(c);
    EXPECT_EQ(load(text), c.code) << c.what << "\n" << text;
}

// The diagnostic record: the same code, and where and on what reading stopped.
TEST_P(LoaderErrors, Diagnostic) {
    const Case& c = GetParam();
    const std::string path = dir.file("model.sim");
    writeFile(path, caseText(c));
    LoadDiagnostic diag;
    diag.item = "left from before";
    ASSERT_EQ(loadSimulationFile(testEngine(), path, &diag), c.code);
    EXPECT_EQ(diag.code, c.code);
    EXPECT_EQ(diag.line, c.line) << c.what;
    EXPECT_EQ(diag.column, c.column) << c.what;
    EXPECT_EQ(diag.item, c.item) << c.what;
    if (c.code == 0) { EXPECT_TRUE(diag.item.empty()); }
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderErrors, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return caseName(info.index, info.param.what);
                         });

using LoaderFiles = ModelTest;

TEST_F(LoaderFiles, MissingFileIsCode9) {
    EXPECT_EQ(loadSimulationFile(testEngine(), dir.file("absent.sim")), 9);
    EXPECT_EQ(loadSimulationFile(testEngine(), dir.path()), 9);
}

// Every code the loader returns has a message of its own in the table.
TEST_F(LoaderFiles, EveryCodeHasAMessage) {
    for (int code : {4, 9, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27})
        EXPECT_STRNE(errorMessages[static_cast<std::size_t>(code)], " - ") << code;
}

// A file beyond 65,534 bytes loads; unit words and the data file name stay whole.
TEST_F(LoaderFiles, LongFileAndLongWords) {
    auto lines = splitLines(WORKED_EXAMPLE);
    const std::string unit(40, 'u'), name(200, 'd');
    lines[1] = "Long file";
    lines[17] = unit + " " + unit;
    lines[21] = name;
    std::string text = joinLines(lines);
    text += std::string(70000, '#') + "\n";
    ASSERT_GT(text.size(), 65534u);
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(model.conc_unit, unit);
    EXPECT_EQ(model.time_unit, unit);
    EXPECT_EQ(model.datfile, name);
}

// Names are cut: title 255, step names 20 (blanks kept), metabolite names 20
// (ending at their first blank), column titles to the column width.
TEST_F(LoaderFiles, NamesAreCut) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[1] = std::string(300, 't');
    lines[5] = "1 0 a step name with blanks in it";
    lines[11] = "1 Abcdefghijklmnopqrstuvwxyz";
    lines[12] = "0 Z and more";
    lines[20] = "0 0 5 0 0 0 2 0 0";
    lines[21] = "example.dat\n2 A final\n5 J(removal)";
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.title, std::string(255, 't'));
    EXPECT_EQ(model.stepname[0], "a step name with bla");
    EXPECT_EQ(model.metname[0], "Abcdefghijklmnopqrst");
    EXPECT_EQ(model.metname[1], "Z");
    ASSERT_EQ(model.ndatcol, 2);
    EXPECT_EQ(model.datcol[0], &model.x[0]);
    EXPECT_EQ(model.datcol[1], &model.flux[1]);
    EXPECT_EQ(model.datcol_title[0], "A fin");
    EXPECT_EQ(model.datcol_title[1], "J(rem");
}

// Extra values at the end of rows are ignored; the 16-bit flag is kept 8-bit,
// loop slots wrap to signed 8-bit and modifier entries to 8-bit.
TEST_F(LoaderFiles, RowsAndStoredWidths) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[3] = "1 -1 7 7 7";
    lines[6] = "3 258 removal";
    lines[8] = "-257 2" + SLOTS18 + " 9 9";
    lines[9] = "256 0 5";
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.stoi[0][0], 1);
    EXPECT_EQ(model.stoi[0][1], -1);
    EXPECT_EQ(model.stepflag[1], 2);
    EXPECT_EQ(model.loopmat[1][0], -1);
    EXPECT_EQ(model.modif[0][0], 0);
}

// A row with too few values takes the missing one from the next line, and
// every later item shifts: here the second interaction-loop row runs into
// the metabolite lines.
TEST_F(LoaderFiles, ShortRowShiftsTheRest) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[3] = "1";
    EXPECT_EQ(load(joinLines(lines)), 19);
    EXPECT_EQ(model.stoi[0][0], 1);
    EXPECT_EQ(model.stoi[0][1], 1);  // the second value of the next line
    EXPECT_EQ(model.stoi[1][0], 1);  // the first value of the step line after it
    // The diagnostic names the short row where the failing loop row is reported.
    const std::string path = dir.file("short.sim");
    writeFile(path, joinLines(lines));
    LoadDiagnostic diag;
    ASSERT_EQ(loadSimulationFile(testEngine(), path, &diag), 19);
    EXPECT_NE(
        diag.hint.find("earlier, on line 4, the stoichiometry row of metabolite 1 holds 1 of 2 values: reading went "
                       "on into the next line"),
        std::string::npos)
        << diag.hint;
}

// ndatcol = 0: the scan header follows the data file name directly; the
// scan and link lines fill the records they name.
TEST_F(LoaderFiles, ScansAndLinks) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[22] = "1 0 0 2 1\n3 0.1 10 4 1\n0 1 2 3 0\n2 3 1 0.5";
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.scan_mode, 1);
    ASSERT_EQ(model.nscan, 2);
    EXPECT_EQ(model.scanidx[0], 3);
    EXPECT_EQ(model.scanidx[1], 0);
    const ScanParameter& p = model.param[3];
    EXPECT_EQ(p.value, &model.kconst[1][0]);
    EXPECT_EQ(p.min, 0.1);
    EXPECT_EQ(p.max, 10.0);
    EXPECT_EQ(p.span, std::log10(10.0) - std::log10(0.1));
    EXPECT_EQ(p.intervals, 4);
    EXPECT_EQ(p.logscan, 1);
    EXPECT_EQ(model.param[0].span, 1.0);
    ASSERT_EQ(model.nlink, 1);
    EXPECT_EQ(model.linkidx[0], 2);
    EXPECT_EQ(model.param[2].master, &model.kconst[1][0]);
    EXPECT_EQ(model.param[2].linkop, 1);
    EXPECT_EQ(model.param[2].factor, 0.5);
}

// The version compares in single precision: 2.05 numbers quantities from x0,
// anything below from x (shift by nmetab).
TEST_F(LoaderFiles, VersionShiftOfQuantityNumbers) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[20] = "0 0 12 0 0 0 1 0 0";
    lines[21] = "example.dat\n0 first";
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.datcol[0], &model.x0[0]);
    lines[0] = "version 2.04";
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.datcol[0], &model.x[0]);
    lines[0] = "version 2.08";
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.datcol[0], &model.x0[0]);
}

}  // namespace
