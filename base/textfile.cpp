/*
 * Reads a file whole in binary mode and computes a checksum over a text's bytes.
 */
#include "base/textfile.h"

#include <cstdio>

namespace enzolt {

bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    text.clear();
    char chunk[65536];
    std::size_t n;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must come
    // before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

uint64_t checksumText(const std::string& text) {
    uint64_t sum = 14695981039346656037ull;
    for (unsigned char c : text) {
        sum ^= c;
        sum *= 1099511628211ull;
    }
    return sum;
}

}  // namespace enzolt
