#pragma once
// Console operations. On a terminal they use standard terminal control
// sequences; when the stream is not a terminal they write nothing.

void beep();
void clearScreen();
void getCursor(int& column, int& row);
void setCursor(int column, int row);
// Whether standard error is a terminal now.
bool errorIsTerminal();
