#include "engine/listfile.h"

#include <sys/stat.h>

#include "base/filename.h"

namespace enzolt {

namespace {

// Reads one line of any length without its line end (LF, or CR LF). A last
// line without LF counts as a line; false only when nothing is left to read.
bool readLine(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Whether the open stream is a folder (which opens for reading but holds no lines).
bool isFolder(std::FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void readListNames(std::FILE* in, bool lookAhead, ListNames& list) {
    list = ListNames{};
    std::string line;
    while (static_cast<int>(list.names.size()) < MAXFILES && readLine(in, line)) {
        if (!line.empty() && line[0] == '.') return;
        replaceExtension(line, '.', ".sim");
        list.names.push_back(line);
    }
    if (static_cast<int>(list.names.size()) < MAXFILES || !lookAhead || !readLine(in, line)) return;
    if (!line.empty() && line[0] == '.') return;
    list.droppedLine = MAXFILES + 1;
    list.dropped = line;
}

bool isFolderStream(std::FILE* f) { return isFolder(f); }

}  // namespace enzolt
