#pragma once
// Pieces shared by the source reader and the tree layout: source text with
// positions, the rate-expression parser and the checks of names.

#include <string>
#include <vector>

#include "tools/udf/udfcompiler.h"

// One character of the source with its line and column (both from 1).
struct SourceChar {
    char c = 0;
    int line = 0, column = 0;
};
using SourceText = std::vector<SourceChar>;

// Fills err with a message at a position; always returns false.
bool udfFail(UdfError& err, int line, int column, const std::string& message);

// Parses the rate expression held in text; `end` is the position reported
// when the text ends early. Returns false with err filled on bad syntax.
bool parseRateExpression(const SourceText& text, const SourceChar& end, Expr& rate, UdfError& err);

// True for exp, ln, log10, sin and cos.
bool isUdfFunctionName(const std::string& name);

// Checks the function name: 1 to 63 printable characters.
bool checkUdfName(const std::string& name, int line, int column, UdfError& err);
// Checks a declared symbol name: 1 to 8 characters, none blank or control.
bool checkUdfSymbolName(const std::string& name, int line, int column, UdfError& err);
