#pragma once
// The loader's account of where and on what it stopped, kept beside its
// result code while one file loads. Failure sites describe their item only
// when a caller asked for a diagnostic, so loading without one builds no
// text; nothing here changes a result code or an output of the loader.

#include <cstddef>
#include <string>
#include <utility>

#include "model/loaddiag.h"
#include "model/loadrecord.h"
#include "model/textscan.h"

namespace enzolt {

struct LoadTrace {
    const std::string* text = nullptr;  // the text being read (definition blocks cut into it)
    std::string original;               // the text as read, when a diagnostic was asked for
    bool describe = false;              // a diagnostic was asked for
    LoadRecord* record = nullptr;       // the record asked for, or own
    bool recording = false;             // a record was asked for
    LoadRecord own;                     // line starts when no record was asked for
    std::size_t at = std::string::npos;
    std::string item, hint;
    std::size_t overrunAt = std::string::npos;  // first row or line whose reading went on into the next line
    std::string overrun;
    NumberLog numbers;  // where the conversions log the numbers they read
};

// Starts the account of one load over text; traceText keeps the file's text
// as read, traceStop ends the account.
void traceStart(LoadTrace& trace, const std::string& text, bool describe, LoadRecord* record);
void traceText(LoadTrace& trace, const std::string& text);
void traceStop(LoadTrace& trace);

// Records the item on which reading failed at text position at; a later call
// replaces it (the last failing check counts). describeItem and describeHint
// return the words; they are called only when a diagnostic was asked for.
template <typename Item, typename Hint>
void traceFail(LoadTrace& trace, std::size_t at, Item describeItem, Hint describeHint) {
    LoadTrace& t = trace;
    t.at = at;
    if (!t.describe) return;
    try {
        t.item = describeItem();
        t.hint = describeHint();
    } catch (...) {
        t.item.clear();
        t.hint.clear();
    }
}
template <typename Item>
void traceFail(LoadTrace& trace, std::size_t at, Item describeItem) {
    traceFail(trace, at, describeItem, [] { return std::string(); });
}

// Records, once, a row or line whose reading took values from the next line.
template <typename Item>
void traceOverrun(LoadTrace& trace, std::size_t at, Item describeItem) {
    LoadTrace& t = trace;
    if (t.overrunAt != std::string::npos || !t.describe) return;
    t.overrunAt = at;
    try {
        t.overrun = describeItem();
    } catch (...) { t.overrun.clear(); }
}

// What stands at p, in words: "the end of the file" or the word found there in quotes.
std::string foundAt(LoadTrace& trace, std::size_t p);
// A value expected at p that could not be read: "is missing: the file ends"
// or "is not a number (found "x")".
std::string unreadAt(LoadTrace& trace, std::size_t p);

// 1-based line and column of text position p (the end of the text counts
// as the end of its last line).
void lineAndColumn(const std::string& text, std::size_t p, int& line, int& column);

// The diagnostic of a load that ended with code.
void traceFinish(LoadTrace& trace, int code, LoadDiagnostic& diag);

}  // namespace enzolt
