#pragma once
#include <array>

constexpr int NERRORS = 34;
extern const std::array<const char*, NERRORS> errorMessages;
constexpr int ERR_ABORT = 2, ERR_BANNER = 32, ERR_RELEASE = 33;

// Prints "\n%s\n" with the code's text on standard output.
void printErrorMessage(int code);
