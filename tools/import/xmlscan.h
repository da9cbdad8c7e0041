#pragma once
// A streaming pass over the bytes of an XML document before it is parsed:
// the parser builds trees by recursion, so a document nested too deeply or
// with a math element too large for any law is refused here, in one pass
// and constant stack, whatever its size. The document is decoded first
// (UTF-8, UTF-16 of either order, or an encoding whose ASCII bytes are
// ASCII), so that markup in any encoding is seen; comments, processing
// instructions and CDATA sections are skipped as markup, so that nothing
// inside them hides or imitates a declaration.

#include <cstddef>
#include <string>

// Limits. An element nesting of 1024 holds any math the importer accepts
// (256 levels) with the document around it; 32,768 elements hold any law
// of 4096 operations (at most two elements per operation).
constexpr long XML_MAX_DEPTH = 1024;
constexpr long XML_MAX_MATH_ELEMENTS = 32768;

// Result codes.
constexpr int XML_SCAN_OK = 0;
constexpr int XML_SCAN_ENTITY = 1;      // the document type declares an entity
constexpr int XML_SCAN_TOO_DEEP = 2;    // elements nest more than XML_MAX_DEPTH levels
constexpr int XML_SCAN_MATH_LARGE = 3;  // one math element holds more than XML_MAX_MATH_ELEMENTS elements
constexpr int XML_SCAN_ENCODING = 4;    // an encoding that is neither ASCII-compatible nor UTF-16

// Scans `bytes`; on a result other than XML_SCAN_OK `line` is the line (from
// 1) where the problem starts. Markup that never ends (a comment, a tag) is
// left to the parser to report.
int scanXml(const std::string& bytes, long& line);

// The message of a result code (empty for XML_SCAN_OK).
std::string xmlScanReason(int code);
