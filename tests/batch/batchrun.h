#pragma once
// Helpers for the batch tests that run whole simulation files.
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace batchrun {

inline const std::string banner = "ENZOLT 2.0 pc (c) the ENZOLT authors";
inline const std::string header = banner + "\nrelease 2.08\n";
inline const std::string allDone = "\a\nAll done.\n\n";

inline std::string processing(const std::string& name) { return "\n\nprocessing " + name + ": "; }

inline std::string count(int n) { return "\n\n" + std::to_string(n) + (n == 1 ? " simulation" : " simulations "); }

// Elapsed seconds are whole seconds of the clock; they read "#" here.
inline std::string maskSeconds(const std::string& s) {
    std::string masked;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i + 3;
        if (s.compare(i, 3, "in ") == 0 && j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            if (s.compare(j, 2, " s") == 0) {
                masked += "in #";
                i = j;
                continue;
            }
        }
        masked += s[i++];
    }
    return masked;
}

// The lines of a data file split into cells (blank-separated numbers).
inline std::vector<std::vector<double>> dataRows(const std::string& text, int* emptyLines = nullptr) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    if (emptyLines) *emptyLines = 0;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (emptyLines) ++*emptyLines;
            continue;
        }
        std::istringstream cells(line);
        std::vector<double> row;
        double v;
        while (cells >> v) row.push_back(v);
        if (!row.empty()) rows.push_back(row);  // a title line has no numbers
    }
    return rows;
}

}  // namespace batchrun
