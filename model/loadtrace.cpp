/*
 * Keeps the account of one load and turns it into a diagnostic. traceStart clears the account, so
 * traceText has to copy the file's text after it, and traceFinish resolves the stored positions
 * against that copy into lines and columns. traceFinish must run before traceStop, which wipes the
 * account.
 */
#include "model/loadtrace.h"

#include "model/textscan.h"

namespace enzolt {

void traceStart(LoadTrace& trace, const std::string& text, bool describe, LoadRecord* record) {
    trace = LoadTrace();
    trace.text = &text;
    trace.describe = describe;
    trace.recording = record != nullptr;
    // Falls back to own, so record is not null after a start and can be written through without a
    // test.
    trace.record = record != nullptr ? record : &trace.own;
}

void traceText(LoadTrace& trace, const std::string& text) {
    if (trace.describe) trace.original = text;
    if (trace.recording) trace.record->text = text;
}

void traceStop(LoadTrace& trace) {
    trace = LoadTrace();
    trace.record = &trace.own;
}

std::string foundAt(LoadTrace& trace, std::size_t p) {
    const std::string& text = *trace.text;
    p = skipBlanks(text, p);
    if (charAt(text, p) == '\0') return "the end of the file";
    if (charAt(text, p) == '\n' || charAt(text, p) == '\r') return "the end of the line";
    std::string word;
    std::size_t r = p;
    readWord(text, r, 24, word);
    return "\"" + word + "\"";
}

std::string unreadAt(LoadTrace& trace, std::size_t p) {
    if (charAt(*trace.text, skipWhite(*trace.text, p)) == '\0') return "is missing: the file ends";
    return "is not a number (found " + foundAt(trace, p) + ")";
}

void lineAndColumn(const std::string& text, std::size_t p, int& line, int& column) {
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\0') {
            end = i;
            break;
        }
    if (p > end) p = end;
    if (p == end && p > 0 && text[p - 1] == '\n') --p;
    line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < p; ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    column = static_cast<int>(p - start) + 1;
}

// Steps: the code; for a failure the place, the item and the hint, with the
// first row that ran into the next line added to the hint when it came before.
void traceFinish(LoadTrace& trace, int code, LoadDiagnostic& diag) {
    diag = LoadDiagnostic();
    diag.code = code;
    if (code == 0) return;
    if (trace.at != std::string::npos) lineAndColumn(trace.original, trace.at, diag.line, diag.column);
    diag.item = trace.item;
    diag.hint = trace.hint;
    // With no failure position, at is npos, which is larger than any real position, so a recorded
    // overrun is still added.
    if (trace.overrunAt != std::string::npos && trace.overrunAt < trace.at) {
        int line = 0, column = 0;
        lineAndColumn(trace.original, trace.overrunAt, line, column);
        const std::string earlier =
            "earlier, on line " + std::to_string(line) + ", " + trace.overrun + ": reading went on into the next line";
        diag.hint = diag.hint.empty() ? earlier : diag.hint + "; " + earlier;
    }
}

}  // namespace enzolt
