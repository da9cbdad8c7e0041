#pragma once
// Pieces shared by the source reader and the tree layout: source text with
// positions, the rate-expression parser and the checks of names.

#include <string>
#include <vector>

#include "tools/udf/udfcompiler.h"

using SourceChar = enzolt::SourceChar;
using SourceText = enzolt::SourceText;

// Fills err with a message at a position; always returns false.
inline bool udfFail(UdfError& err, int line, int column, const std::string& message) {
    return enzolt::infixFail(err, line, column, message);
}

// Parses the rate expression held in text; `end` is the position reported
// when the text ends early. Returns false with err filled on bad syntax.
inline bool parseRateExpression(const SourceText& text, const SourceChar& end, Expr& rate, UdfError& err) {
    return enzolt::parseInfix(text, end, enzolt::InfixSyntax(), rate, err);
}

// True for exp, ln, log10, sin and cos.
inline bool isUdfFunctionName(const std::string& name) { return enzolt::isInfixFunctionName(name); }

// Checks the function name: 1 to 63 printable characters.
bool checkUdfName(const std::string& name, int line, int column, UdfError& err);
// Checks a declared symbol name: 1 to 8 characters, none blank or control.
bool checkUdfSymbolName(const std::string& name, int line, int column, UdfError& err);
