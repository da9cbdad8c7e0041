#pragma once
// Console operations. On a terminal they use standard terminal control
// sequences; when the stream is not a terminal they write nothing.

namespace enzolt {

void beep();
void clearScreen();
void getCursor(int& column, int& row);
void setCursor(int column, int row);
// Whether standard error is a terminal now (never while the console is quiet).
bool errorIsTerminal();

// Quiet console: while set, beep, clearScreen, getCursor and setCursor do
// nothing (getCursor gives column and row 0), and the terminal is neither
// written to nor asked; for programs that embed the engine. Off by default.
void setConsoleQuiet(bool quiet);
bool consoleQuiet();

}  // namespace enzolt
