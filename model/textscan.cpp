/*
 * Cuts numbers, words and line pieces out of a text by index. The conversions work on a local
 * position and store value and cursor only on success, so a failed read leaves both as they were.
 * Integers go through readDigits, whose 32 bits the callers narrow, and reals through readReal,
 * which wraps the C library. Both pass the span of the number to the log.
 */
#include "model/textscan.h"

#include <cstdlib>

namespace enzolt {

namespace {

void logNumber(NumberLog& log, std::size_t start, std::size_t end) {
    if (log.spans == nullptr) return;
    try {
        log.spans->push_back({start, end});
    } catch (...) { log.spans = nullptr; }
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Optional sign and decimal digits, accumulated modulo 2^32.
bool readDigits(NumberLog& log, const std::string& text, std::size_t& r, uint32_t& value) {
    std::size_t p = skipWhite(text, r);
    bool negative = false;
    if (charAt(text, p) == '-' || charAt(text, p) == '+') {
        negative = charAt(text, p) == '-';
        ++p;
    }
    // A digit must follow the sign directly, so "- 5" fails and r stays before the sign.
    if (charAt(text, p) < '0' || charAt(text, p) > '9') return false;
    uint32_t v = 0;
    while (charAt(text, p) >= '0' && charAt(text, p) <= '9') {
        v = v * 10u + static_cast<uint32_t>(charAt(text, p) - '0');
        ++p;
    }
    // Unsigned subtraction wraps: "-1" gives 4294967295, which turns into -1 when narrowed to 16
    // or 32 bits.
    value = negative ? 0u - v : v;
    // Logged before r moves, because the start of the span is found from the old cursor.
    logNumber(log, skipWhite(text, r), p);
    r = p;
    return true;
}

}  // namespace

bool findChar(const std::string& text, std::size_t p, char c, std::size_t& at) {
    for (; p < text.size() && text[p] != '\0'; ++p) {
        if (text[p] == c) {
            at = p;
            return true;
        }
    }
    return false;
}

std::size_t lineEnd(const std::string& text, std::size_t p) {
    while (p < text.size() && text[p] != '\0' && text[p] != '\n') ++p;
    return p;
}

bool nextLine(const std::string& text, std::size_t& p) {
    std::size_t lf;
    // A last line without a line feed gives false and leaves p in place.
    if (!findChar(text, p, '\n', lf)) return false;
    p = lf + 1;
    return true;
}

bool nextField(const std::string& text, std::size_t& p) {
    std::size_t blank;
    // The search runs across line feeds, so after the last field p can land in a later line. A
    // caller that must stay in its line compares p with lineEnd.
    if (!findChar(text, p, ' ', blank)) return false;
    p = skipBlanks(text, blank);
    return true;
}

std::size_t skipWhite(const std::string& text, std::size_t p) {
    while (isWhite(charAt(text, p))) ++p;
    return p;
}

std::size_t skipBlanks(const std::string& text, std::size_t p) {
    while (charAt(text, p) == ' ') ++p;
    return p;
}

bool readInt16(NumberLog& log, const std::string& text, std::size_t& r, int16_t& value) {
    uint32_t v;
    if (!readDigits(log, text, r, v)) return false;
    // Keeps the low 16 bits: "70000" is read as 4464.
    value = static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
}

bool readInt32(NumberLog& log, const std::string& text, std::size_t& r, int32_t& value) {
    uint32_t v;
    if (!readDigits(log, text, r, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A real by the C conversion convert (strtod, strtof), which skips white space itself.
template <typename T>
bool readReal(NumberLog& log, const std::string& text, std::size_t& r, T& value, T (*convert)(const char*, char**)) {
    // Keeps the pointer below inside the string.
    if (r >= text.size()) return false;
    const char* start = text.c_str() + r;
    char* end = nullptr;
    // The C conversions also take "inf", "nan" and hexadecimal forms, so a successful read may
    // give a value that is not finite.
    const T v = convert(start, &end);
    if (end == start) return false;
    value = v;
    // end - start includes the skipped white space. For "  2.5" read from 0 it is 5, and the
    // logged span is 2 to 5.
    logNumber(log, skipWhite(text, r), r + static_cast<std::size_t>(end - start));
    r += static_cast<std::size_t>(end - start);
    return true;
}

bool readDouble(NumberLog& log, const std::string& text, std::size_t& r, double& value) {
    return readReal(log, text, r, value, std::strtod);
}

bool readFloat(NumberLog& log, const std::string& text, std::size_t& r, float& value) {
    return readReal(log, text, r, value, std::strtof);
}

bool readWord(const std::string& text, std::size_t& r, std::size_t maxlen, std::string& word) {
    std::size_t p = skipWhite(text, r);
    std::size_t start = p;
    while (charAt(text, p) != '\0' && !isWhite(charAt(text, p)) && (maxlen == 0 || p - start < maxlen)) ++p;
    if (p == start) return false;
    // A word cut by maxlen leaves its remainder for the next read: "glucose" with maxlen 3 gives
    // "glu" and r stands at "cose".
    word.assign(text, start, p - start);
    r = p;
    return true;
}

std::string restOfLine(const std::string& text, std::size_t p, std::size_t maxlen) {
    if (p >= text.size()) return {};
    std::size_t end = lineEnd(text, p);
    // The CR goes before the cut, so it does not count towards maxlen. The test end > p keeps the
    // look back within the requested range.
    if (end > p && charAt(text, end) == '\n' && text[end - 1] == '\r') --end;
    std::size_t len = end - p;
    if (len > maxlen) len = maxlen;
    return text.substr(p, len);
}

}  // namespace enzolt
