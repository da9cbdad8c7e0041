#include "batch/runstate.h"

#include <array>

std::string dynfile;
int savedCursorColumn = 0, savedCursorRow = 0;
int16_t fpErrorCode = 0;
std::string fpErrorText;

namespace {

// Open streams of the run; a handful is more than any run holds at once.
std::array<std::FILE*, 8> runFiles{};

}  // namespace

std::FILE* openRunFile(const char* name, const char* mode) {
    std::FILE* f = std::fopen(name, mode);
    if (!f) return nullptr;
    for (auto& slot : runFiles) {
        if (!slot) {
            slot = f;
            return f;
        }
    }
    // No free slot: the stream works, it is only not closed after a trap.
    return f;
}

void closeRunFile(std::FILE* f) {
    if (!f) return;
    for (auto& slot : runFiles)
        if (slot == f) slot = nullptr;
    std::fclose(f);
}

void closeRunFiles() {
    for (auto& slot : runFiles) {
        if (slot) std::fclose(slot);
        slot = nullptr;
    }
}
