#pragma once
#include <cstdint>
#include <string>

// State of the current simulation file and run, shared with the drivers and writers.
extern std::string dynfile;          // time-course file of the current simulation file
extern int savedCursorColumn, savedCursorRow;
extern int16_t fpErrorCode;          // code of the last floating-point error
extern std::string fpErrorText;      // its text
