#pragma once
// Reading primitives over the in-memory text of a simulation file.
//
// The text behaves like a C string: every search and every conversion stops at
// the first NUL character (or at the end of the std::string). Positions are
// indices into the text; a conversion advances only the read cursor it is
// given, never the caller's line position, so the positioning rules of the
// loader ("next line", "next field") stay separate from what was read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace enzolt {

// A stretch of the text: its first character and the character after it.
struct TextSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Where the conversions below log the numbers they read: while spans is set,
// every number read is appended to it (from its first character after the
// skipped white space); null logs nothing. A log that runs out of memory is
// dropped (spans becomes null).
struct NumberLog {
    std::vector<TextSpan>* spans = nullptr;
};

// Character at p, or NUL at and beyond the end.
inline char charAt(const std::string& text, std::size_t p) { return p < text.size() ? text[p] : '\0'; }

// First index at or after p holding c (before any NUL); false when there is none.
bool findChar(const std::string& text, std::size_t p, char c, std::size_t& at);
// Index of the line feed that ends the line holding p, or of the NUL/end that stops it.
std::size_t lineEnd(const std::string& text, std::size_t p);
// "next line": p moves to the character after the next LF at or after p.
bool nextLine(const std::string& text, std::size_t& p);
// "next field": p moves to the next blank at or after p, then past every following blank.
bool nextField(const std::string& text, std::size_t& p);
// p moved past blanks (space characters only).
std::size_t skipBlanks(const std::string& text, std::size_t p);
// p moved past white space (space, tab, LF, VT, FF, CR).
std::size_t skipWhite(const std::string& text, std::size_t p);

// Conversions in the manner of the C formatted input: each skips leading white
// space (space, tab, LF, VT, FF, CR), reads its item and leaves r after it.
// Integers accept an optional sign and wrap to their width ("%d" 16-bit,
// "%ld" 32-bit; "%u" values are read as "%d" and stored 8-bit by the callers).
bool readInt16(NumberLog& log, const std::string& text, std::size_t& r, int16_t& value);
bool readInt32(NumberLog& log, const std::string& text, std::size_t& r, int32_t& value);
bool readDouble(NumberLog& log, const std::string& text, std::size_t& r, double& value);  // "%le"
bool readFloat(NumberLog& log, const std::string& text, std::size_t& r, float& value);    // "%f", "%g"
// "%s" / "%Ns": one word of non-white characters; maxlen 0 means no limit.
bool readWord(const std::string& text, std::size_t& r, std::size_t maxlen, std::string& word);

// The text from p up to the end of its line, without a CR before the LF, cut to maxlen.
std::string restOfLine(const std::string& text, std::size_t p, std::size_t maxlen);

}  // namespace enzolt
