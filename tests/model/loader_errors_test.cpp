// Every loader result code, each from a small malformed file: the worked
// example (or a model with a modifier) with a few lines changed.
#include "modeltest.h"

#include <cmath>

#include "base/errors.h"

namespace {

// Line edits on a base file. A replacement may hold "\n" to add lines.
const std::string CUT = "<cut>";    // the text ends before this line
const std::string NOLF = "<nolf>";  // the text ends with this line, without its LF

struct Edit {
    int line;
    std::string text;
};

std::string edited(const std::string& base, const std::vector<Edit>& edits) {
    auto lines = splitLines(base);
    for (const Edit& e : edits)
        if (e.text != CUT && e.text != NOLF) lines[static_cast<std::size_t>(e.line)] = e.text;
    std::string tail;
    for (const Edit& e : edits) {
        if (e.text == CUT) {
            lines.resize(static_cast<std::size_t>(e.line));
        } else if (e.text == NOLF) {
            lines.resize(static_cast<std::size_t>(e.line) + 1);
            tail = lines.back();
            lines.pop_back();
        }
    }
    return joinLines(lines) + tail;
}

// S is supplied (type 1) and converted to P by a step of type 23 with the inhibitor I.
const char* const MODIFIER_MODEL =
    "version 2.05\n"
    "Inhibited step\n"
    "2 3\n"
    "1 -1\n"
    "0 1\n"
    "0 0\n"
    "1 0 supply\n"
    "23 0 inhibited\n"
    "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0\n"
    "0 0 1\n"
    "1 S\n"
    "0 P\n"
    "0 I\n"
    "supply 1.0\n"
    "inhibited 1 1 2 0.5 0.1\n"
    "0\n"
    "0\n"
    "1\n"
    "mM s\n"
    "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n"
    "1 0 0 0 0 0 0\n"
    "0 0 12 0 0 0 0 0 0\n"
    "modifier.dat\n"
    "0 0 0 0 0\n";

struct Case {
    const char* what;
    const char* base;
    std::vector<Edit> edits;
    int code;
};

const std::string SLOTS18 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";  // the last 18 of 20 slots

const std::vector<Case> CASES = {
    {"unchanged worked example", WORKED_EXAMPLE, {}, 0},
    {"unchanged modifier model", MODIFIER_MODEL, {}, 0},
    // 13: title lines
    {"first line without LF", WORKED_EXAMPLE, {{0, NOLF}}, 13},
    {"title without LF", WORKED_EXAMPLE, {{1, NOLF}}, 13},
    {"no version, title without LF", WORKED_EXAMPLE, {{0, "Title only"}, {0, NOLF}}, 13},
    // 15, 17: counts
    {"nsteps 0", WORKED_EXAMPLE, {{2, "0 2"}}, 15},
    {"nsteps 46", WORKED_EXAMPLE, {{2, "46 2"}}, 15},
    {"nsteps not a number", WORKED_EXAMPLE, {{2, "x 2"}}, 15},
    {"text ends before the counts", WORKED_EXAMPLE, {{2, CUT}}, 15},
    {"nmetab 0", WORKED_EXAMPLE, {{2, "2 0"}}, 17},
    {"nmetab 46", WORKED_EXAMPLE, {{2, "2 46"}}, 17},
    {"nmetab not a number", WORKED_EXAMPLE, {{2, "2 x"}}, 17},
    {"nmetab missing at the end of the text", WORKED_EXAMPLE, {{2, NOLF}, {2, "2"}}, 17},
    // 18: stoichiometry
    {"stoichiometry not a number", WORKED_EXAMPLE, {{3, "1 x"}}, 18},
    {"text ends in the stoichiometry", WORKED_EXAMPLE, {{4, CUT}}, 18},
    // 16: step lines and the fit of the slots to the type
    {"no blank after the flag", WORKED_EXAMPLE, {{6, "3 0"}}, 16},
    {"type below -1", WORKED_EXAMPLE, {{6, "-2 0 removal"}}, 16},
    {"type not a number", WORKED_EXAMPLE, {{6, "x 0 removal"}}, 16},
    {"flag not a number", WORKED_EXAMPLE, {{6, "3 x removal"}}, 16},
    {"type -1", WORKED_EXAMPLE, {{6, "-1 0 removal"}}, 16},
    {"type 33", WORKED_EXAMPLE, {{6, "33 0 removal"}}, 16},
    {"too few substrates", WORKED_EXAMPLE, {{8, "0 2" + SLOTS18}}, 16},
    {"mass action with a surplus substrate", WORKED_EXAMPLE, {{8, "-1 2 -1" + SLOTS18.substr(2)}}, 16},
    {"too few products", WORKED_EXAMPLE, {{8, "-1 0" + SLOTS18}}, 16},
    {"mass action with a surplus product", WORKED_EXAMPLE, {{8, "-1 2 2" + SLOTS18.substr(2)}}, 16},
    {"Michaelis-Menten with a surplus substrate passes",
     WORKED_EXAMPLE,
     {{6, "21 0 removal"}, {8, "-1 2 -1" + SLOTS18.substr(2)}, {14, "removal 1 2"}},
     0},
    // 19: interaction loop and modifier rows
    {"loop slot not a number", WORKED_EXAMPLE, {{7, "1 x"}}, 19},
    {"loop slot names metabolite 3 of 2", WORKED_EXAMPLE, {{8, "-1 3" + SLOTS18}}, 19},
    {"loop slot names metabolite -3 of 2", WORKED_EXAMPLE, {{8, "-3 2" + SLOTS18}}, 19},
    {"loop slot wraps to a metabolite beyond nmetab", WORKED_EXAMPLE, {{8, "-1 259" + SLOTS18}}, 19},
    {"modifier entry not a number", WORKED_EXAMPLE, {{9, "0 x"}}, 19},
    {"text ends in the loop rows", WORKED_EXAMPLE, {{8, CUT}}, 19},
    // 20: metabolite lines
    {"status not a number", WORKED_EXAMPLE, {{11, "x A"}}, 20},
    {"text ends before the metabolite lines", WORKED_EXAMPLE, {{11, CUT}}, 20},
    // 24: type 0 and modifiers
    {"type 0", WORKED_EXAMPLE, {{5, "0 0 supply"}}, 24},
    {"modifier missing", MODIFIER_MODEL, {{11, "0 0 0"}}, 24},
    {"two modifiers for one", MODIFIER_MODEL, {{11, "1 0 1"}}, 24},
    {"modifier ordinal beyond the type's count", MODIFIER_MODEL, {{11, "0 0 2"}}, 24},
    {"modifier row of a type without modifiers is ignored", MODIFIER_MODEL, {{10, "5 0 7"}}, 0},
    // all checks run, the last failing one counts
    {"type 0, then too few substrates", WORKED_EXAMPLE, {{5, "0 0 supply"}, {8, "0 2" + SLOTS18}}, 16},
    {"too few products, then type 0",
     WORKED_EXAMPLE,
     {{5, "1 0 supply"}, {7, "0 0" + SLOTS18}, {6, "0 0 removal"}, {8, "-1 2" + SLOTS18}},
     24},
    // 22: kinetic constants
    {"constant not a number", WORKED_EXAMPLE, {{13, "supply x"}}, 22},
    {"constant missing", WORKED_EXAMPLE, {{14, "removal"}, {15, CUT}}, 22},
    {"too few constants of a step with modifier", MODIFIER_MODEL, {{16, "inhibited 1 1 2 0.5"}, {17, CUT}}, 22},
    // 21: concentrations
    {"concentration not a number", WORKED_EXAMPLE, {{16, "x"}}, 21},
    {"text ends in the concentrations", WORKED_EXAMPLE, {{16, CUT}}, 21},
    // 25: units
    {"text ends before the units", WORKED_EXAMPLE, {{17, CUT}}, 25},
    // 26: options
    {"option line A not a number", WORKED_EXAMPLE, {{18, "0 1 100 x 1e-6 1e-12 1e-9 12 5 1"}}, 26},
    {"npoints negative", WORKED_EXAMPLE, {{18, "0 1 -100 10.0 1e-6 1e-12 1e-9 12 5 1"}}, 26},
    {"option line B not a number", WORKED_EXAMPLE, {{19, "1 0 0 x 0 0 0"}}, 26},
    {"option line C not a number", WORKED_EXAMPLE, {{20, "0 0 12 0 0 x 0 0 0"}}, 26},
    {"dat_colwidth negative", WORKED_EXAMPLE, {{20, "0 0 -1 0 0 0 0 0 0"}}, 26},
    {"ndatcol negative", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 -1 0 0"}}, 26},
    {"text ends before the data file name", WORKED_EXAMPLE, {{21, CUT}}, 26},
    {"data file name without LF", WORKED_EXAMPLE, {{21, NOLF}}, 26},
    {"quantity number beyond the table", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n28 col"}}, 26},
    {"quantity number negative", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n-1 col"}}, 26},
    {"column line without a blank after the number",
     WORKED_EXAMPLE,
     {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n5"}},
     26},
    {"last quantity number", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n27 ssres"}}, 0},
    {"without version, quantity numbers shift by nmetab",
     WORKED_EXAMPLE,
     {{0, "Title"}, {1, "<removed>"}, {20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n26 col"}},
     26},
    {"scan header with four numbers", WORKED_EXAMPLE, {{22, "0 0 0 0"}}, 26},
    {"scan_samples negative", WORKED_EXAMPLE, {{22, "2 -1 0 0 0"}}, 26},
    {"nscan negative", WORKED_EXAMPLE, {{22, "0 0 0 -1 0"}}, 26},
    {"nscan above nparam", WORKED_EXAMPLE, {{22, "0 0 0 9 0"}}, 26},
    {"nlink negative", WORKED_EXAMPLE, {{22, "0 0 0 0 -1"}}, 26},
    {"nlink above nparam", WORKED_EXAMPLE, {{22, "0 0 0 0 9"}}, 26},
    {"scan line missing", WORKED_EXAMPLE, {{22, "1 0 0 1 0"}}, 26},
    {"scan line not a number", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0.1 x 4 0"}}, 26},
    {"scanned parameter beyond the table", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n8 0.1 1 4 0"}}, 26},
    {"scanned parameter negative", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n-1 0.1 1 4 0"}}, 26},
    {"grid intervals negative", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0.1 1 -4 0"}}, 26},
    {"logarithmic scan from 0", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0 1 4 1"}}, 26},
    {"logarithmic scan to a negative bound", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0.1 -1 4 1"}}, 26},
    {"linear scan from 0", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0 1 4 0"}}, 0},
    {"link line missing", WORKED_EXAMPLE, {{22, "0 0 0 0 1"}}, 26},
    {"linked parameter beyond the table", WORKED_EXAMPLE, {{22, "0 0 0 0 1\n8 2 1 0.5"}}, 26},
    {"master parameter beyond the table", WORKED_EXAMPLE, {{22, "0 0 0 0 1\n3 8 1 0.5"}}, 26},
    {"link line without factor", WORKED_EXAMPLE, {{22, "0 0 0 0 1\n3 2 1"}}, 26},
    {"last parameters", WORKED_EXAMPLE, {{22, "1 0 0 1 1\n7 0.1 1 4 1\n7 0 1 0.5"}}, 0},
};

class LoaderErrors : public ModelTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LoaderErrors, Code) {
    const Case& c = GetParam();
    std::string text = edited(c.base, c.edits);
    const std::string removed = "<removed>\n";
    if (auto at = text.find(removed); at != std::string::npos) text.erase(at, removed.size());
    EXPECT_EQ(load(text), c.code) << c.what << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderErrors, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return caseName(info.index, info.param.what);
                         });

using LoaderFiles = ModelTest;

TEST_F(LoaderFiles, MissingFileIsCode9) {
    EXPECT_EQ(loadSimulationFile(dir.file("absent.sim")), 9);
    EXPECT_EQ(loadSimulationFile(dir.path()), 9);
}

// Every code the loader returns has a message of its own in the table.
TEST_F(LoaderFiles, EveryCodeHasAMessage) {
    for (int code : {4, 9, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26})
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
