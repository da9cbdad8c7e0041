// The pass over an XML text before it is parsed: what it refuses, where,
// and what it must not mistake for markup (quoted '>', comments, CDATA).
#include <gtest/gtest.h>

#include <string>

#include "tools/import/xmlscan.h"

namespace {

// All openings come before all closings, so n is the depth reached: nested("<a>", "</a>", 2) gives
// <a><a></a></a>. With an empty close the openings just follow one another, which turns "<a/>"
// into a run of siblings.
std::string nested(const std::string& open, const std::string& close, long n) {
    std::string t;
    for (long i = 0; i < n; ++i) t += open;
    for (long i = 0; i < n; ++i) t += close;
    return t;
}

std::string utf16le(const std::string& ascii) {
    // The byte order mark FF FE announces little-endian UTF-16.
    std::string t = "\xFF\xFE";
    for (char c : ascii) {
        // Low byte first, then a zero high byte: '<' becomes 3C 00. This holds only for ASCII
        // input.
        t += c;
        t += '\0';
    }
    return t;
}

TEST(XmlScan, RefusesWhatWouldHarmTheParserAndNothingElse) {
    const std::string decl = "<?xml version=\"1.0\"?>\n";
    // Left open so that a case can add one more element before closing it, going from the limit to
    // one past it.
    std::string math = "<math>";
    for (long i = 0; i < XML_MAX_MATH_ELEMENTS; ++i) math += "<ci>k</ci>";
    const struct {
        const char* what;
        // A std::string because the UTF-16 and UTF-32 rows contain zero bytes, which would cut a C
        // string short.
        std::string text;
        int code;
        long line;
    } cases[] = {
        {"plain", decl + "<sbml><model id=\"m\"/></sbml>\n", XML_SCAN_OK, 1},
        {"entity", decl + "<!DOCTYPE s [\n<!ENTITY e \"x\">\n]>\n<s/>", XML_SCAN_ENTITY, 3},
        {"entity after a comment naming the root", decl + "<!-- <sbml> -->\n<!DOCTYPE s [<!ENTITY e \"x\">]><s/>",
         XML_SCAN_ENTITY, 3},
        {"entity in a comment", decl + "<!-- <!DOCTYPE s [<!ENTITY e \"x\">]> -->\n<s/>", XML_SCAN_OK, 1},
        {"entity in CDATA", decl + "<s><![CDATA[<!DOCTYPE s [<!ENTITY e \"x\">]>]]></s>", XML_SCAN_OK, 1},
        {"entity in a comment of the subset", decl + "<!DOCTYPE s [<!-- <!ENTITY e \"x\"> -->]><s/>", XML_SCAN_OK, 1},
        {"entity in UTF-16", utf16le(decl + "<!DOCTYPE s [\n<!ENTITY e \"x\">]><s/>"), XML_SCAN_ENTITY, 3},
        {"UTF-32", std::string("\0\0\0<\0\0\0?", 8), XML_SCAN_ENCODING, 1},
        {"1024 levels", decl + nested("<a>", "</a>", XML_MAX_DEPTH), XML_SCAN_OK, 1},
        {"1025 levels", decl + "\n" + nested("<a>", "</a>", XML_MAX_DEPTH + 1), XML_SCAN_TOO_DEEP, 3},
        {"self-closing elements do not nest", decl + "<s>" + nested("<a/>", "", 5000) + "</s>", XML_SCAN_OK, 1},
        {"'>' and '/>' in attribute values end no tag", decl + nested("<a b=\"/>\" c='>'>", "</a>", XML_MAX_DEPTH + 1),
         XML_SCAN_TOO_DEEP, 2},
        {"32768 elements in math", decl + "<s>\n" + math + "</math></s>", XML_SCAN_OK, 1},
        {"32769 elements in math", decl + "<s>\n" + math + "<ci>k</ci></math></s>", XML_SCAN_MATH_LARGE, 3},
        {"elements after math do not count", decl + "<s>" + math + "</math><x/><x/></s>", XML_SCAN_OK, 1},
        {"an unclosed comment is the parser's to report", decl + "<s><!-- ", XML_SCAN_OK, 1},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a line reported for an earlier text cannot satisfy a later one.
        long line = 0;
        EXPECT_EQ(scanXml(c.text, line), c.code) << c.what;
        // Accepted texts have no position to check; the 1 in their rows is never compared.
        if (c.code != XML_SCAN_OK) { EXPECT_EQ(line, c.line) << c.what; }
    }
}

}  // namespace
