/*
 * Looks behind the parameter section for text to warn about. The search starts on the line after
 * the recorded end and skips blank lines; an events section is stepped over whole, and the same
 * search resumes behind it.
 */
#include "model/trailingtext.h"

#include "model/textscan.h"

namespace enzolt {

namespace {

bool blankLine(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The first non-blank line from p on: its start, npos when there is none.
std::size_t firstWords(const std::string& text, std::size_t p, std::string& line) {
    // A NUL ends the search just as the end of the string does, so words behind one are not
    // reported.
    while (p < text.size() && text[p] != '\0') {
        line = restOfLine(text, p, std::string::npos);
        if (!blankLine(line)) return p;
        if (!nextLine(text, p)) break;
    }
    return std::string::npos;
}

std::string trimmed(const std::string& s) {
    // For " end\r", a is 1 and b is 3, which gives the three characters "end".
    const std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

// found is written only on the paths that return true; otherwise it keeps the caller's values.
bool trailingText(const LoadRecord& record, TrailingText& found) {
    const std::string& text = record.text;
    std::size_t p = record.parametersEnd;
    if (!nextLine(text, p)) return false;
    std::string line;
    p = firstWords(text, p, line);
    if (p == std::string::npos) return false;
    // The match is exact, so an indented header counts as ordinary text.
    if (line == "[events 1]") {
        while (trimmed(line) != "end") {
            // A section without an "end" line runs to the end of the text, leaving nothing to
            // report.
            if (!nextLine(text, p) || p >= text.size()) return false;
            line = restOfLine(text, p, std::string::npos);
        }
        if (!nextLine(text, p) || (p = firstWords(text, p, line)) == std::string::npos) return false;
        found = TrailingText{p, "the text after the events section is ignored", {}};
        return true;
    }
    found = TrailingText{p,
                         "the text after the parameter section is ignored",
                         {"an events section starts with a line holding only [events 1]"}};
    return true;
}

}  // namespace enzolt
