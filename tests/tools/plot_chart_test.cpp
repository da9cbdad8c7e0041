// enzolt-plot charts: read back with a standard XML parser (one path per drawn
// column with one point per drawable row), the example batch through
// plot-examples.sh, refusals, and a rendering by headless Chromium.

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "tools/plot/columnfile.h"

namespace {

const char* const PYTHON = "/usr/bin/python3";
const char* const CHROMIUM = "/usr/bin/chromium";

// The summary of an SVG file by tests/tools/scripts/svgsummary.py.
std::string svgSummary(const std::string& svg) {
    const ProcessResult r = runProcess(PYTHON, {sourcePath("tests/tools/scripts/svgsummary.py"), svg}, ".");
    EXPECT_EQ(r.status, 0) << svg << ": " << r.err;
    return r.out;
}

ProcessResult plot(const std::vector<std::string>& args, const std::string& cwd) {
    return runProcess(ENZOLT_PLOT_EXE, args, cwd);
}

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
    ASSERT_EQ(r.status, 0) << r.out;
}

}  // namespace

TEST(PlotChart, PanelsPathsAndLegends) {
    TempDir dir;
    writeFile(dir.file("scan.dyn"), readFile(sourcePath("tests/tools/data/scan.dyn")));
    ProcessResult r = plot({"scan.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "enzolt-plot: scan.dyn: note: block 2, column '[A]': 1 of 3 points left out (not finite)\n");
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

    r = plot({"--overlay", "--logy", "-y", "A,J(step one)", "--style", "both", "--title", "Two & <runs>", "-o", "-",
              "scan.dyn"},
             dir.path());
    EXPECT_EQ(r.status, 0);
    writeFile(dir.file("overlay.svg"), r.out);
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

    r = plot({"--overlay", "-y", "B", "-o", "family.svg", "scan.dyn"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(svgSummary(dir.file("family.svg"))
                  .find("  legend-entry: [B] \xe2\x80\x94 block 1\n  legend-entry: [B] \xe2\x80\x94 block 2\n"),
              std::string::npos);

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
    EXPECT_EQ(r.err, "");
    for (const char* name : EXAMPLES) {
        EXPECT_NE(r.out.find(dir.file(std::string(name) + ".svg") + "\n"), std::string::npos) << name;
        ColumnFile file;
        std::string error;
        ASSERT_TRUE(readColumnFile(readFile(dir.file(std::string(name) + ".dyn")), file, error)) << error;
        const ColumnBlock& b = file.blocks[0];
        std::string paths;
        for (size_t k = 1; k < b.titles.size(); ++k)
            if (b.titles[k][0] == '[')
                paths += "  path block 1 column " + std::to_string(k + 1) + " (" + b.titles[k] +
                         "): " + std::to_string(b.rows.size()) + " points, 1 stretches, says " +
                         std::to_string(b.rows.size()) + "\n";
        const std::string summary = svgSummary(dir.file(std::string(name) + ".svg"));
        EXPECT_NE(summary.find("  x-label: time\n  y-label: concentration\n" + paths), std::string::npos)
            << name << "\n"
            << summary;
    }
}

TEST(PlotChart, Refusals) {
    TempDir dir;
    writeFile(dir.file("empty.dyn"), "");
    writeFile(dir.file("titles.dyn"), "time [A]\n");
    writeFile(dir.file("ragged.dat"), "1 2 3\n4 5\n");
    writeFile(dir.file("negative.dyn"), "time [A]\n0 -1\n1 -2\n");
    writeFile(dir.file("one.dat"), "1\n2\n");
    writeFile(dir.file("scan.dyn"), readFile(sourcePath("tests/tools/data/scan.dyn")));
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    };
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
    for (const char* svg : {"empty.svg", "titles.svg", "ragged.svg", "negative.svg", "one.svg", "scan.svg"})
        EXPECT_FALSE(fileExists(dir.file(svg))) << svg;

    const ProcessResult r = plot({"--style", "dots", "scan.dyn"}, dir.path());
    EXPECT_EQ(r.err.substr(0, 48), "enzolt-plot: --style takes lines, points or both");
    EXPECT_EQ(r.status, 2);
}

// The charts of the example batch as a browser draws them: each series'
// colour is on the picture in quantity (lines drawn), and so is black (frame,
// ticks and text).
TEST(PlotChart, RenderedByChromium) {
    if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    TempDir dir, profile;
    runExamples(dir);
    struct Chart {
        const char* name;
        std::vector<std::string> colours;
    };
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
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("file://" + svg);
        const ProcessResult shot = runProcess(CHROMIUM, args, dir.path());
        ASSERT_TRUE(fileExists(png)) << shot.err;
        std::vector<std::string> count = {sourcePath("tests/tools/scripts/pngcolours.py"), png};
        for (const std::string& colour : c.colours) count.push_back(colour);
        count.push_back("#000000");
        const ProcessResult pixels = runProcess(PYTHON, count, dir.path());
        ASSERT_EQ(pixels.status, 0) << pixels.err;
        std::istringstream in(pixels.out);
        std::string colour;
        long n = 0;
        while (in >> colour >> n) EXPECT_GT(n, 300) << c.name << " " << colour;
    }
}
