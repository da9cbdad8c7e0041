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

// Cuts file name back to the end of its last complete line, but never below
// floor (what it held before the interrupted writer was handed its stream).
void dropUnfinishedLine(const std::string& name, long floor) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) return;
    const long end = fileSize(name.c_str());
    long keep = end;
    char chunk[4096];
    while (keep > floor) {
        const long from =
            keep - static_cast<long>(sizeof chunk) > floor ? keep - static_cast<long>(sizeof chunk) : floor;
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
        const int cut = truncate(name.c_str(), keep);  // a file that cannot be cut keeps its line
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
    r.written += done;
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
    r.written = 0;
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

// Closes slot r's stream, checked; the slot is free again.
void closeSlot(RunFiles& files, RunFile& r) {
    std::FILE* f = r.f;
    r.f = nullptr;
    r.parked = false;
    closeChecked(files, f, r.shown, &r);
}

// Flushes the kept stream of slot r and parks it; when the flush or an
// earlier write failed, closes it instead (which records the failure).
void park(RunFiles& files, RunFile& r) {
    if (std::ferror(r.f) == 0 && std::fflush(r.f) == 0 && r.error == 0) {
        r.parked = true;
        return;
    }
    closeSlot(files, r);
}

// The parked stream of name (reported as shown), or null.
RunFile* parkedSlot(RunFiles& files, const char* name, const char* shown) {
    for (auto& r : files.open)
        if (r.f && r.parked && r.name == name && r.shown == shown) return &r;
    return nullptr;
}

// A slot without a stream; a parked stream is closed to make one when every
// slot holds a stream. Null when every slot's stream is handed out.
RunFile* freeSlot(RunFiles& files) {
    for (auto& r : files.open)
        if (!r.f && r.fd < 0) return &r;
    for (auto& r : files.open) {
        if (!r.f || !r.parked) continue;
        closeSlot(files, r);
        if (r.fd < 0) return &r;
    }
    return nullptr;
}

}  // namespace

void setWriteFailureHandler(RunFiles& files, WriteFailureHandler handler, void* user) {
    files.failureHandler = handler;
    files.failureUser = user;
}

bool runFileWriteFailed(const RunFiles& files) { return files.writeFailed; }

const std::vector<std::string>& unopenedRunFiles(const RunFiles& files) { return files.unopened; }

void noteUnopenedRunFile(RunFiles& files, const std::string& name) { noteUnopened(files, name.c_str()); }

// Steps: a parked stream of the file taken again; else a free slot's stream
// on the file (a plain stream, with the file's size noted, when every slot
// is handed out or the mode is neither "w" nor "a"); a failure remembered
// under the shown name.
std::FILE* openRunFile(RunFiles& files, const char* name, const char* mode, const char* shown, bool keep) {
    const char* reported = shown ? shown : name;
    const bool appends = mode[0] == 'a';
    if (RunFile* r = keep && appends ? parkedSlot(files, name, reported) : nullptr) {
        r->parked = false;
        r->writtenAtOpen = r->written;
        return r->f;
    }
    RunFile* slot = freeSlot(files);
    const bool ours = slot && (mode[0] == 'w' || appends);
    const long size = !ours && appends ? fileSize(name) : 0;
    std::FILE* f = ours ? openInSlot(*slot, name, mode) : std::fopen(name, mode);
    if (!f) {
        noteUnopened(files, reported);
        return nullptr;
    }
    if (slot) {
        slot->f = f;
        slot->name = name;
        slot->shown = reported;
        slot->sizeAtOpen = ours ? -1 : size;
        slot->writtenAtOpen = 0;
        slot->keep = keep && ours && appends;
        slot->parked = false;
        if (!ours) {
            slot->error = 0;
            slot->written = 0;
        }
    }
    return f;
}

void closeRunFile(RunFiles& files, std::FILE* f) {
    if (!f) return;
    for (auto& slot : files.open) {
        if (slot.f != f) continue;
        if (slot.parked) return;  // given back already
        if (slot.keep)
            park(files, slot);
        else
            closeSlot(files, slot);
        return;
    }
    closeChecked(files, f, "", nullptr);
}

// Steps per stream: closed (checked); for one handed out, the floor of the
// cut-back (the file's size now less what the stream wrote since it was
// handed out, or the size noted at the opening), then the cut-back.
void closeRunFiles(RunFiles& files) {
    for (auto& slot : files.open) {
        if (!slot.f) continue;
        const bool handedOut = !slot.parked;
        closeSlot(files, slot);
        if (!handedOut) continue;
        long floor = slot.sizeAtOpen;
        if (floor < 0) {
            const unsigned long long since = slot.written - slot.writtenAtOpen;
            const long end = fileSize(slot.name.c_str());
            floor = static_cast<unsigned long long>(end) > since ? end - static_cast<long>(since) : 0;
        }
        dropUnfinishedLine(slot.name, floor);
    }
}

void closeKeptRunFiles(RunFiles& files) {
    for (auto& slot : files.open)
        if (slot.f && slot.parked) closeSlot(files, slot);
}

RunFiles::~RunFiles() {
    for (auto& r : open)
        if (r.f) std::fclose(r.f);
}

}  // namespace enzolt
