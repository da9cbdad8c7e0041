#pragma once
// Which entries of a factor of the control analysis's products are non-zero,
// and whether all of them are finite.
#include <array>
#include <cstdint>
#include <cstring>

#include "model/model.h"
#include "steadystate/floatbits.h"

namespace enzolt {

// What the products need to know of a factor's block: whether it is finite
// and, when listed, the non-zero columns of each row, increasing.
struct Pattern {
    bool finite = true;
    bool listed = false;
    std::array<std::array<int, MAXMET>, MAXMET> cols{};
    std::array<int, MAXMET> count{};
};

// Fills p from the block [0, rows) x [0, ncols) of m; list: also the columns.
template <typename M>
void scan(const M& m, int rows, int ncols, bool list, Pattern& p) {
    uint64_t carry = 0;
    for (int i = 0; i < rows; i++) {
        const auto& row = m[i];
        if (!list) {
            for (int j = 0; j < ncols; j++) carry |= exponentCarry(static_cast<double>(row[j]));
            continue;
        }
        int c = 0;
        for (int j = 0; j < ncols; j++) {
            double v = static_cast<double>(row[j]);
            carry |= exponentCarry(v);
            p.cols[i][c] = j;
            c += v != 0.0;
        }
        p.count[i] = c;
    }
    p.finite = (carry & NEGATIVE_ZERO_BITS) == 0;
    p.listed = list;
}

// The pattern of a block of a fixed table (U, L0), scanned again only when the
// counts or the table's rows differ from those it was scanned from.
struct TablePattern {
    Pattern p;
    bool built = false;
    int rows = 0, ncols = 0;
    Matrix45f copy{};

    const Pattern& of(const Matrix45f& m, int r, int c) {
        size_t bytes = sizeof(m[0]) * static_cast<size_t>(r);
        if (!built || rows != r || ncols != c || (bytes > 0 && std::memcmp(copy.data(), m.data(), bytes) != 0)) {
            scan(m, r, c, true, p);
            for (int i = 0; i < r; i++) copy[i] = m[i];
            rows = r;
            ncols = c;
            built = true;
        }
        return p;
    }
};

}  // namespace enzolt
