#include "columns/linebuffer.h"

namespace enzolt {

namespace {

// Writes what is gathered; the line goes on.
void writeGathered(LineBuffer& line) {
    if (line.used > 0) std::fwrite(line.text.data(), 1, line.used, line.f);
    line.used = 0;
}

}  // namespace

void lineStart(LineBuffer& line, std::FILE* f) {
    line.f = f;
    line.used = 0;
}

// Steps: room for the widest cell, else write what is gathered; the
// separator; the number, or (refused) what is gathered and then the printf form.
void lineNumberCell(LineBuffer& line, char sep, bool first, double value, int width) {
    if (line.used + NUMBER_TEXT_MAX + 1 > line.text.size()) writeGathered(line);
    char* p = line.text.data() + line.used;
    const std::size_t k = first ? 0 : 1;
    *p = sep;
    const int n = formatNumber(p + k, value, width);
    if (n >= 0) {
        line.used += k + static_cast<std::size_t>(n);
        return;
    }
    line.used += k;
    writeGathered(line);
    std::fprintf(line.f, "% -*.*le", width, width - 8, value);
}

void lineEnd(LineBuffer& line) {
    if (line.used + 1 > line.text.size()) writeGathered(line);
    line.text[line.used++] = '\n';
    writeGathered(line);
    line.f = nullptr;
}

void linePending(LineBuffer& line) {
    if (line.f != nullptr) writeGathered(line);
    line.f = nullptr;
}

}  // namespace enzolt
