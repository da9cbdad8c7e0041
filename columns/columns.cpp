#include "columns/columns.h"

#include <algorithm>
#include <cstring>

#include "model/model.h"
#include "columns/numberformat.h"

namespace enzolt {

void writeSeparator(std::FILE* f, char sep, bool first) {
    if (!first) std::fputc(sep, f);
}

// A precision below 0 (W < 8) counts as absent: six digits. The separator and
// the number go out in one write; a cell too wide for formatNumber is printed.
void writeNumberCell(const Model& model, std::FILE* f, char sep, bool first, double value) {
    const int w = model.dat_colwidth;
    char text[NUMBER_TEXT_MAX + 1];
    const int k = first ? 0 : 1;
    text[0] = sep;
    const int n = formatNumber(text + k, value, w);
    if (n >= 0) {
        std::fwrite(text, 1, static_cast<size_t>(k + n), f);
        return;
    }
    writeSeparator(f, sep, first);
    std::fprintf(f, "% -*.*le", w, w - 8, value);
}

// Cells gathered in a buffer and written a few at a time.
void writeNumberCells(const Model& model, std::FILE* f, char sep, bool first, const double* values, int n) {
    constexpr int ROOM = 16 * (NUMBER_TEXT_MAX + 1);
    char text[ROOM];
    int used = 0;
    for (int i = 0; i < n; i++) {
        const bool firstCell = first && i == 0;
        if (used > ROOM - (NUMBER_TEXT_MAX + 1)) {
            std::fwrite(text, 1, static_cast<size_t>(used), f);
            used = 0;
        }
        if (!firstCell) text[used] = sep;
        const int k = firstCell ? 0 : 1;
        const int len = formatNumber(text + used + k, values[i], model.dat_colwidth);
        if (len < 0) {
            std::fwrite(text, 1, static_cast<size_t>(used), f);
            used = 0;
            writeNumberCell(model, f, sep, firstCell, values[i]);
            continue;
        }
        used += k + len;
    }
    std::fwrite(text, 1, static_cast<size_t>(used), f);
}

// Steps: separator, opening quote, brackets around the cut text, blanks up to
// the room, closing quote. A negative room (a width too small for the
// brackets) keeps nothing of the text.
void writeTitleCell(const Model& model, std::FILE* f, char sep, bool first, const char* open, const std::string& text,
                    int room, const char* close) {
    const int len = static_cast<int>(text.size());
    const int kept = std::max(0, std::min(len, room));
    const int blanks = std::max(0, room - len);
    writeSeparator(f, sep, first);
    if (model.dat_quote) std::fputc('"', f);
    // The cell in one write when it fits the buffer ("%.*s" ends at a NUL).
    char cell[256];
    const size_t nopen = std::strlen(open), nclose = std::strlen(close);
    const void* nul = std::memchr(text.c_str(), '\0', static_cast<size_t>(kept));
    const size_t ntext =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.c_str()) : static_cast<size_t>(kept);
    const size_t total = nopen + ntext + nclose + static_cast<size_t>(blanks);
    if (total <= sizeof cell) {
        std::memcpy(cell, open, nopen);
        std::memcpy(cell + nopen, text.c_str(), ntext);
        std::memcpy(cell + nopen + ntext, close, nclose);
        std::memset(cell + nopen + ntext + nclose, ' ', static_cast<size_t>(blanks));
        std::fwrite(cell, 1, total, f);
    } else {
        std::fprintf(f, "%s%.*s%s%*s", open, kept, text.c_str(), close, blanks, "");
    }
    if (model.dat_quote) std::fputc('"', f);
}

void writeWideTitleCell(const Model& model, std::FILE* f, char sep, bool first, const char* text) {
    writeSeparator(f, sep, first);
    if (model.dat_quote) std::fputc('"', f);
    std::fprintf(f, "%-*s", static_cast<int>(model.dat_colwidth), text);
    if (model.dat_quote) std::fputc('"', f);
}

}  // namespace enzolt
