#include "tools/plot/columnselect.h"

#include <cctype>

int findColumn(const ColumnBlock& block, const std::string& wanted) {
    bool number = !wanted.empty() && wanted.size() < 9;
    for (char c : wanted) number = number && std::isdigit(static_cast<unsigned char>(c));
    if (number) {
        const int k = std::stoi(wanted);
        return k >= 1 && k <= static_cast<int>(block.titles.size()) ? k - 1 : -1;
    }
    for (const std::string& candidate : {wanted, "[" + wanted + "]", "J(" + wanted + ")"})
        for (size_t k = 0; k < block.titles.size(); ++k)
            if (block.titles[k] == candidate) return static_cast<int>(k);
    return -1;
}

std::vector<int> defaultColumns(const ColumnBlock& block, int x) {
    std::vector<int> columns;
    for (size_t k = 0; k < block.titles.size(); ++k) {
        const std::string& t = block.titles[k];
        if (static_cast<int>(k) != x && t.size() >= 2 && t.front() == '[' && t.back() == ']')
            columns.push_back(static_cast<int>(k));
    }
    if (columns.empty())
        for (size_t k = 0; k < block.titles.size(); ++k)
            if (static_cast<int>(k) != x) columns.push_back(static_cast<int>(k));
    return columns;
}
