// A line gathered in a buffer against the same cells written one by one:
// the same bytes for lines of every length (past the buffer's room too),
// every width (those formatNumber refuses included) and both separators'
// uses; an unfinished line written out by linePending leaves what the cells
// written so far would have left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "columns/columns.h"
#include "columns/linebuffer.h"
#include "model/model.h"
#include "support/testengine.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

std::vector<double> randomValues(int n, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const double specials[] = {
        0.0, -0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300, 4.9e-324};
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) x = rng() % 8 == 0 ? specials[rng() % 6] : std::ldexp(mantissa(rng), exponent(rng));
    return v;
}

TEST(LineBuffer, WritesWhatTheCellsWriteOneByOne) {
    const int16_t savedWidth = model.dat_colwidth;
    std::mt19937_64 rng(5);
    for (int width : {0, 7, 12, 16, 30, 128, 129, 200}) {
        for (int cells : {1, 2, 91, 97, 300}) {
            for (char sep : {' ', ',', '\t'}) {
                const std::vector<double> v = randomValues(cells, rng);
                model.dat_colwidth = static_cast<int16_t>(width);
                const std::string oneByOne = written([&](std::FILE* f) {
                    for (int k = 0; k < cells; ++k) writeNumberCell(model, f, sep, k == 0, v[static_cast<size_t>(k)]);
                    std::fputc('\n', f);
                });
                const std::string gathered = written([&](std::FILE* f) {
                    LineBuffer line;
                    lineStart(line, f);
                    for (int k = 0; k < cells; ++k) lineNumberCell(line, sep, k == 0, v[static_cast<size_t>(k)], width);
                    lineEnd(line);
                });
                ASSERT_EQ(gathered, oneByOne) << "width " << width << ", cells " << cells;
            }
        }
    }
    model.dat_colwidth = savedWidth;
}

TEST(LineBuffer, AnUnfinishedLineLeavesItsCellsSoFar) {
    const int16_t savedWidth = model.dat_colwidth;
    model.dat_colwidth = 12;
    std::mt19937_64 rng(6);
    for (int cut : {0, 1, 5, 96, 150}) {
        const std::vector<double> v = randomValues(cut, rng);
        const std::string oneByOne = written([&](std::FILE* f) {
            for (int k = 0; k < cut; ++k) writeNumberCell(model, f, ' ', k == 0, v[static_cast<size_t>(k)]);
        });
        LineBuffer line;
        const std::string pending = written([&](std::FILE* f) {
            lineStart(line, f);
            for (int k = 0; k < cut; ++k) lineNumberCell(line, ' ', k == 0, v[static_cast<size_t>(k)], 12);
            linePending(line);
            linePending(line);  // a second call writes nothing more
        });
        EXPECT_EQ(pending, oneByOne) << "cut after " << cut;
        EXPECT_EQ(line.f, nullptr);
    }
    model.dat_colwidth = savedWidth;
}

}  // namespace
