// enzolt-check through its executable: every error fixture of the loader
// tests located (code, line, column, item), each warning from a small edit of
// the worked example, the example gallery without warnings, the listings and
// the command line.
#include <cstring>
#include <filesystem>

#include "batch/batchrun.h"
#include "model/loader_cases.h"

using namespace enzolt;

namespace {

namespace fs = std::filesystem;

// text without its lines marked "<removed>".
std::string withoutRemovedLines(std::string text) {
    const std::string removed = "<removed>\n";
    for (std::size_t at; (at = text.find(removed)) != std::string::npos;) text.erase(at, removed.size());
    return text;
}

ProcessResult check(const std::vector<std::string>& args, const std::string& cwd) {
    // The child runs in cwd, so args can name files relative to it and the messages carry those
    // short names instead of a temporary path that differs from run to run.
    return runProcess(ENZOLT_CHECK_EXE, args, cwd);
}

// Runs enzolt-check on text written as model.sim.
ProcessResult checkText(const std::string& text, const std::vector<std::string>& options = {}) {
    // Each call takes a TempDir of its own, so the texts of different cases never meet under the
    // one name model.sim, which the expected messages start with.
    TempDir dir;
    writeFile(dir.file("model.sim"), text);
    std::vector<std::string> args = options;
    args.push_back("model.sim");
    return check(args, dir.path());
}

// The first line of out that begins with prefix, or "".
std::string lineStarting(const std::string& out, const std::string& prefix) {
    for (const auto& l : splitLines(out))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    // "" stands for no such line. Compared with an expected message it makes the test fail;
    // CheckTrailingText also uses it the other way round, expecting "" to show that nothing was
    // reported.
    return "";
}

// Each test gets one row of CASES. The row's code selects the branch of the test body: 0 for a
// text that must load, another value for the error code the output must show.
class LoaderFixtures : public ::testing::TestWithParam<Case> {};

// The loader's own code, place and item for every fixture: the error line,
// the source line with a caret, the program's message with the code.
TEST_P(LoaderFixtures, LocatedLikeTheLoader) {
    const Case& c = GetParam();
    const ProcessResult r = checkText(caseText(c));
    if (c.code == 0) {
        EXPECT_EQ(r.status, 0) << r.out;
        // Only errors are ruled out here: a fixture that loads may still draw warnings, which
        // leave the status at 0.
        EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
        return;
    }
    EXPECT_EQ(r.status, 1);
    const std::string place =
        "model.sim:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: " + c.item;
    // The prefix holds the place and the word error, so a warning printed earlier or at the same
    // place is not picked up. The line found must then equal place in full, which also rejects a
    // right position followed by another item or by extra words.
    EXPECT_EQ(lineStarting(r.out, "model.sim:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error"),
              place)
        << c.what << "\n"
        << r.out;
    EXPECT_NE(r.out.find(" (code " + std::to_string(c.code) + ")\n"), std::string::npos) << r.out;
    const auto lines = splitLines(caseText(c));
    // c.line counts from 1 and the vector from 0. An error placed after the last line, as when a
    // text ends too early, has no source line, so the quoted source is expected to be empty.
    const std::string source = c.line <= int(lines.size()) ? lines[std::size_t(c.line - 1)] : "";
    // The caret line repeats the margin and then column - 1 blanks: column 9 gives eight blanks
    // and puts the caret under the ninth character. The search text starts at the bar, so the line
    // number in the margin is not compared here.
    EXPECT_NE(r.out.find(" | " + source + "\n      | " + std::string(std::size_t(c.column - 1), ' ') + "^\n"),
              std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderFixtures, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest wants distinct test names made of letters, digits and
                             // underscores, so the free text of the row goes through caseName
                             // together with its index.
                             return caseName(info.index, info.param.what);
                         });

// One row of the table that both Warnings tests run. The edits of a row must cause exactly one
// warning, because EachOnItsOwn counts them, and must leave a model that loads, because both tests
// expect status 0.
struct WarningCase {
    const char* what;
    std::vector<Edit> edits;  // on the worked example
    // It must begin with "model.sim:" and contain ": warning", since EachOnItsOwn cuts the
    // position out from between the two.
    const char* warning;      // the whole first warning line
};

// clang-format off
const std::vector<WarningCase> WARNINGS = {
    {"decimal comma",
     {{14, "removal 0,5"}},
     "model.sim:15:9: warning: \"0,5\" is read as 0: the characters after the number are not part of it"},
    {"unit after a number",
     {{15, "4mM"}},
     "model.sim:16:1: warning: \"4mM\" is read as 4: the characters after the number are not part of it"},
    {"tab between fields",
     {{3, "1 \t-1"}},
     "model.sim:4:3: warning: a tab separates fields here: the loader finds the next field after a blank only"},
    {"negative concentration",
     {{16, "-1.0"}},
     "model.sim:17:1: warning: the starting concentration of metabolite \"Z\" is negative (-1)"},
    {"negative kinetic constant",
     {{14, "removal -0.5"}},
     "model.sim:15:9: warning: kinetic constant k of step 2 (removal) is negative (-0.5)"},
    {"labels that do not bind",
     {{13, "supply 1.0"}, {14, "supply 0.5"}},
     "model.sim:15:1: warning: the labels of the kinetic-constant lines name steps, but not one to one: the label \"supply\" names step 1 (supply), as the label of constant line 1 does"},
    {"internal metabolite in no step",
     {{2, "2 3"}, {3, "1 -1"}, {4, "0 1\n0 0"}, {9, "0 0 0"}, {10, "0 0 0"}, {12, "0 Z\n1 Idle"}, {16, "0.0\n0.0"}},
     "model.sim:15:1: warning: metabolite \"Idle\" is internal but takes part in no step: the analysis makes it external"},
    {"step touching only external metabolites",
     {{2, "3 2"},
      {3, "1 -1 0"},
      {4, "0 1 1"},
      {6, "3 0 removal\n1 0 leak"},
      {8, "-1 2" + SLOTS18 + "\n2" + std::string(SLOTS18) + " 0"},
      {10, "0 0\n0 0"},
     },
     "model.sim:8:1: warning: step 3 (leak) touches only external metabolites: the analysis drops it (no rate, no report line)"},
    {"step whose internal substrate and product balance",
     {{2, "3 2"},
      {3, "1 -1 0"},
      {4, "0 1 0"},
      {6, "3 0 removal\n3 0 cycle"},
      {8, "-1 2" + SLOTS18 + "\n-1 1" + std::string(SLOTS18)},
      {10, "0 0\n0 0"},
     },
     "model.sim:8:1: warning: step 3 (cycle) changes no internal metabolite (its internal substrates and products balance): the analysis drops it (no rate, no report line)"},
    {"long time course",
     {{18, "0 1 2000000 10.0 1e-6 1e-12 1e-9 12 5 1"}},
     "model.sim:19:1: warning: the time course would write 2e+06 lines (1 run(s) of 2000001 output times)"},
    {"end time 0",
     {{18, "0 1 100 0 1e-6 1e-12 1e-9 12 5 1"}},
     "model.sim:19:1: warning: the end time is 0: the time course has no length"},
    {"no output intervals",
     {{18, "0 1 0 10.0 1e-6 1e-12 1e-9 12 5 1"}},
     "model.sim:19:1: warning: the number of output intervals is 0: the output step is the end time / 0"},
    {"narrow columns",
     {{20, "0 0 6 0 0 0 0 0 0"}},
     "model.sim:21:1: warning: the column width 6 is below 8: numbers do not fit their columns"},
    {"random scan of no samples",
     {{22, "2 0 0 1 0\n3 0.1 1 4 0"}},
     "model.sim:23:1: warning: the random scan has 0 samples: nothing runs"},
    {"grid of 0 intervals",
     {{22, "1 0 0 1 0\n3 0.1 1 0 0"}},
     "model.sim:24:1: warning: scanned parameter 1 has 0 intervals: the grid divides its range by 0"},
    {"data column titled with another quantity",
     {{20, "1 0 12 0 0 0 1 0 0"}, {21, "example.dat\n4 J(removal)"}},
     "model.sim:23:1: warning: the title of data column 1 \"J(removal)\" names J(removal), but the column shows quantity 4: J(supply) (flux)"},
    {"data column shifted by a missing version line",
     {{0, "Two-step example"}, {1, "<removed>"}, {20, "1 0 12 0 0 0 1 0 0"}, {21, "example.dat\n2 A"}},
     "model.sim:22:1: warning: the title of data column 1 \"A\" names [A], but the column shows quantity 4: J(supply) (flux)"},
    {"constant label that names no step",
     {{13, "suppli 1.0"}},
     "model.sim:14:1: warning: the labels of the kinetic-constant lines name steps, but not one to one: the label \"suppli\" names no step the analysis kept"},
    {"control character in a constant line",
     {{14, "removal \v0.5"}},
     "model.sim:15:9: warning: a control character (0x0B) stands in this kinetic-constant line: the loader reads it as part of a label or a number"},
};
// clang-format on

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.what; }

// Both tests below take their rows from WARNINGS, so a new row is checked in enzolt-check and in
// the program at once, and the wording of the two must agree.
class Warnings : public ::testing::TestWithParam<WarningCase> {};

// Each warning on its own, with exit status 0; --strict makes it an error.
TEST_P(Warnings, EachOnItsOwn) {
    const WarningCase& c = GetParam();
    // The edits come first because their indices count the lines of the full example; taking a
    // marked line out earlier would shift each index after it.
    const std::string text = withoutRemovedLines(edited(WORKED_EXAMPLE, c.edits));
    const ProcessResult r = checkText(text);
    EXPECT_EQ(r.status, 0) << r.out;
    // "model.sim:" is 10 characters long, so the substr keeps what stands between it and ":
    // warning", for example "15:9". The first output line at that position must then equal the
    // expected warning as a whole, so a wrong wording shows up as a readable difference.
    EXPECT_EQ(lineStarting(r.out, "model.sim:" +
                                      std::string(c.warning).substr(10, std::string(c.warning).find(": warning") - 10)),
              c.warning)
        << r.out;
    std::size_t warnings = 0;
    // The comparison adds 0 or 1 per line. Quoted source lines and "=" notes do not hold ":
    // warning: " and so do not count, while a second finding anywhere in the text brings the sum
    // to 2 and fails the row.
    for (const auto& l : splitLines(r.out)) warnings += l.find(": warning: ") != std::string::npos;
    EXPECT_EQ(warnings, 1u) << r.out;
    // The same text is run again, so the change of status from 0 to 1 comes from the option alone.
    // The tag " [strict]" at a line end tells such an error from one that the loader itself
    // raises.
    const ProcessResult strict = checkText(text, {"--strict"});
    EXPECT_EQ(strict.status, 1) << strict.out;
    EXPECT_NE(strict.out.find(": error: "), std::string::npos) << strict.out;
    EXPECT_NE(strict.out.find(" [strict]\n"), std::string::npos) << strict.out;
}

// The program says each warning on standard error, in the same words and at
// the same place, after the file's processing line; its standard output is
// the same as with --no-warnings, which leaves standard error without it.
TEST_P(Warnings, TheProgramSaysIt) {
    const WarningCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("model.sim"), withoutRemovedLines(edited(WORKED_EXAMPLE, c.edits)));
    const ProcessResult r = runEnzolt({"model.sim"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    // The trailing newline makes the match run to the end of the message, while the search still
    // allows other text before and after it on standard error.
    EXPECT_NE(r.err.find(std::string(c.warning) + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("processing model.sim: "), std::string::npos) << r.out;
    // The second run reads the same file in the same directory and differs from the first in the
    // option only.
    const ProcessResult quiet = runEnzolt({"--no-warnings", "model.sim"}, dir.path());
    // The two outputs come from separate runs, so both pass through maskSeconds first; everything
    // it leaves in place must be identical.
    EXPECT_EQ(batchrun::maskSeconds(quiet.out), batchrun::maskSeconds(r.out));
    EXPECT_EQ(quiet.err.find("warning"), std::string::npos) << quiet.err;
}

INSTANTIATE_TEST_SUITE_P(Table, Warnings, ::testing::ValuesIn(WARNINGS),
                         [](const ::testing::TestParamInfo<WarningCase>& info) {
                             return caseName(info.index, info.param.what);
                         });

// Line ends of CR LF, blanks after numbers and the worked example itself are clean.
TEST(CheckClean, WorkedExampleAlsoWithCarriageReturns) {
    const ProcessResult r = checkText(WORKED_EXAMPLE);
    EXPECT_EQ(r.status, 0);
    // Comparing with the empty string is stricter than searching for "warning": a note or a
    // summary line for a clean file would fail here too.
    EXPECT_EQ(r.out, "");
    std::string crlf;
    // Two blanks and a carriage return are put behind every line, so the numbers at line ends are
    // followed by both. Neither may be taken for characters that belong to a number, as the comma
    // in "0,5" is.
    for (const auto& l : splitLines(WORKED_EXAMPLE)) crlf += l + "  \r\n";
    const ProcessResult c = checkText(crlf);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "");
}

// Every file of the gallery, one by one and through the batch list: no
// warning, no error.
TEST(CheckGallery, NoWarnings) {
    const std::string examples = sourcePath("examples");
    int files = 0;
    // The iterator does not enter subfolders, and entries with another extension, such as
    // batch.lst, are passed over. A new .sim file in the folder is therefore covered without a
    // change here.
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".sim") continue;
        ++files;
        const ProcessResult r = check({entry.path().filename().string()}, examples);
        EXPECT_EQ(r.status, 0) << entry.path();
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    }
    // Without this check a folder with no .sim files would pass, because the loop body would not
    // run at all.
    EXPECT_GT(files, 0);
    // With --strict a warning also ends in status 1, so the status alone shows that the listed
    // files have neither errors nor warnings.
    const ProcessResult all = check({"--strict", "-l", "batch.lst"}, examples);
    EXPECT_EQ(all.status, 0) << all.out;
}

// Several files, each reported in turn; one with an error makes the status 1.
TEST(CheckCommandLine, SeveralFilesListsAndStatuses) {
    TempDir dir;
    writeFile(dir.file("good.sim"), WORKED_EXAMPLE);
    writeFile(dir.file("bad.sim"), edited(WORKED_EXAMPLE, {{14, "removal x"}}));
    // The list tests three rules of reading names: "good" gets the extension .sim, "bad.txt" has
    // its extension replaced and leads to bad.sim, and a line with a single dot ends the list, so
    // "never" is not looked for.
    writeFile(dir.file("list.lst"), "good\nbad.txt\n.\nnever\n");
    const ProcessResult r = check({"good.sim", "bad.sim", "absent.sim"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("bad.sim:15:9: error: step 2 (removal): kinetic constant 1 of 1 (k) is not a number"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("absent.sim: error: the file absent.sim cannot be opened or read\n"
                         "      = the program says: \"Error in file I/O: unable to load.\" (code 9)\n"),
              std::string::npos)
        << r.out;
    // The positions in the output follow the order of the arguments. An error in bad.sim does not
    // stop the run, since the file after it is still reported.
    EXPECT_LT(r.out.find("bad.sim:"), r.out.find("absent.sim:"));
    const ProcessResult l = check({"-l", "list.lst"}, dir.path());
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.out.find("bad.sim:15:9: error"), std::string::npos) << l.out;
    EXPECT_EQ(l.out.find("never"), std::string::npos) << l.out;
    EXPECT_EQ(check({"good.sim"}, dir.path()).status, 0);
    // The wrong command lines are: no argument, an unknown option, -l without a name, and -l with
    // a list that does not exist. They give status 2 and nothing on standard output, unlike a
    // simulation file that cannot be opened, which is a finding with status 1.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{}, {"--bogus", "good.sim"}, {"-l"}, {"-l", "absent.lst"}}) {
        const ProcessResult w = check(wrong, dir.path());
        EXPECT_EQ(w.status, 2) << wrong.size();
        EXPECT_EQ(w.out, "");
    }
    const ProcessResult help = check({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    // "usage: enzolt-check" has 19 characters; only this beginning is compared, so the rest of the
    // help text can change freely.
    EXPECT_EQ(help.out.compare(0, 19, "usage: enzolt-check"), 0) << help.out;
}

// A list that cannot be read or names nothing is named, with status 2; a
// list of more than 30 names is checked as the program runs it, the first
// line left out named.
TEST(CheckCommandLine, ListsAreNamedWhenEmptyUnreadableOrTooLong) {
    TempDir dir;
    writeFile(dir.file("good.sim"), WORKED_EXAMPLE);
    writeFile(dir.file("empty.lst"), "");
    // The dot comes first and ends the list before "good" is reached, so this list counts as empty
    // although a valid name follows.
    writeFile(dir.file("dot.lst"), ".\ngood\n");
    // A folder that bears the name of a list exists but cannot be read as a file. ASSERT stops the
    // test if it cannot be made, as the case would then merely repeat the absent list.
    ASSERT_EQ(mkdir(dir.file("folder.lst").c_str(), 0777), 0);
    const std::pair<const char*, const char*> refused[] = {
        {"empty.lst", "enzolt-check: the list empty.lst names no simulation file\n"},
        {"dot.lst", "enzolt-check: the list dot.lst names no simulation file\n"},
        {"folder.lst", "enzolt-check: cannot read the list folder.lst: Is a directory\n"},
        {"absent.lst", "enzolt-check: cannot read the list absent.lst: No such file or directory\n"},
    };
    for (const auto& [list, message] : refused) {
        const ProcessResult r = check({"-l", list}, dir.path());
        EXPECT_EQ(r.status, 2) << list;
        // The whole of standard error is compared, including the system's own wording of the
        // reason, so no second message may stand beside the expected one.
        EXPECT_EQ(r.err, message) << list;
        EXPECT_EQ(r.out, "") << list;
    }
    std::string names;
    for (int k = 1; k <= 30; ++k) names += "good\n";
    writeFile(dir.file("long.lst"), names + "bad\nbad\n");
    const ProcessResult r = check({"-l", "long.lst"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err,
              "enzolt-check: long.lst names more than 30 simulation files; line 31 (\"bad\") and those after it are "
              "not checked\n");
    EXPECT_EQ(r.out.find("bad.sim"), std::string::npos) << r.out;
    writeFile(dir.file("thirty.lst"), names + ".\nbad\n");
    EXPECT_EQ(check({"-l", "thirty.lst"}, dir.path()).err, "");
}

// Counts out of bounds, negative ones too, are located like any error; the
// lines of the rows they would number are never looked up.
TEST(CheckCounts, NegativeCountsAreLocated) {
    // The steps come first on the counts line and the metabolites second, so the column tells
    // which one is refused: in "2 -7" the -7 starts at column 3. When both are out of bounds, as
    // in "-30000 -30000", the number of steps is the one reported.
    const struct {
        const char* counts;
        const char* error;
    } cases[] = {
        {"1 -1", "model.sim:2:3: error: the number of metabolites is -1, outside 1..45\n"},
        {"-1 1", "model.sim:2:1: error: the number of steps is -1, outside 1..45\n"},
        {"-30000 -30000", "model.sim:2:1: error: the number of steps is -30000, outside 1..45\n"},
        {"2 -7", "model.sim:2:3: error: the number of metabolites is -7, outside 1..45\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = checkText(std::string("title\n") + c.counts + "\n1 -1\n");
        EXPECT_EQ(r.status, 1) << c.counts;
        // The comparison starts at position 0 and includes the newline, so the count error must be
        // the very first line; a warning ahead of it would fail the case.
        EXPECT_EQ(r.out.compare(0, std::strlen(c.error), c.error), 0) << r.out;
    }
}

// A definition block that cannot be read: code 9, placed after its form feed.
TEST(CheckDefinitions, RejectedBlockIsLocated) {
    std::string text = readFile(sourcePath("examples/udf.sim"));
    const std::size_t ff = text.find('\f');
    ASSERT_NE(ff, std::string::npos);
    // The newline found ends the line of the form feed, and one further is the first character of
    // the next line. The x goes there, in front of the block's first value, so that the value no
    // longer reads as a number while the form feed stays intact.
    const std::size_t counts = text.find('\n', ff) + 1;
    text.insert(counts, "x");
    const ProcessResult r = checkText(text);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(": error: the definition block for step "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cannot be read\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(code 9)"), std::string::npos) << r.out;
}

// The listings of the exchanged-steps model: the analysed orders, the
// binding of the constant lines, and the notes of both.
TEST(CheckListings, OrderOfTheExchangedStepsModel) {
    const ProcessResult r = checkText(readFile(sourcePath("tests/model/data/exchanged-steps.sim")), {"--order"});
    EXPECT_EQ(r.status, 0);
    // The whole listing is compared with a stored file, so a change of wording or spacing in
    // --order has to be made in that file as well. The model is run under the name model.sim, not
    // under its own.
    EXPECT_EQ(r.out, readFile(sourcePath("tests/check/data/exchanged-steps.order")));
}

TEST(CheckListings, QuantitiesOfTheWorkedExampleInBothNumberings) {
    auto withColumn = [](bool version) {
        auto lines = splitLines(WORKED_EXAMPLE);
        lines[20] = "0 0 12 0 0 0 1 0 0";
        lines[21] = "example.dat\n20 final time";
        // The first line goes last because the indices 20 and 21 above count it; erased earlier,
        // it would make both assignments hit the line after the intended one.
        if (!version) lines.erase(lines.begin());
        return joinLines(lines);
    };
    const ProcessResult r = checkText(withColumn(true), {"--quantities"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, readFile(sourcePath("tests/check/data/worked-example.quantities")));
    // Without the version line the same "20 final time" is read in the older numbering, where 2 is
    // added: 20 becomes quantity 22, nfe. The listing shows the numbers to write in such a file,
    // so [A]0, quantity 0, appears as -2, and tend, quantity 20, as 18.
    const ProcessResult old = checkText(withColumn(false), {"--quantities"});
    EXPECT_EQ(old.status, 0);
    EXPECT_NE(
        old.out.find("data column 1 \"final time\" shows quantity 22: nfe (rate evaluations of the last integration)"),
        std::string::npos)
        << old.out;
    EXPECT_NE(old.out.find("below 2.05: a data-column line's number q names quantity q + 2"), std::string::npos);
    EXPECT_NE(old.out.find("\n   -2  [A]0 "), std::string::npos) << old.out;
    EXPECT_NE(old.out.find("\n   18  tend "), std::string::npos) << old.out;
}

}  // namespace

namespace {

// A step the analysis drops is said first: the kinetic-constant section then
// has a line too many, and the load fails further on.
TEST(CheckFindings, DroppedStepIsTheFirstFindingOfALoadThatFails) {
    // The matrix rows are metabolites and the columns are steps. The third column, for leak, holds
    // 0 in the row of the internal metabolite and 1 in that of the external one, so the step is
    // dropped. The edit at index 14 still gives leak a constant line, which makes three lines for
    // two kept steps; the similar row in WARNINGS lacks that edit and loads.
    const std::string text = edited(WORKED_EXAMPLE, {{2, "3 2"},
                                                     {3, "1 -1 0"},
                                                     {4, "0 1 1"},
                                                     {6, "3 0 removal\n1 0 leak"},
                                                     {8, "-1 2" + SLOTS18 + "\n2" + std::string(SLOTS18) + " 0"},
                                                     {10, "0 0\n0 0"},
                                                     {14, "removal 0.5\nleak 0.1"}});
    const ProcessResult r = checkText(text);
    EXPECT_EQ(r.status, 1);
    const std::string warning =
        "model.sim:8:1: warning: step 3 (leak) touches only external metabolites: the analysis drops it (no rate, no "
        "report line)\n";
    const std::string first =
        warning +
        "    8 | 1 0 leak\n"
        "      | ^\n"
        "      = the kinetic-constant section then holds one line per kept step: 2 lines, not 3\n";
    // The full finding, with its source line and note, must open the output. The search for an
    // error then starts behind it, which proves the order and not merely that both are present.
    EXPECT_EQ(r.out.compare(0, first.size(), first), 0) << r.out;
    EXPECT_NE(r.out.find(": error: ", first.size()), std::string::npos) << r.out;
    TempDir dir;
    writeFile(dir.file("model.sim"), text);
    const ProcessResult program = runEnzolt({"model.sim"}, dir.path());
    // Only the warning line is compared for the program, without the quoted source and the note,
    // and it must come before anything else on standard error.
    EXPECT_EQ(program.err.compare(0, warning.size(), warning), 0) << program.err;
}

// Labels that do not name the steps one to one: every label that names no
// step or one named before, every step without a line, and the reading by
// position.
TEST(CheckFindings, EveryLabelThatDoesNotBindIsNamed) {
    const ProcessResult r = checkText(edited(WORKED_EXAMPLE, {{13, "suppli 1.0"}}));
    EXPECT_EQ(r.status, 0);
    // The complete output is compared, so the notes and their order count too. Only "supply" lacks
    // a line, as "removal" still binds, yet one label that fails is enough to have the whole
    // section read by position.
    EXPECT_EQ(
        r.out,
        "model.sim:14:1: warning: the labels of the kinetic-constant lines name steps, but not one to one: the "
        "label \"suppli\" names no step the analysis kept\n"
        "   14 | suppli 1.0\n"
        "      | ^\n"
        "      = step 1 (supply) has no line that names it\n"
        "      = the section is read by position: the lines are read in the analysed step order: supply, removal\n"
        "      = check: give every constant line the name of its step (enzolt-check --order lists them)\n");
}

// A form feed written out as text is located at its line, not at the end of
// the file.
TEST(CheckDefinitions, SpelledOutFormFeedIsLocated) {
    const std::string udf = readFile(sourcePath("examples/udf.sim"));
    const std::size_t ff = udf.find('\f');
    ASSERT_NE(ff, std::string::npos);
    // The newlines before the form feed, plus one, give its line number. The spellings put in its
    // place contain no newline, so the number holds for each of them.
    const int line = 1 + int(std::count(udf.begin(), udf.begin() + long(ff), '\n'));
    // The spellings are a tag in angle brackets, caret notation, and a backslash followed by the
    // letter f; the doubled backslash keeps the compiler from making a real form feed of it.
    for (const char* spelling : {"<FF>", "^L", "\\f"}) {
        std::string text = udf;
        text.replace(ff, 1, spelling);
        const ProcessResult r = checkText(text);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lineStarting(r.out, "model.sim:"),
                  "model.sim:" + std::to_string(line) +
                      ":1: error: no definition block is left for step 2 (uptake) of type code 35: this line spells "
                      "out a form feed")
            << r.out;
    }
}

// Text that the program ignores after the parameter section, or after the
// events section's end: the doctor's own warning (the program stays silent).
TEST(CheckTrailingText, WarnedByTheDoctorOnly) {
    const struct {
        const char* tail;
        const char* warning;
    } cases[] = {
        {"0 0 0 0 0\n\n[events]\nevent e", "model.sim:25:1: warning: the text after the parameter section is ignored"},
        {"0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set A = 2\nend\nevent f",
         "model.sim:29:1: warning: the text after the events section is ignored"},
    };
    for (const auto& c : cases) {
        const std::string text = edited(WORKED_EXAMPLE, {{22, c.tail}});
        const ProcessResult r = checkText(text);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(lineStarting(r.out, "model.sim:"), c.warning) << r.out;
    }
    // Empty lines after the end of the events section are not text and must draw no warning.
    const ProcessResult clean = checkText(
        edited(WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set A = 2\nend\n\n"}}));
    EXPECT_EQ(lineStarting(clean.out, "model.sim:"), "") << clean.out;
}

}  // namespace
