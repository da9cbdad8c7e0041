// enzolt-udf: compiles a rate law written as an expression into the
// definition block of a user-defined kinetic function.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/common/readinput.h"
#include "tools/udf/udfcompiler.h"

namespace {

const char* const USAGE =
    "Usage: enzolt-udf [-t] [FILE]\n"
    "Compiles the rate law in FILE (standard input when FILE is absent or \"-\")\n"
    "into a definition block for a simulation file and prints it on standard\n"
    "output, starting with its form feed.\n"
    "  -t, --tree  print the compiled tree in readable form instead of the block\n"
    "  -h, --help  print this text\n"
    "Input lines: name:, substrates:, products:, modifiers:, constants:, rate:\n"
    "(see docs/companion-tools.md).\n";

constexpr size_t SHOWN = 60;  // characters of a long line shown on each side of the column

// Line number n (from 1) of text, without its line end.
std::string sourceLine(const std::string& text, int n) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < n && std::getline(in, line); ++i) {}
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// "enzolt-udf: FILE: line L, column C: message", then the line and a caret.
void reportError(const std::string& source, const std::string& text, const UdfError& err) {
    std::cerr << "enzolt-udf: " << source << ": ";
    if (err.line > 0) std::cerr << "line " << err.line << ", column " << err.column << ": ";
    std::cerr << err.message << "\n";
    if (err.line <= 0) return;
    std::string line = sourceLine(text, err.line), caret;
    size_t column = static_cast<size_t>(err.column);
    if (line.size() > 2 * SHOWN) {  // a window around the column
        const size_t from = column > SHOWN ? column - SHOWN : 0;
        line = (from > 0 ? "..." : "") + line.substr(from, 2 * SHOWN) + (from + 2 * SHOWN < line.size() ? "..." : "");
        column = column - from + (from > 0 ? 3 : 0);
    }
    for (size_t i = 0; i + 1 < column && i < line.size(); ++i) caret += line[i] == '\t' ? '\t' : ' ';
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 && c != '\t') c = ' ';
    std::cerr << "  " << line << "\n  " << caret << "^\n";
}

}  // namespace

// Steps: options; read the input whole; parse; compile; print block or tree.
int main(int argc, char** argv) {
    bool tree = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-t" || a == "--tree") {
            tree = true;
        } else if (a == "-h" || a == "--help") {
            std::cout << USAGE;
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::cerr << "enzolt-udf: unknown option '" << a << "'\n" << USAGE;
            return 2;
        } else if (!path.empty()) {
            std::cerr << "enzolt-udf: only one input file is taken\n" << USAGE;
            return 2;
        } else {
            path = a;
        }
    }
    std::string text, source = "standard input";
    if (path.empty() || path == "-") {
        readStandardInput(text);
    } else {
        if (!readWholeFile(path, text)) {
            std::cerr << "enzolt-udf: cannot read " << path << "\n";
            return 1;
        }
        source = path;
    }
    UdfDefinition definition;
    UdfError err;
    std::string block;
    if (!parseUdfSource(text, definition, err) || !emitUdfBlock(definition, block, err)) {
        reportError(source, text, err);
        return 1;
    }
    std::cout << (tree ? describeUdfTree(definition) : block);
    return 0;
}
