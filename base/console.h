#pragma once
// Console operations. On a terminal they use standard terminal control
// sequences; when the stream is not a terminal they write nothing.

namespace enzolt {

// What a context knows of its console.
struct ConsoleState {
    // Set once the terminal has answered a cursor position report; until then
    // setCursor has no position it could trust and does nothing.
    bool cursorKnown = false;
    // Cleared when the terminal leaves a query unanswered: it is not asked
    // again, so a terminal without position reports costs one wait, not one
    // per run.
    bool terminalAnswers = true;
    // Quiet console: while set, beep, clearScreen, getCursor and setCursor do
    // nothing (getCursor gives column and row 0), and the terminal is neither
    // written to nor asked; for programs that embed the engine. Off by default.
    bool quiet = false;
};

void beep(const ConsoleState& c);
void clearScreen(const ConsoleState& c);
void getCursor(ConsoleState& c, int& column, int& row);
void setCursor(const ConsoleState& c, int column, int row);
// Whether standard error is a terminal now (never while the console is quiet).
bool errorIsTerminal(const ConsoleState& c);

}  // namespace enzolt
