#pragma once
// The error-message table and its console output.
#include <array>

#include "base/errorcodes.h"

namespace enzolt {

// Held as characters, not pointers, so that the table needs no relocation
// and stays read-only in position-independent code.
constexpr int ERROR_TEXT_SIZE = 64;
extern const char errorMessages[NERRORS][ERROR_TEXT_SIZE];

// Prints "\n%s\n" with the code's text on standard output.
void printErrorMessage(int code);

}  // namespace enzolt
