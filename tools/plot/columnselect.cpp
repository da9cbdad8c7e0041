/*
 * Turns a column request typed as text into zero-based indices into a block's titles. matchColumns
 * tries a number first, then exact titles, and falls back to cutTitlesOf only when no exact
 * spelling matched; findColumn reduces its result to a single index. defaultColumns picks columns
 * when no name was given. Nothing is kept between calls.
 */
#include "tools/plot/columnselect.h"

#include <algorithm>
#include <cctype>

namespace {

// The columns whose titles are cut from a name in candidates (in this order
// of preference): a title as long as the longest of the block, the file's
// column width, that begins a longer candidate.
std::vector<int> cutTitlesOf(const ColumnBlock& block, const std::vector<std::string>& candidates) {
    size_t width = 0;
    for (const std::string& t : block.titles) width = std::max(width, t.size());
    std::vector<int> found;
    for (const std::string& candidate : candidates) {
        for (size_t k = 0; k < block.titles.size(); ++k) {
            const std::string& t = block.titles[k];
            // Only titles of the full width can have been cut; without that test a short title "A"
            // would match the request "ABC".
            if (!t.empty() && t.size() == width && candidate.size() > t.size() &&
                candidate.compare(0, t.size(), t) == 0)
                found.push_back(static_cast<int>(k));
        }
        if (!found.empty()) break;
    }
    return found;
}

}  // namespace

std::vector<int> matchColumns(const ColumnBlock& block, const std::string& raw) {
    size_t b = 0, e = raw.size();
    while (b < e && (raw[b] == ' ' || raw[b] == '\t')) ++b;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\t')) --e;
    const std::string wanted = raw.substr(b, e - b);
    // At most eight digits, so std::stoi below cannot overflow an int. A shorter all-digit request
    // is always a position, never a title: "3" gives index 2, "0" gives nothing.
    bool number = !wanted.empty() && wanted.size() < 9;
    for (char c : wanted) number = number && std::isdigit(static_cast<unsigned char>(c));
    std::vector<int> found;
    if (number) {
        const int k = std::stoi(wanted);
        if (k >= 1 && k <= static_cast<int>(block.titles.size())) found.push_back(k - 1);
        return found;
    }
    const std::vector<std::string> candidates = {wanted, "[" + wanted + "]", "J(" + wanted + ")"};
    for (const std::string& candidate : candidates) {
        for (size_t k = 0; k < block.titles.size(); ++k)
            if (block.titles[k] == candidate) found.push_back(static_cast<int>(k));
        if (!found.empty()) return found;
    }
    return cutTitlesOf(block, candidates);
}

int findColumn(const ColumnBlock& block, const std::string& wanted) {
    const std::vector<int> found = matchColumns(block, wanted);
    return found.size() == 1 ? found[0] : -1;
}

std::vector<int> defaultColumns(const ColumnBlock& block, int x) {
    std::vector<int> columns;
    for (size_t k = 0; k < block.titles.size(); ++k) {
        const std::string& t = block.titles[k];
        if (static_cast<int>(k) != x && t.size() >= 2 && t.front() == '[' && t.back() == ']')
            columns.push_back(static_cast<int>(k));
    }
    // Also reached when x is the only bracketed column.
    if (columns.empty())
        for (size_t k = 0; k < block.titles.size(); ++k)
            if (static_cast<int>(k) != x) columns.push_back(static_cast<int>(k));
    return columns;
}
