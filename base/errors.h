#pragma once
// The error-message table and its console output.
#include <array>

#include "base/errorcodes.h"

namespace enzolt {

extern const std::array<const char*, NERRORS> errorMessages;

// Prints "\n%s\n" with the code's text on standard output.
void printErrorMessage(int code);

}  // namespace enzolt
