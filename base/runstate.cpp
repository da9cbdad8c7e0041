#include "base/runstate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace enzolt {

namespace {

long fileSize(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Cuts the file back to the end of its last complete line, but never into
// what it held before the interrupted writer opened it.
void dropUnfinishedLine(const RunFiles::Open& r) {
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

// The first failed write, flush or close goes to the handler; later ones
// (the handler usually ends the program, closing what is still open) do not.
void recordWriteFailure(RunFiles& files, const std::string& name, int error) {
    if (files.writeFailed) return;
    files.writeFailed = true;
    if (files.failureHandler) files.failureHandler(name.c_str(), error, files.failureUser);
}

// Closes f, and records a failure when the stream's error indicator was set
// by an earlier write, or the final flush or the close fails. The error
// number is that of the flush or close; EIO when neither set one.
void closeChecked(RunFiles& files, std::FILE* f, const std::string& name) {
    const bool earlier = std::ferror(f) != 0;
    errno = 0;
    const int flushed = std::fflush(f);
    int error = errno;
    const int closed = std::fclose(f);
    if (error == 0) error = errno;
    if (earlier || flushed != 0 || closed != 0) recordWriteFailure(files, name, error != 0 ? error : EIO);
}

}  // namespace

void setWriteFailureHandler(RunFiles& files, WriteFailureHandler handler, void* user) {
    files.failureHandler = handler;
    files.failureUser = user;
}

bool runFileWriteFailed(const RunFiles& files) { return files.writeFailed; }

const std::vector<std::string>& unopenedRunFiles(const RunFiles& files) { return files.unopened; }

std::FILE* openRunFile(RunFiles& files, const char* name, const char* mode) {
    const long size = mode[0] == 'a' ? fileSize(name) : 0;
    std::FILE* f = std::fopen(name, mode);
    if (!f) {
        bool known = false;
        for (const std::string& u : files.unopened) known = known || u == name;
        if (!known) files.unopened.emplace_back(name);
        return nullptr;
    }
    for (auto& slot : files.open) {
        if (!slot.f) {
            slot.f = f;
            slot.name = name;
            slot.sizeAtOpen = size;
            break;
        }
    }
    return f;
}

void closeRunFile(RunFiles& files, std::FILE* f) {
    if (!f) return;
    std::string name;
    for (auto& slot : files.open) {
        if (slot.f != f) continue;
        slot.f = nullptr;
        name = slot.name;
    }
    closeChecked(files, f, name);
}

void closeRunFiles(RunFiles& files) {
    for (auto& slot : files.open) {
        if (!slot.f) continue;
        std::FILE* f = slot.f;
        slot.f = nullptr;
        const RunFiles::Open closing = slot;
        closeChecked(files, f, closing.name);
        dropUnfinishedLine(closing);
    }
}

}  // namespace enzolt
