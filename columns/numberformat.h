#pragma once
// Number cells of the column files without printf: the text that
// "% -*.*le" gives for a width W and the precision W-8 (a precision below 0
// counting as absent, i.e. 6), byte for byte.

namespace enzolt {

// Room formatNumber needs; a cell that would be longer is not written.
constexpr int NUMBER_TEXT_MAX = 128;

// Writes value as std::printf("% -*.*le", width, width - 8, value) would into
// out (NUMBER_TEXT_MAX characters, no terminating NUL) and returns the count;
// returns -1 and writes nothing when the text would be longer than that.
int formatNumber(char* out, double value, int width);

// formatNumber without its floating-point shortcut for cells of up to 9
// digits: every rounding worked out exactly. The same text for every input;
// kept to check the shortcut against.
int formatNumberExact(char* out, double value, int width);

}  // namespace enzolt
