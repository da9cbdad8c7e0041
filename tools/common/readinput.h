#pragma once
// The whole text a companion tool reads: a named file, or standard input.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Reads all of standard input into text.
inline void readStandardInput(std::string& text) {
    std::ostringstream buf;
    buf << std::cin.rdbuf();
    text = buf.str();
}

// Reads all of the file at path into text; false when it cannot be read
// (a folder opens like a file but has no text).
inline bool readWholeFile(const std::string& path, std::string& text) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buf;
    if (in) buf << in.rdbuf();
    if (!in) return false;
    text = buf.str();
    return true;
}
