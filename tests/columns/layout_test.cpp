// Column layout of the time-course file and the data file: separators per
// file, number cells, title cells cut, padded and quoted, on a model set up
// by hand. The expected lines are written out from the layout rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kinetics/binding.h"
#include "model/model.h"
#include "columns/datafile.h"
#include "support/columnfile.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

double constantRate(const KineticsContext&, double*, int) { return 1.5; }
double minusFirst(const KineticsContext&, double* x, int) { return -x[0]; }

// Two internal metabolites (the second name is cut), one external one, two
// steps (the second name is cut); data columns x[0] and tend.
void handModel(int sep, int width, int quote) {
    model.nmetab = 3;
    model.nint = 2;
    model.nsteps = 2;
    model.metname[0] = "A";
    model.metname[1] = "Glucose6phosphateXYZ";
    model.metname[2] = "Z";
    model.stepname[0] = "hk";
    model.stepname[1] = "phosphofructokinase";
    model.x = {};
    model.x[0] = 2.0;
    model.x[1] = -0.25;
    model.x[2] = 7.0;
    model.tend = 1e10;
    ratefn[0] = constantRate;
    ratefn[1] = minusFirst;
    model.dat_sep = static_cast<int16_t>(sep);
    model.dat_colwidth = static_cast<int16_t>(width);
    model.dat_quote = static_cast<int16_t>(quote);
    model.opt_trace = 0;
    model.ndatcol = 2;
    model.datcol = {&model.x[0], &model.tend};
    model.datcol_title = {"A conc", "a very long title"};
}

std::string dynLines(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    writeDynTitles(model, f);
    writeDynLine(testEngine(), testEngine().dynLine, f, 1.5, model.x.data());
    std::fclose(f);
    return readFile(path);
}

struct LayoutCase {
    const char* label;
    int sep, width, quote;
    const char* dyn;   // title line and data line of the time-course file
    const char* data;  // title line and data line of the data file
};

const LayoutCase kCases[] = {
    {"blank", 0, 12, 0,
     "time         [A]          [Glucose6ph] J(hk)        J(phosphofr)\n"
     " 1.5000e+00   2.0000e+00  -2.5000e-01   1.5000e+00  -2.0000e+00 \n",
     "A conc       a very long \n"
     " 2.0000e+00   1.0000e+10 \n"},
    {"comma", 1, 12, 0,
     "time        ,[A]         ,[Glucose6ph],J(hk)       ,J(phosphofr)\n"
     " 1.5000e+00 , 2.0000e+00 ,-2.5000e-01 , 1.5000e+00 ,-2.0000e+00 \n",
     "A conc      ,a very long \n"
     " 2.0000e+00 , 1.0000e+10 \n"},
    {"tab", 2, 12, 0,
     "time        \t[A]         \t[Glucose6ph]\tJ(hk)       \tJ(phosphofr)\n"
     " 1.5000e+00 \t 2.0000e+00 \t-2.5000e-01 \t 1.5000e+00 \t-2.0000e+00 \n",
     "A conc      \ta very long \n"
     " 2.0000e+00 \t 1.0000e+10 \n"},
    {"other value: tab and blank", 5, 12, 0,
     "time        \t[A]         \t[Glucose6ph]\tJ(hk)       \tJ(phosphofr)\n"
     " 1.5000e+00 \t 2.0000e+00 \t-2.5000e-01 \t 1.5000e+00 \t-2.0000e+00 \n",
     "A conc       a very long \n"
     " 2.0000e+00   1.0000e+10 \n"},
    {"quoted titles", 1, 12, 1,
     "\"time        \",\"[A]         \",\"[Glucose6ph]\",\"J(hk)       \",\"J(phosphofr)\"\n"
     " 1.5000e+00 , 2.0000e+00 ,-2.5000e-01 , 1.5000e+00 ,-2.0000e+00 \n",
     "\"A conc      \",\"a very long \"\n"
     " 2.0000e+00 , 1.0000e+10 \n"},
    {"width below 8: six digits", 0, 6, 0,
     "time   [A]    [Gluc] J(hk)  J(pho)\n"
     " 1.500000e+00  2.000000e+00 -2.500000e-01  1.500000e+00 -2.000000e+00\n",
     "A conc a very\n"
     " 2.000000e+00  1.000000e+10\n"},
    {"wide cells", 0, 24, 0,
     "time                     [A]                      [Glucose6phosphateXYZ]   J(hk)                    "
     "J(phosphofructokinase)  \n"
     " 1.5000000000000000e+00   2.0000000000000000e+00  -2.5000000000000000e-01   "
     "1.5000000000000000e+00  -2.0000000000000000e+00 \n",
     "A conc                   a very long title       \n"
     " 2.0000000000000000e+00   1.0000000000000000e+10 \n"},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, TimeCourseAndDataFileLines) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    handModel(c.sep, c.width, c.quote);
    EXPECT_EQ(dynLines(dir.file("t.dyn")), c.dyn);
    model.datfile = dir.file("t.dat");
    ASSERT_EQ(dat_reset(testEngine()), 0);
    ASSERT_EQ(dat_header(testEngine()), 0);
    ASSERT_EQ(dat_out(testEngine()), 0);
    EXPECT_EQ(readFile(model.datfile), c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return columnfile::testName(info.param.label);
                         });

// Width 12 with 1.5: a blank, 1.5000, the exponent and the padding make
// twelve characters, then the comma of the next cell.
TEST(Layout, NumberCellOfWidth12) {
    TempDir dir;
    handModel(1, 12, 0);
    model.x[0] = 1.5;
    model.datfile = dir.file("w.dat");
    ASSERT_EQ(dat_out(testEngine()), 0);
    const std::string line = readFile(model.datfile);
    EXPECT_EQ(line, " 1.5000e+00 , 1.0000e+10 \n");
    EXPECT_EQ(line.find(','), 12u);
}

}  // namespace
