// Load results through the real executable: whole standard output and
// standard error, and the exit status, for a batch of two loadable files and
// for load failures (the message of the code, then the abort).
#include "modeltest.h"

namespace {

const std::string header = "ENZOLT 2.0 pc (c) the ENZOLT authors\nrelease 2.08\n";
const std::string allDone = "\a\nAll done.\n\n";
const std::string aborted = "\nENZOLT aborted.\n";

std::string processing(const std::string& name) { return "\n\nprocessing " + name + ": "; }

// The worked example with the time course, the steady state and the report off.
std::string quietExample() {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[18] = "0 0 100 10.0 1e-6 1e-12 1e-9 12 5 0";
    lines[19] = "0 0 0 0 0 0 0";
    return joinLines(lines);
}

std::string withLine(int line, const std::string& text) {
    auto lines = splitLines(quietExample());
    lines[static_cast<std::size_t>(line)] = text;
    return joinLines(lines);
}

ProcessResult runBatch(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list;
    for (const auto& [name, text] : files) {
        writeFile(dir.file(name + ".sim"), text);
        list += name + "\n";
    }
    writeFile(dir.file("batch.lst"), list);
    return runEnzolt({"batch.lst"}, dir.path());
}

TEST(LoadThroughTheProgram, TwoLoadableFiles) {
    TempDir dir;
    const ProcessResult r = runBatch(dir, {{"first", quietExample()}, {"second", quietExample()}});
    EXPECT_EQ(r.out, header + "\n\n2 simulations " + processing("first.sim") + processing("second.sim") + "\n");
    EXPECT_EQ(r.err, allDone);
    EXPECT_EQ(r.status, 0);
}

struct Failure {
    const char* what;
    std::string text;
    std::string message;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.what; }

class LoadFailure : public ::testing::TestWithParam<Failure> {};

// The first file loads, the second fails: its message, the abort, status 1,
// and the third file is never processed.
TEST_P(LoadFailure, MessageThenAbort) {
    TempDir dir;
    const ProcessResult r =
        runBatch(dir, {{"good", quietExample()}, {"bad", GetParam().text}, {"later", quietExample()}});
    EXPECT_EQ(r.out, header + "\n\n3 simulations " + processing("good.sim") + processing("bad.sim") + "\n" +
                         GetParam().message + "\n");
    EXPECT_EQ(r.err, aborted);
    EXPECT_EQ(r.status, 1);
}

const std::string SLOTS = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";

INSTANTIATE_TEST_SUITE_P(
    Codes, LoadFailure,
    ::testing::Values(
        Failure{"bad stoichiometry", withLine(3, "1 x"), "  * Error in topology: bad stoicheiometry matrix."},
        Failure{"missing kinetic constant", withLine(14, "removal\n"),
                "  * Error in parameters: kinetic constant missing."},
        Failure{"type 0", withLine(5, "0 0 supply"), "  * Topology file incomplete."},
        Failure{"slot beyond the metabolites", withLine(8, "-1 3" + SLOTS),
                "  * Error in topology: bad interaction loop matrix."},
        Failure{"malformed definition block",
                withLine(6, "35 0 removal")
                    .replace(quietExample().find("0 Z\n") + 4, 0, "\fbroken\n1 1 0 0 1 1 0 0\nX 0 0 0,\n1 S\n"),
                "  * Error in file I/O: unable to load."},
        Failure{"negative npoints", withLine(18, "0 0 -1 10.0 1e-6 1e-12 1e-9 12 5 0"),
                "  * Error in parameters: invalid option."}),
    [](const ::testing::TestParamInfo<Failure>& info) { return "case" + std::to_string(info.index); });

}  // namespace
