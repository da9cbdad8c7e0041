// enzolt-plot charts: read back with a standard XML parser (one path per drawn
// column with one point per drawable row), the example batch through
// plot-examples.sh, refusals, and a rendering by headless Chromium.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "tools/plot/columnfile.h"

namespace {

// The children are started by absolute path. Chromium is optional and its test is skipped without
// it, but every chart summary needs Python, so without it the tests here that read a chart fail.
const char* const PYTHON = "/usr/bin/python3";
const char* const CHROMIUM = "/usr/bin/chromium";

// The summary of an SVG file by tests/tools/scripts/svgsummary.py.
std::string svgSummary(const std::string& svg) {
    // The child runs in the test's own folder, so svg has to be a full path such as TempDir::file
    // returns. A script failure is reported without stopping the test, and the caller then
    // compares whatever text came out.
    const ProcessResult r = runProcess(PYTHON, {sourcePath("tests/tools/scripts/svgsummary.py"), svg}, ".");
    EXPECT_EQ(r.status, 0) << svg << ": " << r.err;
    return r.out;
}

// Running in cwd lets the arguments be bare file names. The default output then lands in that
// folder, and the messages name the file just as it was given, which the exact comparisons of
// standard error rely on.
ProcessResult plot(const std::vector<std::string>& args, const std::string& cwd) {
    return runProcess(ENZOLT_PLOT_EXE, args, cwd);
}

// Each name is the stem of a .sim, a .dyn and an .svg file. A new entry needs examples/<name>.sim,
// and its time course must meet what ExampleBatch expects: unbroken concentration curves, and mM
// as the unit unless the name is "stiff".
const char* const EXAMPLES[] = {"two-step",   "linear-pathway", "branched", "cofactor-cycle",
                                "two-cycles", "feedback",       "udf",      "stiff"};

// Runs the example models (time courses) in dir.
void runExamples(const TempDir& dir) {
    std::string list;
    for (const char* name : EXAMPLES) {
        writeFile(dir.file(std::string(name) + ".sim"), readFile(sourcePath("examples/" + std::string(name) + ".sim")));
        list += std::string(name) + ".sim\n";
    }
    writeFile(dir.file("list.txt"), list);
    const ProcessResult r = runEnzolt({"list.txt"}, dir.path());
    // A fatal assertion leaves only this helper, not the test that called it. After a failed batch
    // the caller goes on and fails again on the missing time courses, so the first failure is the
    // one to read.
    ASSERT_EQ(r.status, 0) << r.out;
}

}  // namespace

// Draws one file of two blocks in four ways: a panel per block, both blocks overlaid on a
// logarithmic axis, a single column overlaid, and one column against another. The first two
// compare the whole summary, the last two only a part of it.
TEST(PlotChart, PanelsPathsAndLegends) {
    TempDir dir;
    // The data are copied because the chart is written next to them under the same stem, here
    // scan.svg, which would otherwise end up in the source tree.
    writeFile(dir.file("scan.dyn"), readFile(sourcePath("tests/tools/data/scan.dyn")));
    ProcessResult r = plot({"scan.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // A value that is not finite costs only its own point: the run still succeeds and says so on
    // standard error.
    EXPECT_EQ(r.err, "enzolt-plot: scan.dyn: note: block 2, column '[A]': 1 of 3 points left out (not finite)\n");
    // In block 2 the lost value is the middle one of three, so [A] keeps 2 points in 2 stretches.
    // Each stretch is a single point, through which no line can be drawn, hence the two "lone
    // point" entries. Without -y only the concentrations are drawn, not column 4. The escaped
    // bytes are a dash in UTF-8.
    EXPECT_EQ(svgSummary(dir.file("scan.svg")),
              "svg 783.20 x 920.00\n"
              "panel 1\n"
              "  panel-title: scan.dyn \xe2\x80\x94 block 1 of 2\n"
              "  x-ticks: 0 0.5 1 1.5 2\n"
              "  y-ticks: 0 0.2 0.4 0.6 0.8 1\n"
              "  x-label: time\n"
              "  y-label: concentration\n"
              "  path block 1 column 2 ([A]): 3 points, 1 stretches, says 3\n"
              "  path block 1 column 3 ([B]): 3 points, 1 stretches, says 3\n"
              "  legend-entry: [A]\n"
              "  legend-entry: [B]\n"
              "panel 2\n"
              "  panel-title: scan.dyn \xe2\x80\x94 block 2 of 2\n"
              "  x-ticks: 0 0.5 1 1.5 2\n"
              "  y-ticks: 0 0.5 1 1.5 2\n"
              "  x-label: time\n"
              "  y-label: concentration\n"
              "  path block 2 column 2 ([A]): 2 points, 2 stretches, says 2\n"
              "  lone point\n"
              "  lone point\n"
              "  path block 2 column 3 ([B]): 3 points, 1 stretches, says 3\n"
              "  legend-entry: [A]\n"
              "  legend-entry: [B]\n");

    // The list after -y is split at commas, and A finds the title [A] without its brackets. The
    // title holds characters that XML reserves, so the parser gets it back intact only if it was
    // escaped. With "-o -" the chart goes to standard output and is saved below for the summary.
    r = plot({"--overlay", "--logy", "-y", "A,J(step one)", "--style", "both", "--title", "Two & <runs>", "-o", "-",
              "scan.dyn"},
             dir.path());
    EXPECT_EQ(r.status, 0);
    writeFile(dir.file("overlay.svg"), r.out);
    // Two columns in two blocks give four paths but only two legend entries, one for each column.
    // A concentration and a rate share the axis, so its label is the neutral "value".
    EXPECT_EQ(svgSummary(dir.file("overlay.svg")),
              "svg 840.80 x 448.00\n"
              "panel 1\n"
              "  panel-title: Two & <runs> \xe2\x80\x94 2 blocks\n"
              "  x-ticks: 0 0.5 1 1.5 2\n"
              "  y-ticks: 0.1 1 10\n"
              "  x-label: time\n"
              "  y-label: value\n"
              "  path block 1 column 2 ([A]): 3 points, 1 stretches, says 3\n"
              "  path block 1 column 4 (J(step one)): 3 points, 1 stretches, says 3\n"
              "  path block 2 column 2 ([A]): 2 points, 2 stretches, says 2\n"
              "  path block 2 column 4 (J(step one)): 3 points, 1 stretches, says 3\n"
              "  legend-entry: [A]\n"
              "  legend-entry: J(step one)\n");

    // With a single column overlaid, the column name would not tell the curves apart, so here the
    // legend adds the block number.
    r = plot({"--overlay", "-y", "B", "-o", "family.svg", "scan.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(svgSummary(dir.file("family.svg"))
                  .find("  legend-entry: [B] \xe2\x80\x94 block 1\n  legend-entry: [B] \xe2\x80\x94 block 2\n"),
              std::string::npos);

    // The x column is chosen by title and the y column by number, counted from 1, so 4 is J(step
    // one). Labels given by hand replace the derived ones.
    r = plot({"-x", "B", "-y", "4", "--xlabel", "B (mM)", "--ylabel", "J (mM/s)", "-o", "flux.svg", "scan.dyn"},
             dir.path());
    EXPECT_EQ(r.status, 0);
    const std::string summary = svgSummary(dir.file("flux.svg"));
    EXPECT_NE(summary.find("  x-ticks: 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n"
                           "  y-ticks: 0.1 0.15 0.2 0.25 0.3 0.35 0.4 0.45 0.5\n"
                           "  x-label: B (mM)\n"
                           "  y-label: J (mM/s)\n"
                           "  path block 1 column 4 (J(step one)): 3 points, 1 stretches, says 3\n"),
              std::string::npos)
        << summary;
}

// Every time course of the example batch, drawn by plot-examples.sh: one
// path per concentration with one point per output time.
TEST(PlotChart, ExampleBatch) {
    TempDir dir;
    runExamples(dir);
    const ProcessResult r =
        runProcess("/bin/sh", {sourcePath("tools/plot/plot-examples.sh"), dir.path(), ENZOLT_PLOT_EXE}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // Standard error must be empty, so even a note about a left-out point in one of the examples
    // fails the test.
    EXPECT_EQ(r.err, "");
    for (const char* name : EXAMPLES) {
        EXPECT_NE(r.out.find(dir.file(std::string(name) + ".svg") + "\n"), std::string::npos) << name;
        ColumnFile file;
        std::string error;
        // The time course is read with the plot tool's own reader, so the expected point counts
        // follow the run's actual rows. The assertion is fatal because blocks[0] is used next.
        ASSERT_TRUE(readColumnFile(readFile(dir.file(std::string(name) + ".dyn")), file, error)) << error;
        const ColumnBlock& b = file.blocks[0];
        // Column 0 is the time axis, so the loop starts at 1, and only titles in square brackets
        // are concentrations. The chart counts columns from 1: [A] at k = 1 with 11 rows gives
        // "column 2 ([A]): 11 points, 1 stretches, says 11".
        std::string paths;
        for (size_t k = 1; k < b.titles.size(); ++k)
            if (b.titles[k][0] == '[')
                paths += "  path block 1 column " + std::to_string(k + 1) + " (" + b.titles[k] +
                         "): " + std::to_string(b.rows()) + " points, 1 stretches, says " + std::to_string(b.rows()) +
                         "\n";
        const std::string summary = svgSummary(dir.file(std::string(name) + ".svg"));
        // the model beside the time course gives the axes their units
        EXPECT_NE(summary.find("  x-label: time ("), std::string::npos) << name << "\n" << summary;
        // The text searched for starts at the bracket that closes the time unit, so any time unit
        // passes while the concentration unit is fixed. The paths must follow the label directly
        // and in column order.
        EXPECT_NE(summary.find(")\n  y-label: concentration (" +
                               std::string(name == std::string("stiff") ? "mol/l" : "mM") + ")\n" + paths),
                  std::string::npos)
            << name << "\n"
            << summary;
    }
}

// A refusal prints its message on standard error, nothing on standard output, and leaves no chart
// behind. Status 1 stands for a file or column that cannot be used, 2 for a wrong option value.
TEST(PlotChart, Refusals) {
    TempDir dir;
    writeFile(dir.file("empty.dyn"), "");
    writeFile(dir.file("titles.dyn"), "time [A]\n");
    writeFile(dir.file("ragged.dat"), "1 2 3\n4 5\n");
    // Only the y values are negative, so these data are refused because of --logy and not for
    // their form.
    writeFile(dir.file("negative.dyn"), "time [A]\n0 -1\n1 -2\n");
    writeFile(dir.file("one.dat"), "1\n2\n");
    writeFile(dir.file("scan.dyn"), readFile(sourcePath("tests/tools/data/scan.dyn")));
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    // Column 5 is one past the last of the four in scan.dyn, the nearest number that has to be
    // refused. Both column messages list the titles to choose from.
    const Case cases[] = {
        {{"empty.dyn"}, "enzolt-plot: empty.dyn: the file is empty\n", 1},
        {{"titles.dyn"}, "enzolt-plot: titles.dyn: no data lines: the file holds only titles\n", 1},
        {{"ragged.dat"}, "enzolt-plot: ragged.dat: line 2: 2 values, but line 1 has 3\n", 1},
        {{"--logy", "negative.dyn"},
         "enzolt-plot: negative.dyn: nothing to draw: the chosen columns hold no finite positive values for the "
         "logarithmic axes\n",
         1},
        {{"one.dat"}, "enzolt-plot: one.dat: the file has only one column: nothing to draw against it\n", 1},
        {{"-y", "C", "scan.dyn"},
         "enzolt-plot: scan.dyn: no column 'C' (the columns are time, [A], [B], J(step one); numbers count from 1)\n",
         1},
        {{"-y", "5", "scan.dyn"},
         "enzolt-plot: scan.dyn: no column '5' (the columns are time, [A], [B], J(step one); numbers count from 1)\n",
         1},
        {{"missing.dyn"}, "enzolt-plot: cannot read missing.dyn\n", 1},
    };
    for (const Case& c : cases) {
        const ProcessResult r = plot(c.args, dir.path());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
    }
    // Each name is the default output of one of the inputs above, so a chart begun before its
    // input was checked would show up here.
    for (const char* svg : {"empty.svg", "titles.svg", "ragged.svg", "negative.svg", "one.svg", "scan.svg"})
        EXPECT_FALSE(fileExists(dir.file(svg))) << svg;

    const ProcessResult r = plot({"--style", "dots", "scan.dyn"}, dir.path());
    // 48 is the length of the expected text. Only the start is compared, which leaves whatever
    // follows it free to change.
    EXPECT_EQ(r.err.substr(0, 48), "enzolt-plot: --style takes lines, points or both");
    EXPECT_EQ(r.status, 2);
}

// The charts of the example batch as a browser draws them: each series'
// colour is on the picture in quantity (lines drawn), and so is black (frame,
// ticks and text).
TEST(PlotChart, RenderedByChromium) {
    // Skipping comes first, so a machine without the browser does not spend time on the example
    // batch either.
    if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    // The browser gets a profile folder of its own, so the run neither depends on nor alters the
    // user's profile.
    TempDir dir, profile;
    runExamples(dir);
    struct Chart {
        const char* name;
        std::vector<std::string> colours;
    };
    // The colours are listed in series order: one curve uses the first, and the three of the
    // linear pathway use the first three.
    const Chart charts[] = {{"two-step", {"#1f77b4"}}, {"linear-pathway", {"#1f77b4", "#d62728", "#2ca02c"}}};
    for (const Chart& c : charts) {
        const std::string svg = dir.file(std::string(c.name) + ".svg"), png = dir.file(std::string(c.name) + ".png");
        ASSERT_EQ(plot({std::string(c.name) + ".dyn"}, dir.path()).status, 0);
        std::vector<std::string> args = {"--headless",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profile.path(),
                                         "--window-size=800,480",
                                         "--screenshot=" + png};
        // Chromium refuses to start as root while its sandbox is on, as happens in many
        // containers. Other users keep the sandbox.
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("file://" + svg);
        const ProcessResult shot = runProcess(CHROMIUM, args, dir.path());
        // The picture itself is the proof, so its existence is checked rather than the browser's
        // exit status, and the browser's messages are shown if it is absent.
        ASSERT_TRUE(fileExists(png)) << shot.err;
        std::vector<std::string> count = {sourcePath("tests/tools/scripts/pngcolours.py"), png};
        for (const std::string& colour : c.colours) count.push_back(colour);
        count.push_back("#000000");
        const ProcessResult pixels = runProcess(PYTHON, count, dir.path());
        ASSERT_EQ(pixels.status, 0) << pixels.err;
        // The script prints pairs of a colour and its pixel count. The bound of 300 asks for drawn
        // lines, not a few stray pixels.
        std::istringstream in(pixels.out);
        std::string colour;
        long n = 0;
        while (in >> colour >> n) EXPECT_GT(n, 300) << c.name << " " << colour;
    }
}

// A column title that several columns share names none of them: it is
// refused with their numbers, and a number chooses one. Titles match without
// the padding written inside their quotes, and without blanks around the
// wanted title.
TEST(PlotChart, SharedTitlesNeedANumber) {
    TempDir dir;
    // Columns 3 and 4 have the same title but different values. The shorter titles are padded with
    // blanks inside their quotes up to the 12 characters that J(Reaction1) fills exactly.
    writeFile(dir.file("cut.dyn"),
              "\"time        \",\"[A]         \",\"J(Reaction1)\",\"J(Reaction1)\"\n"
              " 0.00000e+00, 1.00000e+00, 2.00000e+00, 3.00000e+00\n"
              " 1.00000e+00, 2.00000e+00, 3.00000e+00, 5.00000e+00\n");
    for (const char* wanted : {"J(Reaction1)", "Reaction1"}) {
        const ProcessResult r = plot({"-y", wanted, "cut.dyn"}, dir.path());
        EXPECT_EQ(r.err,
                  "enzolt-plot: cut.dyn: columns 3 and 4 share the title 'J(Reaction1)': choose one by its number\n");
        EXPECT_EQ(r.status, 1);
    }
    // The x axis follows the same rule as the y columns: a shared title is refused.
    EXPECT_EQ(plot({"-x", "J(Reaction1)", "cut.dyn"}, dir.path()).status, 1);
    ProcessResult r = plot({"-y", "4", "-o", "four.svg", "cut.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(svgSummary(dir.file("four.svg")).find("  path block 1 column 4 (J(Reaction1)): 2 points"),
              std::string::npos);
    r = plot({"-y", " [A] ", "-o", "a.svg", "cut.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(svgSummary(dir.file("a.svg")).find("  path block 1 column 2 ([A]): 2 points"), std::string::npos);
    // The full names of which both titles are cut still need a number.
    EXPECT_EQ(plot({"-y", "J(Reaction12)", "cut.dyn"}, dir.path()).status, 1);
}

// A title cut to the column width is found by the full name it was cut
// from, as the step or metabolite is named, or with its brackets.
TEST(PlotChart, CutTitlesByTheFullName) {
    TempDir dir;
    // The third title has lost the end of its name together with the closing bracket, while J(PFK)
    // is complete and only padded.
    writeFile(dir.file("cut.dyn"),
              "\"time        \",\"[A]         \",\"J(HK hexoki\",\"J(PFK)      \"\n"
              " 0.00000e+00, 1.00000e+00, 2.00000e+00, 3.00000e+00\n"
              " 1.00000e+00, 2.00000e+00, 3.00000e+00, 5.00000e+00\n");
    for (const char* wanted : {"J(HK hexokinase)", "HK hexokinase"}) {
        const ProcessResult r = plot({"-y", wanted, "-o", "hk.svg", "cut.dyn"}, dir.path());
        EXPECT_EQ(r.status, 0) << wanted << ": " << r.err;
        // The chart keeps the title as the file has it, so the one closing bracket here belongs to
        // the summary line, not to the title.
        EXPECT_NE(svgSummary(dir.file("hk.svg")).find("  path block 1 column 3 (J(HK hexoki): 2 points"),
                  std::string::npos)
            << wanted;
    }
    // A name that only begins with a title shorter than the width is no match.
    EXPECT_EQ(plot({"-y", "PFK2", "cut.dyn"}, dir.path()).status, 1);
}

// More than 50 blocks share one panel, with a note, and the legend names the
// columns, not the blocks; at most 50 get one panel each.
TEST(PlotChart, ManyBlocksInOnePanel) {
    TempDir dir;
    // 50 is the last count that still gets a panel for each block, 51 the first that is overlaid.
    for (int blocks : {50, 51}) {
        std::string text;
        // Every block has two rows, and the second value of [B] is nan, so each block gives rise
        // to one note about a left-out point.
        for (int b = 0; b < blocks; ++b)
            text +=
                "time         [A]          [B]         \n 0.00000e+00  1.00000e+00  2.00000e+00\n"
                " 1.00000e+00  " +
                std::to_string(b) + ".00000e+00  nan\n\n";
        writeFile(dir.file("scan.dyn"), text);
        const ProcessResult r = plot({"scan.dyn"}, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string summary = svgSummary(dir.file("scan.svg"));
        size_t panels = 0, legend = 0;
        // The line break and the blank in the pattern keep the indented "panel-title" lines from
        // being counted. The first panel is found too, because the "svg" line stands before it.
        for (size_t at = summary.find("\npanel "); at != std::string::npos; at = summary.find("\npanel ", at + 1))
            ++panels;
        for (size_t at = summary.find("legend-entry"); at != std::string::npos;
             at = summary.find("legend-entry", at + 1))
            ++legend;
        if (blocks == 50) {
            EXPECT_EQ(panels, 50u);
            EXPECT_EQ(r.err.find("overlaid"), std::string::npos);
        } else {
            EXPECT_EQ(panels, 1u);
            // 51 blocks of two columns make 102 curves, but the legend has only one entry for each
            // column.
            EXPECT_EQ(legend, 2u);
            EXPECT_NE(summary.find("panel-title: scan.dyn \xe2\x80\x94 51 blocks"), std::string::npos) << summary;
            // Position 0 means that standard error begins with this text: the panel note first,
            // then the value notes from block 1 on. Of the 51 value notes 32 are only counted, so
            // 19 are printed, 20 notes with the one about the panel.
            EXPECT_EQ(r.err.find("enzolt-plot: scan.dyn: note: 51 blocks are drawn overlaid in one panel (more than 50 "
                                 "panels)\nenzolt-plot: scan.dyn: note: block 1, column '[B]'"),
                      0u);
            // one note per block with a value left out, then one that counts the rest
            EXPECT_NE(r.err.find("note: 32 more notes like these are left out\n"), std::string::npos) << r.err;
        }
    }
}

// 200,000 blocks (the first 100,000 time courses failed: no titles, no empty
// line, time going back) read and drawn in linear time and memory: within a
// few seconds, in at most a few times the file's size.
TEST(PlotChart, LargeFilesInLinearTime) {
    TempDir dir;
    std::string text;
    const std::string titles = "time         [A]          J(supply)   \n";
    char line[80];
    for (int b = 0; b < 200000; ++b) {
        // Each block has the times 0, 0.5 and 1, so the next block's 0 is the step back that
        // separates blocks without titles. A row is 39 characters with its line break, well within
        // the buffer.
        for (int i = 0; i < 3; ++i) {
            std::snprintf(line, sizeof line, "% .5e % .5e % .5e\n", 0.5 * i, 1e-3 * b + i, 1.0);
            text += line;
        }
        // Titles and an empty line come after a block's rows and so ahead of the next block's. The
        // file therefore ends with titles that have no rows, which must not count as another
        // block: 200000 are expected.
        if (b >= 100000) text += titles + "\n";
    }
    writeFile(dir.file("big.dyn"), text);
    const auto start = std::chrono::steady_clock::now();
    // The time limit makes a run whose cost grows with the square of the size end as a failure
    // instead of holding up the tests.
    const ProcessResult r = runProcess("/usr/bin/timeout", {"60", ENZOLT_PLOT_EXE, "big.dyn"}, dir.path());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The message is cut because a fault could produce a note for each of the 200,000 blocks.
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(r.err,
              "enzolt-plot: big.dyn: note: 200000 blocks are drawn overlaid in one panel (more than 50 panels)\n");
    EXPECT_LT(seconds, 30.0);
    struct rusage usage {};
    // This gives the largest memory use among all child processes waited for so far, not just the
    // last one.
    getrusage(RUSAGE_CHILDREN, &usage);
#ifndef __SANITIZE_ADDRESS__
    // Linux reports ru_maxrss in KiB, hence the factor 1024. The text is 600,000 rows of 39 bytes
    // plus 100,000 times 40 for titles and empty lines, 27.4 MB, so the bound is about 219 MB.
    // AddressSanitizer's own memory would distort the figure, so such builds leave the check out.
    EXPECT_LT(static_cast<double>(usage.ru_maxrss) * 1024.0, 8.0 * static_cast<double>(text.size()));
#endif
    const std::string svg = readFile(dir.file("big.svg"));
    size_t paths = 0;
    for (size_t at = svg.find("<path class=\"series\""); at != std::string::npos;
         at = svg.find("<path class=\"series\"", at + 1))
        ++paths;
    // One path per block: only [A] is drawn by default, not the rate J(supply).
    EXPECT_EQ(paths, 200000u);
}

// The model of a chart: the simulation file beside a time course, or one
// named with --model, read with the program's loader, gives the title, the
// units of the axes, and the values of a grid scan's outermost parameter as
// the names of the data file's blocks.
TEST(PlotChart, ModelTitleUnitsAndScanValues) {
    TempDir dir;
    for (const char* name : {"two-step", "grid-scan", "cofactor-cycle"})
        writeFile(dir.file(std::string(name) + ".sim"), readFile(sourcePath("examples/" + std::string(name) + ".sim")));
    writeFile(dir.file("list.txt"), "two-step.sim\ngrid-scan.sim\ncofactor-cycle.sim\n");
    ASSERT_EQ(runEnzolt({"list.txt"}, dir.path()).status, 0);

    // No model is named here: two-step.sim is found beside two-step.dyn by its stem, and its title
    // replaces the file name and block number.
    ProcessResult r = plot({"two-step.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::string summary = svgSummary(dir.file("two-step.svg"));
    EXPECT_NE(summary.find("panel-title: Two-step example\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("  x-label: time (s)\n  y-label: concentration (mM)\n"), std::string::npos) << summary;
    // Both columns are rates, so the axis is labelled "rate", in the concentration unit over the
    // time unit, which is minutes in this model.
    r = plot({"-y", "J(hexokinas),J(consumpti)", "-o", "rates.svg", "cofactor-cycle.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(svgSummary(dir.file("rates.svg")).find("  x-label: time (min)\n  y-label: rate (mM/min)\n"),
              std::string::npos);

    // The data file is a .csv, for which the model has to be named. The run without --model
    // further down gets plain block numbers although grid-scan.sim lies in the same folder.
    r = plot({"--model", "grid-scan.sim", "-x", "X0", "-y", "J", "--overlay", "grid-scan.csv"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    summary = svgSummary(dir.file("grid-scan.svg"));
    EXPECT_NE(summary.find("  legend-entry: J \xe2\x80\x94 E1 Vf = 1\n  legend-entry: J \xe2\x80\x94 E1 Vf = 10\n"
                           "  legend-entry: J \xe2\x80\x94 E1 Vf = 100\n"),
              std::string::npos)
        << summary;
    r = plot({"--model", "grid-scan.sim", "-x", "X0", "-y", "J", "-o", "panels.svg", "grid-scan.csv"}, dir.path());
    // Without --overlay the scan value goes into the panel titles. The line break at the end keeps
    // "10" from matching the panel for 100.
    EXPECT_NE(svgSummary(dir.file("panels.svg")).find("\xe2\x80\x94 E1 Vf = 10\n"), std::string::npos);
    // without the model: the file name and block numbers
    r = plot({"-x", "X0", "-y", "J", "--overlay", "-o", "plain.svg", "grid-scan.csv"}, dir.path());
    summary = svgSummary(dir.file("plain.svg"));
    EXPECT_NE(summary.find("panel-title: grid-scan.csv"), std::string::npos) << summary;
    EXPECT_NE(summary.find("  legend-entry: J \xe2\x80\x94 block 1\n"), std::string::npos) << summary;

    // The third line should hold the numbers of the model, so the loader stops at the "x".
    writeFile(dir.file("broken.sim"), "version 2.05\nbroken\nx\n");
    r = plot({"--model", "broken.sim", "grid-scan.csv"}, dir.path());
    EXPECT_EQ(r.status, 1);
    // 47 is the length of this prefix. The loader's own reason follows it and is not compared.
    EXPECT_EQ(r.err.substr(0, 47), "enzolt-plot: cannot load the model broken.sim: ");
    EXPECT_EQ(r.out, "");
}
