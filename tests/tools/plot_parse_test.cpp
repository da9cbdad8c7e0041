// Reading column files in every layout the program writes: the program's
// own time-course and data files for every separator, title placement and
// quoting, scans with several blocks, and malformed input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "tools/plot/columnfile.h"

namespace {

ColumnFile parse(const std::string& text) {
    ColumnFile f;
    std::string error;
    EXPECT_TRUE(readColumnFile(text, f, error)) << error;
    return f;
}

std::string parseError(const std::string& text) {
    ColumnFile f;
    std::string error;
    EXPECT_FALSE(readColumnFile(text, f, error)) << text;
    return error;
}

// Replaces the whole line that starts with `start`.
std::string replaceLine(const std::string& text, const std::string& start, const std::string& line) {
    const size_t at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at + 1) + line + text.substr(end);
}

// The grid-scan example (3 x 5 runs) with its time course on and the given
// data-file layout options; returns the time-course and data files.
struct Outputs {
    std::string dyn, dat;
};
Outputs runGridScan(int sep, int width, int titles, int quote) {
    std::string sim = readFile(sourcePath("examples/grid-scan.sim"));
    sim = replaceLine(sim, "0 0 50 50.0 ", "0 1 4 2.0 1e-6 1e-12 1e-9 12 5 1");
    sim = replaceLine(sim, "1 1 12 0 0 1 9 0 1",
                      "1 " + std::to_string(sep) + " " + std::to_string(width) + " " + std::to_string(titles) +
                          " 0 1 9 0 " + std::to_string(quote));
    TempDir dir;
    writeFile(dir.file("grid-scan.sim"), sim);
    writeFile(dir.file("list.txt"), "grid-scan.sim\n");
    const ProcessResult r = runEnzolt({"list.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return Outputs{readFile(dir.file("grid-scan.dyn")), readFile(dir.file("grid-scan.csv"))};
}

const std::vector<std::string> DATA_TITLES = {"X0", "E1 Vf", "S1", "S2", "S3", "J", "CJ E1", "CJ E2", "CJ E4"};

std::vector<std::string> numberedTitles(size_t n) {
    std::vector<std::string> t;
    for (size_t k = 1; k <= n; ++k) t.push_back("column " + std::to_string(k));
    return t;
}

void expectSameValues(const ColumnFile& a, const ColumnFile& b, double relative, const std::string& what) {
    ASSERT_EQ(a.blocks.size(), b.blocks.size()) << what;
    for (size_t i = 0; i < a.blocks.size(); ++i) {
        ASSERT_EQ(a.blocks[i].rows(), b.blocks[i].rows()) << what << " block " << i;
        for (size_t r = 0; r < a.blocks[i].rows(); ++r) {
            ASSERT_EQ(a.blocks[i].columns, b.blocks[i].columns) << what;
            for (size_t c = 0; c < a.blocks[i].columns; ++c) {
                const double x = a.blocks[i].at(r, c), y = b.blocks[i].at(r, c);
                EXPECT_LE(std::fabs(x - y), relative * std::fabs(x) + 1e-300)
                    << what << " " << i << " " << r << " " << c;
            }
        }
    }
}

}  // namespace

// Every layout of both files against the reference layout (blanks, titles
// first, no quotes, width 12). The time course: 15 blocks of 6 lines, time
// then the three internal concentrations and the four rates. The data file:
// the 3 x 5 grid as 3 blocks of 5 lines with 9 columns.
TEST(PlotParse, EveryLayoutOfTheProgramsFiles) {
    const Outputs reference = runGridScan(0, 12, 0, 0);
    const ColumnFile refDyn = parse(reference.dyn), refDat = parse(reference.dat);
    ASSERT_EQ(refDyn.blocks.size(), 15u);
    const std::vector<std::string> dynTitles = {"time", "[S1]", "[S2]", "[S3]", "J(E1)", "J(E2)", "J(E3)", "J(E4)"};
    for (const ColumnBlock& b : refDyn.blocks) {
        EXPECT_EQ(b.titles, dynTitles);
        EXPECT_EQ(b.rows(), 6u);
        EXPECT_EQ(b.at(0, 0), 0.0);
    }
    ASSERT_EQ(refDat.blocks.size(), 3u);
    for (const ColumnBlock& b : refDat.blocks) {
        EXPECT_EQ(b.titles, DATA_TITLES);
        EXPECT_EQ(b.rows(), 5u);
    }
    EXPECT_EQ(refDat.blocks[1].at(2, 0), 3.0);  // X0 of the third run of the second block
    EXPECT_EQ(refDat.blocks[2].at(0, 1), 100.0);

    struct Layout {
        int sep, width, titles, quote;
        char dynSep, datSep;
    };
    const Layout layouts[] = {
        {0, 12, 1, 0, ' ', ' '},   {0, 12, 2, 0, ' ', ' '},   {0, 12, 0, 1, ' ', ' '},   {0, 12, 1, 1, ' ', ' '},
        {1, 12, 0, 0, ',', ','},   {1, 12, 1, 0, ',', ','},   {1, 12, 2, 0, ',', ','},   {1, 12, 0, 1, ',', ','},
        {1, 12, 1, 1, ',', ','},   {2, 12, 0, 0, '\t', '\t'}, {2, 12, 1, 0, '\t', '\t'}, {2, 12, 2, 0, '\t', '\t'},
        {2, 12, 0, 1, '\t', '\t'}, {2, 12, 1, 1, '\t', '\t'}, {5, 12, 0, 0, '\t', ' '},  {5, 12, 1, 1, '\t', ' '},
        {0, 16, 0, 0, ' ', ' '},   {0, 16, 1, 1, ' ', ' '},   {1, 16, 1, 0, ',', ','},
    };
    for (const Layout& l : layouts) {
        const std::string what = "sep " + std::to_string(l.sep) + " width " + std::to_string(l.width) + " titles " +
                                 std::to_string(l.titles) + " quote " + std::to_string(l.quote);
        const Outputs out = runGridScan(l.sep, l.width, l.titles, l.quote);
        const ColumnFile dyn = parse(out.dyn), dat = parse(out.dat);
        EXPECT_EQ(dyn.separator, l.dynSep) << what;
        EXPECT_EQ(dat.separator, l.datSep) << what;
        const double tolerance = l.width == 12 ? 0.0 : 1e-4;  // the reference has five significant digits
        expectSameValues(refDyn, dyn, tolerance, what + " (time course)");
        expectSameValues(refDat, dat, tolerance, what + " (data file)");
        for (const ColumnBlock& b : dyn.blocks)
            EXPECT_EQ(b.titles, l.titles == 2 ? numberedTitles(8) : dynTitles) << what;
        for (const ColumnBlock& b : dat.blocks)
            EXPECT_EQ(b.titles, l.titles == 2 ? numberedTitles(9) : DATA_TITLES) << what;
    }

    // Narrow cells: one digit after the point, titles cut to 7 characters.
    const Outputs narrow = runGridScan(0, 9, 0, 0);
    const ColumnFile dyn = parse(narrow.dyn), dat = parse(narrow.dat);
    expectSameValues(refDyn, dyn, 0.05, "width 9 (time course)");
    expectSameValues(refDat, dat, 0.05, "width 9 (data file)");
    EXPECT_EQ(dat.blocks[0].titles, DATA_TITLES);
}

// Every time-course and data file of the example gallery.
TEST(PlotParse, ExampleBatchOutputs) {
    TempDir dir;
    std::string list;
    for (const char* name : {"two-step", "linear-pathway", "branched", "cofactor-cycle", "two-cycles", "feedback",
                             "udf", "stiff", "grid-scan", "random-scan"}) {
        writeFile(dir.file(std::string(name) + ".sim"), readFile(sourcePath("examples/" + std::string(name) + ".sim")));
        list += std::string(name) + ".sim\n";
    }
    writeFile(dir.file("list.txt"), list);
    const ProcessResult r = runEnzolt({"list.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* name :
         {"two-step", "linear-pathway", "branched", "cofactor-cycle", "two-cycles", "feedback", "udf", "stiff"}) {
        const ColumnFile f = parse(readFile(dir.file(std::string(name) + ".dyn")));
        ASSERT_EQ(f.blocks.size(), 1u) << name;
        const ColumnBlock& b = f.blocks[0];
        EXPECT_EQ(b.titles[0], "time") << name;
        EXPECT_GE(b.rows(), 20u) << name;
        for (size_t k = 1; k < b.titles.size(); ++k)
            EXPECT_TRUE(b.titles[k][0] == '[' || b.titles[k].compare(0, 2, "J(") == 0) << name << ": " << b.titles[k];
        for (size_t i = 1; i < b.rows(); ++i) EXPECT_GT(b.at(i, 0), b.at(i - 1, 0)) << name;
    }
    const ColumnFile two = parse(readFile(dir.file("two-step.dyn")));
    EXPECT_EQ(two.blocks[0].titles, (std::vector<std::string>{"time", "[A]", "J(supply)", "J(removal)"}));
    const ColumnFile grid = parse(readFile(dir.file("grid-scan.csv")));
    EXPECT_EQ(grid.blocks.size(), 3u);
    EXPECT_EQ(grid.blocks[0].titles, DATA_TITLES);
    const ColumnFile random = parse(readFile(dir.file("random-scan.csv")));
    ASSERT_EQ(random.blocks.size(), 1u);
    EXPECT_EQ(random.blocks[0].rows(), 50u);
}

// Layouts written by hand: what other tools may leave of a file.
TEST(PlotParse, HandWrittenLayouts) {
    // titles whose trailing padding an editor removed: cells from the data line
    ColumnFile f = parse("time         [A]          J(my step)\n 0.0000e+00   1.0000e+00   2.0000e+00 \n");
    EXPECT_EQ(f.blocks[0].titles, (std::vector<std::string>{"time", "[A]", "J(my step)"}));
    // CR LF line ends, titles at the end, two blocks
    f = parse(" 1.0e+00 , 2.0e+00\r\n 2.0e+00 , nan\r\n\r\n 3.0e+00 , 4.0e+00\r\n\"x\",\"y z\"\r\n");
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[0].titles, (std::vector<std::string>{"x", "y z"}));
    EXPECT_EQ(f.blocks[1].titles, (std::vector<std::string>{"x", "y z"}));
    EXPECT_TRUE(std::isnan(f.blocks[0].at(1, 1)));
    EXPECT_EQ(f.blocks[1].firstLine, 4);
    // a failed time course leaves no closing titles: its lines end where time goes back
    f = parse("0 1\n1 2\n2 3\n0 1\n1 5\ntime [A]\n");
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[0].rows(), 3u);
    EXPECT_EQ(f.blocks[1].rows(), 2u);
    EXPECT_EQ(f.blocks[1].firstLine, 4);
    // titles at the start stay with every later block (data file of a grid scan)
    f = parse("a b\n1 2\n\n3 4\n");
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1].titles, (std::vector<std::string>{"a", "b"}));
    // appended data files: each title line starts its own part
    f = parse("a b\n1 2\nc d e\n3 4 5\n");
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1].titles, (std::vector<std::string>{"c", "d", "e"}));
    // no titles
    f = parse("1\t2\n3\t4\n");
    EXPECT_EQ(f.separator, '\t');
    EXPECT_EQ(f.blocks[0].titles, (std::vector<std::string>{"column 1", "column 2"}));
}

TEST(PlotParse, MalformedInput) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"", "the file is empty"},
        {"\n  \n\t\n", "the file is empty"},
        {"time [A]\n", "no data lines: the file holds only titles"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "line 2, column 1: '\\x1a' is not a number"},
        {"1 2 3\n4 5\n", "line 2: 2 values, but line 1 has 3"},
        {"a b c\n1 2\n", "line 1: 3 titles, but the data lines from line 2 have 2 values"},
        {"1 2\nfoo bar\n3 4\n", "line 2, column 1: 'foo' is not a number"},
        {"1,2\n3,x\n5,6\n", "line 2, column 2: 'x' is not a number"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

// A line that is not at the place of the titles must hold a number in every
// cell: a word or a control byte where a number belongs is refused with its
// line and column, in every place of the titles, not taken for new titles.
TEST(PlotParse, EveryOtherLineHoldsNumbers) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"time [A] J(R)\n0 1 2\n1 one 3\n2 3 4\n", "line 3, column 2: 'one' is not a number"},
        {std::string("time [A] J(R)\n0 1 2\n1 \0 3\n2 3 4\n", 29), "line 3, column 2: '\\x00' is not a number"},
        {std::string("time [A]\n0 1\n1 2\0003\n", 20), "line 3, column 2: '2\\x003' is not a number"},
        {"time [A]\n0 1\n1 one\n", "line 3, column 2: 'one' is not a number"},
        {"0 1 2\n1 one 3\n2 3 4\ntime [A] J(R)\n", "line 2, column 2: 'one' is not a number"},
        {"time [A]\n0 1\n1 2\n\ntime [A]\n0 1\nx 2\n\n", "line 7, column 1: 'x' is not a number"},
        {"0 1\n1 2\ntime [A]\n\n0 one\n1 2\ntime [A]\n\n", "line 5, column 2: 'one' is not a number"},
        {"a b\n1 2\n\nx 4\n5 6\n", "line 4, column 1: 'x' is not a number"},
        {"a,b\n1,2\n3,\n", "line 3, column 2: '' is not a number"},
        {"a\tb\n1\t2\n3\t\"4\"\n", "line 3, column 2: '\"4\"' is not a number"},
        {"1 2\n3 " + std::string(60, 'z') + "\n5 6\n",
         "line 2, column 2: 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...' is not a number"},
        {"a b\n1 2\nc d e\n3 4\n", "line 3: 3 titles, but the data lines from line 4 have 2 values"},
        {"a b c\n1 2 3\n4 one\n5 6 7\n", "line 3, column 2: 'one' is not a number"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

// Title lines by their place: repeated at every block of a time course,
// made only of numbers where the place is given, "inf" and "nan" as data.
TEST(PlotParse, TitlesByTheirPlace) {
    ColumnFile f;
    std::string error;
    ASSERT_TRUE(readColumnFile("1 2\n 1.0e+00  2.0e+00\n\n 3.0e+00  4.0e+00\n", f, error, TitlePlace::First)) << error;
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1].titles, (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(readColumnFile("1 2\n0 1\n\n1 2\n0 5\n", f, error, TitlePlace::First)) << error;
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1].at(0, 1), 5.0);
    ASSERT_TRUE(readColumnFile("0 1\n1 2\n\"3\" \"4\"\n", f, error, TitlePlace::Last)) << error;
    EXPECT_EQ(f.blocks[0].titles, (std::vector<std::string>{"3", "4"}));
    ASSERT_TRUE(readColumnFile("1 2\n3 4\n", f, error, TitlePlace::None)) << error;
    EXPECT_EQ(f.blocks[0].rows(), 2u);
    // titles of which some look like numbers, with titles first or last
    f = parse("X0 2 S1\n1 2 3\n\n4 5 6\nX0 2 S1\n");
    EXPECT_EQ(f.blocks[1].titles, (std::vector<std::string>{"X0", "2", "S1"}));
    f = parse("1 2 3\n4 5 6\nX0 2 S1\n");
    EXPECT_EQ(f.blocks[0].titles, (std::vector<std::string>{"X0", "2", "S1"}));
    // an appended part whose titles hold a number: another count of columns
    f = parse("a b\n1 2\nc 2 e\n3 4 5\n");
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1].titles, (std::vector<std::string>{"c", "2", "e"}));
    // the values the program writes for overflows and invalid results
    f = parse("time [A] [B] [C]\n 0.0e+00  inf -inf  nan\n 1.0e+00 -nan  1.0e+00  2.0e+00\n");
    EXPECT_TRUE(std::isinf(f.blocks[0].at(0, 1)));
    EXPECT_TRUE(std::isinf(f.blocks[0].at(0, 2)));
    EXPECT_TRUE(std::isnan(f.blocks[0].at(0, 3)));
    EXPECT_TRUE(std::isnan(f.blocks[0].at(1, 1)));
}
