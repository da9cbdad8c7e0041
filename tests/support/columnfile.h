#pragma once
// Helpers of the output tests: the numbers of a column file, and test names
// made from labels.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace columnfile {

// The numbers of every line that holds numbers; commas and tabs separate
// like blanks, title lines (no numbers) are left out.
inline std::vector<std::vector<double>> numberRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        for (char& ch : line)
            if (ch == ',' || ch == '\t') ch = ' ';
        std::istringstream cells(line);
        std::vector<double> row;
        double v;
        while (cells >> v) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// A label with everything but letters and digits left out.
inline std::string testName(const char* label) {
    std::string name;
    for (const char* p = label; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

}  // namespace columnfile
