#pragma once
// Whole files as text, and the checksum the batch's records keep of them.

#include <cstdint>
#include <string>

namespace enzolt {

// The whole file at path into text (replacing what it held); false when it
// cannot be opened or read. Running out of memory throws std::bad_alloc
// with the file closed.
bool readWholeFile(const std::string& path, std::string& text);

// 64-bit FNV-1a checksum of the bytes of text.
uint64_t checksumText(const std::string& text);

}  // namespace enzolt
