// formatNumber against snprintf with "% -*.*le", byte for byte: random bit
// patterns (every magnitude, subnormals, NaN payloads, infinities), short
// decimals and their neighbours, values next to every rounding boundary, exact
// ties, the ends of the double range, and widths from 0 up past the room;
// then the column cell writers that use it against the printf forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/model.h"
#include "columns/columns.h"
#include "columns/numberformat.h"
#include "support/testengine.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

double fromBits(uint64_t u) {
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Compares one value at one width; counts the comparisons made.
struct Checker {
    long compared = 0;

    ::testing::AssertionResult check(double v, int width) {
        compared++;
        char want[4096];
        const int n = std::snprintf(want, sizeof want, "% -*.*le", width, width - 8, v);
        char got[NUMBER_TEXT_MAX];
        const int m = formatNumber(got, v, width);
        const long precision = width - 8 < 0 ? 6 : width - 8;
        const long w = width < 0 ? -static_cast<long>(width) : width;
        if (w > NUMBER_TEXT_MAX || precision + 8 > NUMBER_TEXT_MAX) {
            if (m == -1) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "width " << width << ": no refusal";
        }
        if (m == n && std::memcmp(got, want, static_cast<size_t>(n)) == 0) return ::testing::AssertionSuccess();
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return ::testing::AssertionFailure()
               << "width " << width << ", bits " << std::hex << u << ": \""
               << std::string(got, m > 0 ? static_cast<size_t>(m) : 0u) << "\" against \"" << want << "\"";
    }
};

const std::vector<int> WIDTHS = {0, 1, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

TEST(NumberFormat, RandomBitPatterns) {
    std::mt19937_64 rng(1);
    Checker c;
    for (int i = 0; i < 40000; i++) {
        double v = fromBits(rng());
        for (int w : WIDTHS) ASSERT_TRUE(c.check(v, w));
    }
}

TEST(NumberFormat, MagnitudesAcrossTheRange) {
    // log-uniform magnitudes from the smallest subnormal to the largest double
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> exponent(-324.0, 308.3);
    Checker c;
    for (int i = 0; i < 40000; i++) {
        double v = std::pow(10.0, exponent(rng));
        if (i % 2) v = -v;
        for (int w = 4; w <= 20; w++) ASSERT_TRUE(c.check(v, w));
    }
}

TEST(NumberFormat, ShortDecimalsAndTheirNeighbours) {
    // k 10^e for k of one to six digits: the double nearest to a decimal with
    // few digits, e.g. 9.99995e-5, and the two doubles beside it.
    std::mt19937_64 rng(3);
    Checker c;
    for (int i = 0; i < 30000; i++) {
        int digits = 1 + static_cast<int>(rng() % 7);
        long k = static_cast<long>(rng() % static_cast<uint64_t>(std::pow(10, digits)));
        if (i % 5 == 0) k = static_cast<long>(std::pow(10, digits)) - 5;  // ...99995
        int e = static_cast<int>(rng() % 80) - 40;
        char text[64];
        std::snprintf(text, sizeof text, "%lde%d", k, e);
        double v = std::strtod(text, nullptr);
        for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, INFINITY), -v})
            for (int w = 7; w <= 16; w++) ASSERT_TRUE(c.check(x, w));
    }
}

TEST(NumberFormat, NextToRoundingBoundaries) {
    // (n + 1/2) 10^(e - p): the doubles around the point where the p-digit
    // rounding of a value changes.
    std::mt19937_64 rng(4);
    Checker c;
    for (int i = 0; i < 30000; i++) {
        int p = static_cast<int>(rng() % 12);
        int e = static_cast<int>(rng() % 60) - 30;
        uint64_t lo = static_cast<uint64_t>(std::pow(10, p)), n = lo + rng() % (9 * lo);
        char text[64];
        std::snprintf(text, sizeof text, "%llu5e%d", static_cast<unsigned long long>(n), e - p - 1);
        double b = std::strtod(text, nullptr);
        double x = std::nextafter(std::nextafter(b, 0.0), 0.0);
        for (int k = 0; k < 5; k++, x = std::nextafter(x, INFINITY)) ASSERT_TRUE(c.check(x, p + 8));
    }
}

TEST(NumberFormat, ExactTiesRoundToEven) {
    // o 2^-j with o odd ends in the decimal digit 5: rounded one digit short
    // it is an exact tie.
    std::mt19937_64 rng(5);
    Checker c;
    for (int i = 0; i < 30000; i++) {
        uint64_t o = (rng() % (1u << 24)) | 1u;
        int j = 1 + static_cast<int>(rng() % 30);
        double v = std::ldexp(static_cast<double>(o), -j);
        char all[128];
        int len = std::snprintf(all, sizeof all, "%.*e", 60, v);
        // significant digits of the exact expansion
        std::string mant(all, static_cast<size_t>(len));
        mant = mant.substr(0, mant.find('e'));
        mant.erase(1, 1);
        while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
        int p = static_cast<int>(mant.size()) - 2;  // one digit short
        if (p < 0 || p + 8 > NUMBER_TEXT_MAX) continue;
        ASSERT_TRUE(c.check(v, p + 8));
        ASSERT_TRUE(c.check(-v, p + 8));
        ASSERT_TRUE(c.check(v * 1e10, p + 8));
    }
    EXPECT_GT(c.compared, 60000);
}

TEST(NumberFormat, SpecialValuesAndRangeEnds) {
    const double specials[] = {0.0,
                               -0.0,
                               INFINITY,
                               -INFINITY,
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(),
                               fromBits(0x7ff0000000000001u),  // a NaN with a payload
                               fromBits(0xfff8000000000123u),
                               DBL_MAX,
                               -DBL_MAX,
                               DBL_MIN,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               DBL_EPSILON,
                               1.0,
                               -1.0,
                               0.5,
                               2.5,
                               9.5,
                               99.5,
                               9.99995e-5,
                               1e-23,
                               9.9999e-24,
                               1e23,
                               9.99999e22,
                               9.9999999e99,
                               9.99995e99,
                               1e100,
                               1e-99,
                               9.99995e-100,
                               1e-100,
                               1e308,
                               1e-308,
                               4503599627370495.5,
                               9007199254740993.0,
                               18446744073709551616.0,
                               1e19,
                               1e20,
                               123456789012345678901234567890.0};
    Checker c;
    std::vector<int> widths;
    for (int w = -30; w <= 140; w++) widths.push_back(w);
    for (int w : {200, 1000, 32767}) widths.push_back(w);
    for (double v : specials) {
        for (int w : widths) {
            ASSERT_TRUE(c.check(v, w));
            ASSERT_TRUE(c.check(-v, w));
            ASSERT_TRUE(c.check(std::nextafter(v, 0.0), w));
            ASSERT_TRUE(c.check(std::nextafter(v, INFINITY), w));
        }
    }
}

TEST(NumberFormat, WidePrecisions) {
    std::mt19937_64 rng(6);
    Checker c;
    for (int i = 0; i < 3000; i++) {
        double v = fromBits(rng());
        for (int w : {27, 30, 40, 60, 90, 120, 127, 128, 129}) ASSERT_TRUE(c.check(v, w));
    }
}

// formatNumber (its floating-point shortcut for cells of up to 9 digits)
// against the exact rounding alone, both ways of one value at one width.
::testing::AssertionResult sameAsExact(double v, int width) {
    char quick[NUMBER_TEXT_MAX], exact[NUMBER_TEXT_MAX];
    const int m = formatNumber(quick, v, width), n = formatNumberExact(exact, v, width);
    if (m == n && m > 0 && std::memcmp(quick, exact, static_cast<size_t>(m)) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "width " << width << ", value " << std::hexfloat << v << ": \""
                                         << std::string(quick, m > 0 ? static_cast<size_t>(m) : 0u) << "\" against \""
                                         << std::string(exact, n > 0 ? static_cast<size_t>(n) : 0u) << "\"";
}

TEST(NumberFormat, ShortcutAgreesWithExactRoundingAtEveryFiveDigitBoundary) {
    // Every point where the 5-digit rounding changes, (n + 1/2) 10^(e-4) for
    // n = 10000 ... 99999, in ten decades across the exactly held powers of
    // ten and past them, with the two doubles on either side of it.
    for (int e : {-30, -17, -9, -4, -1, 0, 2, 5, 13, 25}) {
        for (int n = 10000; n < 100000; n++) {
            char text[32];
            std::snprintf(text, sizeof text, "%d5e%d", n, e - 5);
            double x = std::nextafter(std::nextafter(std::strtod(text, nullptr), 0.0), 0.0);
            for (int k = 0; k < 5; k++, x = std::nextafter(x, INFINITY)) ASSERT_TRUE(sameAsExact(x, 12));
        }
    }
}

TEST(NumberFormat, ShortcutAgreesWithExactRoundingForRandomValues) {
    // Random bit patterns of every magnitude and values next to the rounding
    // boundaries of each precision the shortcut takes (1 to 9 digits).
    std::mt19937_64 rng(7);
    for (int i = 0; i < 300000; i++) {
        const double v = fromBits(rng());
        for (int w = 7; w <= 17; w++) ASSERT_TRUE(sameAsExact(v, w));
    }
    for (int i = 0; i < 300000; i++) {
        const int digits = 1 + static_cast<int>(rng() % 9);
        const uint64_t lo = static_cast<uint64_t>(std::pow(10, digits - 1)), n = lo + rng() % (9 * lo);
        const int e = static_cast<int>(rng() % 70) - 35;
        char text[64];
        std::snprintf(text, sizeof text, "%llu5e%d", static_cast<unsigned long long>(n), e - digits);
        double x = std::nextafter(std::strtod(text, nullptr), 0.0);
        for (int k = 0; k < 3; k++, x = std::nextafter(x, INFINITY)) {
            ASSERT_TRUE(sameAsExact(x, digits + 7));
            ASSERT_TRUE(sameAsExact(-x, digits + 7));
        }
    }
}

// The cell writers against the printf forms they replace: numbers one by one
// and in runs (also past the room of one write and wider than formatNumber
// takes), title cells with quotes, cut texts, embedded NUL and long rooms.
TEST(NumberFormat, CellWritersWriteWhatPrintfWrites) {
    const int16_t width = model.dat_colwidth, quote = model.dat_quote;
    std::mt19937_64 rng(7);
    std::vector<double> values;
    for (int i = 0; i < 45; i++) values.push_back(fromBits(rng()) * (i % 3 == 0 ? 0.0 : 1.0));
    values[5] = -0.0;
    values[6] = INFINITY;
    for (int w : {0, 6, 12, 20, 127, 140, 300}) {
        model.dat_colwidth = static_cast<int16_t>(w);
        for (char sep : {' ', ',', '\t'}) {
            for (bool first : {true, false}) {
                std::string want;
                char cell[512];
                for (size_t i = 0; i < values.size(); i++) {
                    if (!(first && i == 0)) want += sep;
                    std::snprintf(cell, sizeof cell, "% -*.*le", w, w - 8, values[i]);
                    want += cell;
                }
                EXPECT_EQ(written([&](std::FILE* f) {
                              writeNumberCells(model, f, sep, first, values.data(), static_cast<int>(values.size()));
                          }),
                          want)
                    << "width " << w;
                EXPECT_EQ(written([&](std::FILE* f) {
                              for (size_t i = 0; i < values.size(); i++)
                                  writeNumberCell(model, f, sep, first && i == 0, values[i]);
                          }),
                          want)
                    << "width " << w;
            }
        }
    }

    const std::string names[] = {"", "S1", "a name of twenty ch", std::string("nul\0inside", 10),
                                 std::string(300, 'x')};
    for (int quote : {0, 1})
        for (const std::string& name : names)
            for (int room : {-3, 0, 2, 10, 250, 400}) {
                model.dat_quote = static_cast<int16_t>(quote);
                std::string want = ",";
                if (quote) want += '"';
                char cell[1024];
                int kept = std::max(0, std::min(static_cast<int>(name.size()), room));
                int blanks = std::max(0, room - static_cast<int>(name.size()));
                std::snprintf(cell, sizeof cell, "%s%.*s%s%*s", "J(", kept, name.c_str(), ")", blanks, "");
                want += cell;
                if (quote) want += '"';
                EXPECT_EQ(written([&](std::FILE* f) { writeTitleCell(model, f, ',', false, "J(", name, room, ")"); }),
                          want)
                    << "room " << room << " name of " << name.size();
            }
    model.dat_colwidth = width;
    model.dat_quote = quote;
}

}  // namespace
