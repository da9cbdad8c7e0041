#include "base/runstate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

std::string dynfile;
int savedCursorColumn = 0, savedCursorRow = 0;
int16_t fpErrorCode = 0;
std::string fpErrorText;

namespace {

// An open stream of the run, its file name and the file's size when it was
// opened (what earlier writers left there).
struct RunFile {
    std::FILE* f = nullptr;
    std::string name;
    long sizeAtOpen = 0;
};

// A handful is more than any run holds at once.
std::array<RunFile, 8> runFiles{};

long fileSize(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Cuts the file back to the end of its last complete line, but never into
// what it held before the interrupted writer opened it.
void dropUnfinishedLine(const RunFile& r) {
    std::FILE* in = std::fopen(r.name.c_str(), "rb");
    if (!in) return;
    const long end = fileSize(r.name.c_str());
    long keep = end;
    char chunk[4096];
    while (keep > r.sizeAtOpen) {
        const long from = keep - static_cast<long>(sizeof chunk) > r.sizeAtOpen ? keep - static_cast<long>(sizeof chunk)
                                                                                : r.sizeAtOpen;
        const size_t n = static_cast<size_t>(keep - from);
        if (std::fseek(in, from, SEEK_SET) != 0 || std::fread(chunk, 1, n, in) != n) break;
        size_t k = n;
        while (k > 0 && chunk[k - 1] != '\n') --k;
        if (k > 0) {
            keep = from + static_cast<long>(k);
            break;
        }
        keep = from;
    }
    std::fclose(in);
    if (keep < end) {
        const int cut = truncate(r.name.c_str(), keep);  // a file that cannot be cut keeps its line
        (void)cut;
    }
}

}  // namespace

std::FILE* openRunFile(const char* name, const char* mode) {
    const long size = mode[0] == 'a' ? fileSize(name) : 0;
    std::FILE* f = std::fopen(name, mode);
    if (!f) return nullptr;
    for (auto& slot : runFiles) {
        if (!slot.f) {
            slot.f = f;
            slot.name = name;
            slot.sizeAtOpen = size;
            break;
        }
    }
    return f;
}

void closeRunFile(std::FILE* f) {
    if (!f) return;
    for (auto& slot : runFiles)
        if (slot.f == f) slot.f = nullptr;
    std::fclose(f);
}

void closeRunFiles() {
    for (auto& slot : runFiles) {
        if (!slot.f) continue;
        std::fclose(slot.f);
        slot.f = nullptr;
        dropUnfinishedLine(slot);
    }
}
