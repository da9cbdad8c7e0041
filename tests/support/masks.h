#pragma once
// What differs between two runs of the same case: the elapsed seconds on the
// console and the date of the report's time stamp.
#include <cctype>
#include <string>

namespace masks {

// "in 12 s" -> "in # s".
inline std::string seconds(std::string s) {
    for (size_t i = s.find("in "); i != std::string::npos; i = s.find("in ", i + 1)) {
        size_t j = i + 3;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        if (j > i + 3 && s.compare(j, 2, " s") == 0) s.replace(i + 3, j - i - 3, "#");
    }
    return s;
}

// Whether the 24 characters at s[i] have the form "Www Mmm dd hh:mm:ss yyyy".
inline bool isDate(const std::string& s, size_t i) {
    static const char form[] = "Aaa Aaa _9 99:99:99 9999";
    if (i + 24 > s.size()) return false;
    for (size_t k = 0; k < 24; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        switch (form[k]) {
            case 'A':
                if (!std::isupper(c)) return false;
                break;
            case 'a':
                if (!std::islower(c)) return false;
                break;
            case '9':
                if (!std::isdigit(c)) return false;
                break;
            case '_':
                if (c != ' ' && !std::isdigit(c)) return false;
                break;
            default:
                if (c != static_cast<unsigned char>(form[k])) return false;
        }
    }
    return true;
}

// Every date of that form -> "Www Mmm dd hh:mm:ss yyyy".
inline std::string date(std::string s) {
    for (size_t i = 0; i + 24 <= s.size(); ++i)
        if (isDate(s, i)) s.replace(i, 24, "Www Mmm dd hh:mm:ss yyyy");
    return s;
}

}  // namespace masks
