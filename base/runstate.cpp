#include "base/runstate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace enzolt {

namespace {

using RunFile = RunFiles::Open;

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

// The stream's writes go to the descriptor through these, so that the first
// failure keeps the system's reason (a buffered stream reports only that one
// happened).
ssize_t writeRunFile(void* cookie, const char* data, size_t size) {
    RunFile& r = *static_cast<RunFile*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(r.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (r.error == 0) r.error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int closeRunFileDescriptor(void* cookie) {
    RunFile& r = *static_cast<RunFile*>(cookie);
    const int closed = ::close(r.fd);
    if (closed != 0 && r.error == 0) r.error = errno;
    r.fd = -1;
    return closed;
}

// Opens name for writing ("w" truncates, "a" appends) as a stream of slot r.
std::FILE* openInSlot(RunFile& r, const char* name, const char* mode) {
    const int flags = O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
    const int fd = ::open(name, flags, 0666);
    if (fd < 0) return nullptr;
    r.fd = fd;
    r.error = 0;
    cookie_io_functions_t io{};
    io.write = writeRunFile;
    io.close = closeRunFileDescriptor;
    std::FILE* f = fopencookie(&r, mode[0] == 'a' ? "a" : "w", io);
    if (!f) {
        ::close(fd);
        r.fd = -1;
    }
    return f;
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
// number is that of the first failed write of a slot's stream, else that of
// the flush or close; EIO when none set one.
void closeChecked(RunFiles& files, std::FILE* f, const std::string& name, RunFile* slot) {
    const bool earlier = std::ferror(f) != 0;
    errno = 0;
    const int flushed = std::fflush(f);
    int error = errno;
    const int closed = std::fclose(f);
    if (error == 0) error = errno;
    if (slot && slot->error != 0) error = slot->error;
    if (earlier || flushed != 0 || closed != 0) recordWriteFailure(files, name, error != 0 ? error : EIO);
}

void noteUnopened(RunFiles& files, const char* name) {
    for (const std::string& u : files.unopened)
        if (u == name) return;
    files.unopened.emplace_back(name);
}

}  // namespace

void setWriteFailureHandler(RunFiles& files, WriteFailureHandler handler, void* user) {
    files.failureHandler = handler;
    files.failureUser = user;
}

bool runFileWriteFailed(const RunFiles& files) { return files.writeFailed; }

const std::vector<std::string>& unopenedRunFiles(const RunFiles& files) { return files.unopened; }

void noteUnopenedRunFile(RunFiles& files, const std::string& name) { noteUnopened(files, name.c_str()); }

// Steps: the size before an append; a free slot's stream on the file (a
// plain stream when every slot is taken or the mode is neither "w" nor "a");
// a failure remembered under the shown name.
std::FILE* openRunFile(RunFiles& files, const char* name, const char* mode, const char* shown) {
    const char* reported = shown ? shown : name;
    const long size = mode[0] == 'a' ? fileSize(name) : 0;
    RunFile* slot = nullptr;
    for (auto& r : files.open)
        if (!r.f && r.fd < 0 && !slot) slot = &r;
    const bool ours = slot && (mode[0] == 'w' || mode[0] == 'a');
    std::FILE* f = ours ? openInSlot(*slot, name, mode) : std::fopen(name, mode);
    if (!f) {
        noteUnopened(files, reported);
        return nullptr;
    }
    if (slot) {
        slot->f = f;
        slot->name = name;
        slot->shown = reported;
        slot->sizeAtOpen = size;
        if (!ours) slot->error = 0;
    }
    return f;
}

void closeRunFile(RunFiles& files, std::FILE* f) {
    if (!f) return;
    for (auto& slot : files.open) {
        if (slot.f != f) continue;
        slot.f = nullptr;
        closeChecked(files, f, slot.shown, &slot);
        return;
    }
    closeChecked(files, f, "", nullptr);
}

void closeRunFiles(RunFiles& files) {
    for (auto& slot : files.open) {
        if (!slot.f) continue;
        std::FILE* f = slot.f;
        slot.f = nullptr;
        const RunFile closing = slot;
        closeChecked(files, f, closing.shown, &slot);
        dropUnfinishedLine(closing);
    }
}

}  // namespace enzolt
