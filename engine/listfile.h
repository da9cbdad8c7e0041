#pragma once
// The list file of a batch: the simulation files it names, read as the
// program reads them (companions that take a list read it the same way).
#include <cstdio>
#include <string>
#include <vector>

namespace enzolt {

constexpr int MAXFILES = 30;  // simulation files of one batch

// The names of a list as the program takes them: one a line (LF or CR LF; a
// last line without LF counts), a line beginning with '.' or the end of the
// input ends the list, each name given the extension ".sim", at most
// MAXFILES. With lookAhead the line after the last name taken is read too:
// when the list held more names, droppedLine is its number and dropped its
// text (else 0 and "").
struct ListNames {
    std::vector<std::string> names;
    int droppedLine = 0;
    std::string dropped;
};
void readListNames(std::FILE* in, bool lookAhead, ListNames& list);
// Whether an open stream is a folder (which opens for reading but holds no lines).
bool isFolderStream(std::FILE* f);

}  // namespace enzolt
