#include "output/columns.h"

#include <algorithm>

#include "model/model.h"

void writeSeparator(std::FILE* f, char sep, bool first) {
    if (!first) std::fputc(sep, f);
}

// A precision below 0 (W < 8) counts as absent: six digits.
void writeNumberCell(std::FILE* f, char sep, bool first, double value) {
    const int w = model.dat_colwidth;
    writeSeparator(f, sep, first);
    std::fprintf(f, "% -*.*le", w, w - 8, value);
}

// Steps: separator, opening quote, brackets around the cut text, blanks up to
// the room, closing quote. A negative room (a width too small for the
// brackets) keeps nothing of the text.
void writeTitleCell(std::FILE* f, char sep, bool first, const char* open,
                    const std::string& text, int room, const char* close) {
    const int len = static_cast<int>(text.size());
    const int kept = std::max(0, std::min(len, room));
    const int blanks = std::max(0, room - len);
    writeSeparator(f, sep, first);
    if (model.dat_quote) std::fputc('"', f);
    std::fprintf(f, "%s%.*s%s%*s", open, kept, text.c_str(), close, blanks, "");
    if (model.dat_quote) std::fputc('"', f);
}

void writeWideTitleCell(std::FILE* f, char sep, bool first, const char* text) {
    writeSeparator(f, sep, first);
    if (model.dat_quote) std::fputc('"', f);
    std::fprintf(f, "%-*s", static_cast<int>(model.dat_colwidth), text);
    if (model.dat_quote) std::fputc('"', f);
}
