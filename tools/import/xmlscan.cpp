#include "tools/import/xmlscan.h"

#include <algorithm>

namespace {

bool startsWith(const std::string& t, size_t i, const char* s) {
    return t.compare(i, std::char_traits<char>::length(s), s) == 0;
}

unsigned char byteAt(const std::string& b, size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; }

// UTF-16 code units to text in which every ASCII character is itself and
// every other character one placeholder byte (markup is ASCII).
std::string fromUtf16(const std::string& b, size_t start, bool little) {
    std::string out;
    out.reserve(b.size() / 2);
    for (size_t i = start; i + 1 < b.size(); i += 2) {
        const unsigned unit = little ? byteAt(b, i) | byteAt(b, i + 1) << 8 : byteAt(b, i) << 8 | byteAt(b, i + 1);
        if (unit >= 0xDC00 && unit < 0xE000) continue;  // the second half of a pair
        out += unit < 0x80 ? static_cast<char>(unit) : 'x';
    }
    return out;
}

// Steps: a byte order mark or the first characters name the encoding;
// UTF-16 is decoded, UTF-32 and EBCDIC refused, anything else is read as
// it is (its ASCII bytes are ASCII).
int decode(const std::string& b, std::string& text) {
    const unsigned c0 = byteAt(b, 0), c1 = byteAt(b, 1), c2 = byteAt(b, 2), c3 = byteAt(b, 3);
    const bool utf32 = (c0 == 0 && c1 == 0 && ((c2 == 0xFE && c3 == 0xFF) || (c2 == 0 && c3 == '<'))) ||
                       (c0 == 0xFF && c1 == 0xFE && c2 == 0 && c3 == 0) || (c0 == '<' && c1 == 0 && c2 == 0 && c3 == 0);
    if (utf32 || (c0 == 0x4C && c1 == 0x6F && c2 == 0xA7 && c3 == 0x94)) return XML_SCAN_ENCODING;
    if (c0 == 0xFF && c1 == 0xFE)
        text = fromUtf16(b, 2, true);
    else if (c0 == 0xFE && c1 == 0xFF)
        text = fromUtf16(b, 2, false);
    else if (c0 == '<' && c1 == 0)
        text = fromUtf16(b, 0, true);
    else if (c0 == 0 && c1 == '<')
        text = fromUtf16(b, 0, false);
    else
        text = b;
    return XML_SCAN_OK;
}

class Scanner {
  public:
    explicit Scanner(const std::string& t) : t_(t) {}

    // Steps: text and markup in order; comments, processing instructions
    // and CDATA skipped whole; the document type searched for entity
    // declarations; tags counted for depth and, inside math, for size.
    // Markup that never ends is left to the parser to report.
    int run(long& line) {
        while (i_ < t_.size()) {
            if (t_[i_] != '<') {
                step();
                continue;
            }
            int rc = XML_SCAN_OK;
            if (startsWith(t_, i_, "<!--"))
                skipPast("-->");
            else if (startsWith(t_, i_, "<?"))
                skipPast("?>");
            else if (startsWith(t_, i_, "<![CDATA["))
                skipPast("]]>");
            else if (startsWith(t_, i_, "<!ENTITY"))
                rc = fail(XML_SCAN_ENTITY);
            else if (startsWith(t_, i_, "<!DOCTYPE"))
                rc = documentType();
            else if (startsWith(t_, i_, "<!"))
                skipPast(">");
            else if (startsWith(t_, i_, "</"))
                endTag();
            else
                rc = startTag();
            if (rc != XML_SCAN_OK) {
                line = problemLine_;
                return rc;
            }
        }
        return XML_SCAN_OK;
    }

  private:
    void step() {
        if (t_[i_] == '\n') ++line_;
        ++i_;
    }

    // Moves past the first `end` (to the end of the text when there is none).
    void skipPast(const char* end) {
        const size_t at = t_.find(end, i_);
        const size_t stop = at == std::string::npos ? t_.size() : at + std::char_traits<char>::length(end);
        line_ += std::count(t_.begin() + static_cast<long>(i_), t_.begin() + static_cast<long>(stop), '\n');
        i_ = stop;
    }

    int fail(int code) {
        problemLine_ = line_;
        return code;
    }

    // The declaration to its closing '>', its internal subset included;
    // an entity declaration there (outside quotes and comments) is refused.
    int documentType() {
        int bracket = 0;
        char quote = 0;
        for (i_ += 2; i_ < t_.size(); step()) {
            const char c = t_[i_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++bracket;
            } else if (c == ']') {
                --bracket;
            } else if (c == '>' && bracket <= 0) {
                ++i_;
                return XML_SCAN_OK;
            } else if (startsWith(t_, i_, "<!--")) {
                skipPast("-->");
                if (i_ >= t_.size()) break;
                --i_;  // the loop's step moves past the comment's last character
            } else if (startsWith(t_, i_, "<!ENTITY")) {
                return fail(XML_SCAN_ENTITY);
            }
        }
        return XML_SCAN_OK;
    }

    // Past the '>' of a tag, attribute values (which may hold '>') skipped;
    // true when the tag closes itself.
    bool pastTag() {
        char quote = 0;
        for (; i_ < t_.size(); step()) {
            const char c = t_[i_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                const bool self = i_ > 0 && t_[i_ - 1] == '/';
                ++i_;
                return self;
            }
        }
        return true;
    }

    std::string localName(size_t from) const {
        size_t end = from;
        while (end < t_.size() && std::string(" \t\r\n/>").find(t_[end]) == std::string::npos) ++end;
        std::string name = t_.substr(from, end - from);
        const size_t colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }

    int startTag() {
        const long tagLine = line_;
        const std::string name = localName(i_ + 1);
        if (mathDepth_ >= 0 && ++mathElements_ > XML_MAX_MATH_ELEMENTS) {
            problemLine_ = mathLine_;
            return XML_SCAN_MATH_LARGE;
        }
        const bool self = pastTag();
        if (self) return XML_SCAN_OK;
        if (name == "math" && mathDepth_ < 0) {
            mathDepth_ = depth_;
            mathElements_ = 0;
            mathLine_ = tagLine;
        }
        if (++depth_ > XML_MAX_DEPTH) {
            problemLine_ = tagLine;
            return XML_SCAN_TOO_DEEP;
        }
        return XML_SCAN_OK;
    }

    void endTag() {
        skipPast(">");
        if (depth_ > 0) --depth_;
        if (depth_ == mathDepth_) mathDepth_ = -1;
    }

    const std::string& t_;
    size_t i_ = 0;
    long line_ = 1;
    long problemLine_ = 1;
    long depth_ = 0;
    long mathDepth_ = -1;  // depth outside the open math element, or -1 when none is open
    long mathElements_ = 0;
    long mathLine_ = 1;
};

}  // namespace

int scanXml(const std::string& bytes, long& line) {
    std::string text;
    line = 1;
    if (int rc = decode(bytes, text); rc != XML_SCAN_OK) return rc;
    return Scanner(text).run(line);
}

std::string xmlScanReason(int code) {
    switch (code) {
        case XML_SCAN_ENTITY: return "declares an XML entity, which an SBML document cannot use";
        case XML_SCAN_TOO_DEEP:
            return "its elements nest more than " + std::to_string(XML_MAX_DEPTH) +
                   " levels deep, which no SBML model needs; the document is not read";
        case XML_SCAN_MATH_LARGE:
            return "a math element holds more than " + std::to_string(XML_MAX_MATH_ELEMENTS) +
                   " elements; a law holds at most 4096 operations";
        case XML_SCAN_ENCODING:
            return "its encoding is neither UTF-8, UTF-16 nor one that keeps ASCII characters as they are";
        default: return "";
    }
}
