#pragma once
#include <array>

#include "base/errorcodes.h"

extern const std::array<const char*, NERRORS> errorMessages;

// Prints "\n%s\n" with the code's text on standard output.
void printErrorMessage(int code);
