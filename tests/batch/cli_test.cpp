// The command line, the file of filenames and the batch loop through the real
// executable: whole standard output and standard error, and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

// Runs the built executable in a fresh temporary folder and compares standard output, standard
// error and exit status with texts put together from the pieces below. The simulation files named
// in the lists do not exist, so a batch stops with a load error at its first name; that shows how
// a list was read without running a model. Lists come from a file, from standard input or from a
// single simulation file on the command line, and further tests cover help, deletion of the list
// and refused arguments.
const std::string banner = "ENZOLT 2.0 pc (c) the ENZOLT authors";
// Built from banner while the program starts, so it has to stay below it: strings in one file are
// initialised in the order of their definitions.
const std::string header = banner + "\nrelease 2.08\n";
// Goes to standard error at the end of a completed batch, together with the bell character; an
// aborted batch ends with the text below instead.
const std::string allDone = "\a\nAll done.\n\n";
const std::string aborted = "\nENZOLT aborted.\n";
const std::string cannotLoad = "\n  * Error in file I/O: unable to load.\n";
// Expected on standard error only when the names are read from standard input, so standard output
// stays the same as for a list file.
const std::string prompt = "\n\n" + banner + "\n\ninput filenames one at a line, a dot followed by ENTER ends.\n\n";

// Takes the name as the program shows it, with the extension already added: the entry "missing" is
// expected as "missing.sim".
std::string processing(const std::string& name) { return "\n\nprocessing " + name + ": "; }

struct ListCase {
    const char* what;
    std::string list;  // contents of the file of filenames "batch.lst"
    std::string out;   // expected standard output
    std::string err;   // expected standard error
    int status;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of ListCase;
// failures then show the short description instead of the long texts.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

class FileList : public ::testing::TestWithParam<ListCase> {};

TEST_P(FileList, WholeOutputs) {
    const ListCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("batch.lst"), c.list);
    const ProcessResult r = runEnzolt({"batch.lst"}, dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(fileExists(dir.file("batch.lst")));  // kept without "-d"
}

std::string names(int n) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += "m" + std::to_string(k) + "\n";
    return s;
}

const std::string longName(200, 'n');

// The count reads "1 simulation" with no blank after it, but "0 simulations " and "30 simulations
// " with one. However many names are counted, only the first is processed, because its load fails.
// Tests are named by index since the descriptions contain blanks and punctuation, which GoogleTest
// does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Batch, FileList,
    ::testing::Values(ListCase{"empty list", "", header + "\n\n0 simulations \n", allDone, 0},
                      ListCase{"first line a dot", ".\nmissing\n", header + "\n\n0 simulations \n", allDone, 0},
                      ListCase{"dot line ends the list whatever follows it", "./models/x\nmissing\n",
                               header + "\n\n0 simulations \n", allDone, 0},
                      ListCase{"one name, last line without newline", "missing",
                               header + "\n\n1 simulation" + processing("missing.sim") + cannotLoad, aborted, 1},
                      ListCase{"two names: plural, CR dropped, batch ends at the first", "first\r\nsecond\n.\n",
                               header + "\n\n2 simulations " + processing("first.sim") + cannotLoad, aborted, 1},
                      ListCase{"dot in a folder name only", "runs.v2/chain\n",
                               header + "\n\n1 simulation" + processing("runs.v2/chain.sim") + cannotLoad, aborted, 1},
                      ListCase{"more than 30 names: the first 30, the first line left out named", names(33),
                               header + "\n\n30 simulations " + processing("m1.sim") + cannotLoad,
                               "enzolt: batch.lst names more than 30 simulation files; line 31 (\"m31\") and those "
                               "after it are not run\n" +
                                   aborted,
                               1},
                      ListCase{"30 names and the dot line: no warning", names(30) + ".\nm31\n",
                               header + "\n\n30 simulations " + processing("m1.sim") + cannotLoad, aborted, 1},
                      ListCase{"a long name is one entry", longName + "\n",
                               header + "\n\n1 simulation" + processing(longName + ".sim") + cannotLoad, aborted, 1},
                      ListCase{"an empty line names \".sim\"", "\n",
                               header + "\n\n1 simulation" + processing(".sim") + cannotLoad, aborted, 1}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return "case" + std::to_string(info.index); });

TEST(CommandLine, HelpShowsBannerAndLicence) {
    TempDir dir;
    const ProcessResult r = runEnzolt({"-h", "ignored"}, dir.path());
    EXPECT_EQ(r.out, "");
    // The short option writes to standard error and leaves standard output empty, the reverse of
    // "--help"; the extra argument has no effect.
    EXPECT_EQ(r.err, "\n" + header +
                         "\n"
                         "ENZOLT is free software: you may pass it on and change it under the terms of\n"
                         "the GNU General Public License, version 1 or, at your choice, any later\n"
                         "version. It comes without any warranty, not even that it is fit for a\n"
                         "particular purpose. The licence itself gives the details.\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CommandLine, ListFileThatCannotBeOpened) {
    TempDir dir;
    const ProcessResult r = runEnzolt({"nolist.lst"}, dir.path());
    // The list is opened before the header is written, so standard output holds only this message,
    // with no newline around it.
    EXPECT_EQ(r.out, "  * Undefined error. Please report to developer!");
    EXPECT_EQ(r.err, "enzolt: cannot open the file of filenames 'nolist.lst' (No such file or directory)\n" + aborted);
    EXPECT_EQ(r.status, 1);
}

// A simulation file named without its extension is read as a list: standard
// error says why that failed and names the simulation file.
TEST(CommandLine, ListNameThatIsASimulationFileWithoutItsExtension) {
    TempDir dir;
    writeFile(dir.file("model.sim"), "version 2.05\n");
    // There is no folder.sim beside the folder, so the expected text below has the reason but no
    // "did you mean" line.
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    const ProcessResult r = runEnzolt({"model"}, dir.path());
    EXPECT_EQ(r.out, "  * Undefined error. Please report to developer!");
    EXPECT_EQ(r.err,
              "enzolt: cannot open the file of filenames 'model' (No such file or directory)\n"
              "did you mean 'enzolt model.sim'?\n" +
                  aborted);
    EXPECT_EQ(r.status, 1);
    const ProcessResult folder = runEnzolt({"folder"}, dir.path());
    EXPECT_EQ(folder.err, "enzolt: cannot open the file of filenames 'folder' (Is a directory)\n" + aborted);
}

TEST(CommandLine, ListFileThatCannotBeOpenedIsNotDeleted) {
    // A link to nothing cannot be opened, but deleting it would remove the link.
    TempDir dir;
    ASSERT_EQ(symlink("nowhere.lst", dir.file("batch.lst").c_str()), 0);
    const ProcessResult r = runEnzolt({"batch.lst", "-d"}, dir.path());
    EXPECT_EQ(r.out, "  * Undefined error. Please report to developer!");
    EXPECT_EQ(r.err, "enzolt: cannot open the file of filenames 'batch.lst' (No such file or directory)\n" + aborted);
    EXPECT_EQ(r.status, 1);
    struct stat st;
    // lstat looks at the link itself; stat would follow it to the missing target and fail even
    // though the link is still there.
    EXPECT_EQ(lstat(dir.file("batch.lst").c_str(), &st), 0);
}

TEST(CommandLine, DashDDeletesTheListAfterCompletedBatchAndAfterAbort) {
    // The two ways a batch can end once its list was read: status 0 with an empty batch, and
    // status 1 after a failed load. The list is gone after both.
    const ListCase cases[] = {
        {"completed batch", ".\n", header + "\n\n0 simulations \n", allDone, 0},
        {"abort", "missing\n", header + "\n\n1 simulation" + processing("missing.sim") + cannotLoad, aborted, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("batch.lst"), c.list);
        const ProcessResult r = runEnzolt({"batch.lst", "-d"}, dir.path());
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(fileExists(dir.file("batch.lst"))) << c.what;
    }
}

TEST(CommandLine, OnlyDashDInSecondPlaceDeletes) {
    TempDir dir;
    writeFile(dir.file("-d"), "");
    writeFile(dir.file("batch.lst"), "");
    // As the only argument, "-d" is taken as the name of the empty file written above, which gives
    // a batch of 0 and is still there afterwards.
    const ProcessResult first = runEnzolt({"-d"}, dir.path());  // "-d" names the list
    EXPECT_EQ(first.out, header + "\n\n0 simulations \n");
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(fileExists(dir.file("-d")));
    // The capital letter in second place does not count as the delete option, yet the batch still
    // runs and ends with status 0.
    const ProcessResult second = runEnzolt({"batch.lst", "-D"}, dir.path());
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(fileExists(dir.file("batch.lst")));
}

TEST(CommandLine, ListOnStandardInput) {
    TempDir dir;
    // The dot line ends the input, so "three" is not counted: 2 simulations are announced, and the
    // batch stops at one.sim.
    const ProcessResult r = runProcess(ENZOLT_EXE, {}, dir.path(), "one\ntwo.sim\n.\nthree\n");
    EXPECT_EQ(r.out, header + "\n\n2 simulations " + processing("one.sim") + cannotLoad);
    EXPECT_EQ(r.err, prompt + aborted);
    EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, EmptyStandardInput) {
    TempDir dir;
    // End of input closes the list just as a dot line does, giving a completed batch of 0 names.
    const ProcessResult r = runProcess(ENZOLT_EXE, {}, dir.path(), "");
    EXPECT_EQ(r.out, header + "\n\n0 simulations \n");
    EXPECT_EQ(r.err, prompt + allDone);
    EXPECT_EQ(r.status, 0);
}

TEST(CommandLine, HelpOptionPrintsUsageOnStandardOutput) {
    TempDir dir;
    const ProcessResult r = runEnzolt({"--help"}, dir.path());
    // Only the first usage line is compared, so the option descriptions after it can change
    // without breaking this test.
    EXPECT_EQ(r.out.rfind("usage: enzolt [OPTION...] [LIST [-d] | FILE.sim]\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(CommandLine, RefusedArgumentsGiveUsageAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string first;
    } cases[] = {
        {{"--bogus", "batch.lst"}, "enzolt: unknown option --bogus\n"},
        {{"model.sim", "-d"}, "enzolt: -d would delete the simulation file model.sim\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Both files exist, so the refusal can only come from the arguments, and finding them
        // afterwards shows that nothing was deleted.
        writeFile(dir.file("batch.lst"), "model\n");
        writeFile(dir.file("model.sim"), "not read\n");
        const ProcessResult r = runEnzolt(c.args, dir.path());
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.first + "usage: enzolt ", 0), 0u) << r.err;
        // Status 2 sets a refused command line apart from a batch that started and aborted, which
        // gives 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(fileExists(dir.file("model.sim")));
        EXPECT_TRUE(fileExists(dir.file("batch.lst")));
    }
}

TEST(CommandLine, SimulationFileRunsAsABatchOfOne) {
    // Read as a list, the model's lines would be taken for 30 file names.
    TempDir dir;
    const ProcessResult r = runEnzolt({"missing.sim"}, dir.path());
    // Same output as for a list holding the one name "missing", with no complaint about a file of
    // filenames.
    EXPECT_EQ(r.out, header + "\n\n1 simulation" + processing("missing.sim") + cannotLoad);
    EXPECT_EQ(r.err, aborted);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
