/*
 * Collects what a run writes into piece files and later rebuilds the real outputs from them.
 * PieceSink appends the bytes to a piece and records successful opens and removals, in order, as
 * segments. SegmentReplay takes those segments through add(), builds each output in a temporary
 * beside its final name, and finish() renames the temporaries into place. Until then the real
 * outputs stay as they were. For a caller that places the files itself, seal(), placed() and
 * release() take the role of finish().
 */
#include "batch/pieces.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/runstate.h"
#include "base/textfile.h"

namespace enzolt {

namespace {

// A missing file and an empty one both give 0.
uint64_t sizeOf(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Appends length bytes of the file in from start to the file out (by
// descriptors; out's position is its end). Returns "" or the failure in
// words, naming inName or outName with the system's reason. The kernel
// copies when it can (no pass through user memory); otherwise, or for what
// it left, read and write do.
std::string copyRange(int in, const std::string& inName, uint64_t start, uint64_t length, int out,
                      const std::string& outName) {
    // The kernel's copy advances from as well as out's position, so the second loop resumes
    // exactly where the first stopped.
    loff_t from = static_cast<loff_t>(start);
    while (length > 0) {
        const ssize_t n = copy_file_range(in, &from, out, nullptr, static_cast<size_t>(length), 0);
        // Zero and errors alike fall through: pread and write then either do the work or meet the
        // real error and report it.
        if (n <= 0) break;
        length -= static_cast<uint64_t>(n);
    }
    std::array<char, 65536> chunk;
    while (length > 0) {
        const size_t want = length < chunk.size() ? static_cast<size_t>(length) : chunk.size();
        const ssize_t got = pread(in, chunk.data(), want, from);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return "cannot read " + inName + ": " + std::strerror(errno);
        // The file is shorter than the segment claims. Without this return the loop would never
        // end, as length would stop falling.
        if (got == 0) return "cannot read " + inName + ": it ends at byte " + std::to_string(from);
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, chunk.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            // A write of 0 bytes sets no errno, so EIO stands in for the reason.
            if (put <= 0) return "cannot write " + outName + ": " + std::strerror(put < 0 ? errno : EIO);
            done += put;
        }
        from += got;
        length -= static_cast<uint64_t>(got);
    }
    return "";
}

std::string hex16(uint64_t v) {
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(v));
    return text.data();
}

}  // namespace

// Accepts the prefix followed by digits alone: with prefix "out.tmp", "out.tmp123" gives 123,
// while "out.tmp" and "out.tmp12x" fail. The limit is tested before each multiplication, so the
// result is at most 1000000009 and fits a 32-bit pid_t. Zero is refused because kill() would take
// it as the whole process group.
bool numberAfter(const std::string& entry, const std::string& prefix, long& pid) {
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    pid = 0;
    for (size_t i = prefix.size(); i < entry.size(); ++i) {
        if (entry[i] < '0' || entry[i] > '9' || pid > 100000000L) return false;
        pid = pid * 10 + (entry[i] - '0');
    }
    return pid > 0;
}

bool processRuns(pid_t pid) {
    // Signal 0 tests for existence without sending anything; EPERM means the process exists but
    // belongs to another user.
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    std::string stat;
    // When the state can't be read the process counts as running, so its files are kept.
    if (!readWholeFile("/proc/" + std::to_string(pid) + "/stat", stat)) return true;
    // The command name stands in parentheses and may itself contain some, so the state letter is
    // found from the last one. Z is a zombie, which has ended and writes no more.
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'Z';
}

namespace {}  // namespace

// The limit applies to the last path component. With a NAME_MAX of 255, a 250-byte name and a
// 10-byte suffix don't fit, so a checksum of the full name replaces it; the same name and suffix
// give the same path on every call.
std::string besidePath(const std::string& name, const std::string& suffix) {
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (name.size() - base + suffix.size() <= NAME_MAX) return name + suffix;
    return name.substr(0, base) + "long-name-" + hex16(checksumText(name)) + suffix;
}

// Flattens the path into one component. The percent sign is escaped too, so that "a/b" (a%2Fb) and
// a file really called "a%2Fb" (a%252Fb) get different pieces.
std::string piecePath(const std::string& folder, const std::string& name, const std::string& suffix) {
    if (folder.empty()) return besidePath(name, suffix);
    std::string flat;
    for (char c : name) {
        if (c == '/')
            flat += "%2F";
        else if (c == '%')
            flat += "%25";
        else
            flat += c;
    }
    return folder + "/" + besidePath(flat, suffix);
}

std::vector<std::string> removeStaleTemporaries(const std::string& name, const std::string& stem) {
    std::vector<std::string> removed;
    const std::string prefixPath = besidePath(name, stem);
    const size_t slash = prefixPath.rfind('/');
    // A slash at position 0 means the root directory, which must stay "/" and not become empty.
    const std::string dir = slash == std::string::npos ? "." : prefixPath.substr(0, slash == 0 ? 1 : slash);
    const std::string lead = slash == std::string::npos ? "" : prefixPath.substr(0, slash + 1);
    const std::string prefix = prefixPath.substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d) return removed;
    // Names are gathered first and removed after closedir, so the directory doesn't change while
    // it is being read.
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        long pid = 0;
        if (!numberAfter(e->d_name, prefix, pid) || pid == static_cast<long>(getpid())) continue;
        if (processRuns(static_cast<pid_t>(pid))) continue;
        stale.push_back(lead + e->d_name);
    }
    closedir(d);
    for (const auto& path : stale) {
        struct stat st;
        // lstat doesn't follow links, so a symbolic link or directory that happens to match the
        // pattern is left alone.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::remove(path.c_str()) == 0)
            removed.push_back(path);
    }
    return removed;
}

std::FILE* PieceSink::open(OutputFile file, const char* name, const char* mode) {
    const std::string piece = piecePath(folder_, name, suffix_);
    // The first use of a piece in this sink empties it, which drops bytes left by an earlier
    // attempt. Later opens append, even for mode "w": the truncation is recorded as the segment's
    // op and takes effect at replay.
    if (started_.count(piece) == 0) {
        const int fresh = ::open(piece.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fresh < 0) {
            noteUnopenedRunFile(*files, name);
            return nullptr;
        }
        ::close(fresh);
        started_[piece] = true;
    }
    std::FILE* f = openRunFile(*files, piece.c_str(), "a", name, keptAcrossPoints(file));
    if (!f) return nullptr;
    PieceSegment s;
    s.fileIndex = fileIndex_;
    s.op = mode[0] == 'w' ? 'w' : 'a';
    // The size on disk is the start, so bytes written earlier to this piece must have been flushed
    // by now.
    s.start = sizeOf(piece);
    s.name = name;
    // An index is stored, as it stays valid while segments_ grows.
    openSegment_[f] = segments_.size();
    segments_.push_back(s);
    return f;
}

// Sets the segment's length from the growth of the piece since open. The stream pointer serves as
// a lookup key and is not used as a stream, so it may already be closed.
void PieceSink::finish(std::FILE* f) {
    const auto it = openSegment_.find(f);
    if (it == openSegment_.end()) return;
    PieceSegment& s = segments_[it->second];
    const uint64_t end = sizeOf(piecePath(folder_, s.name, suffix_));
    s.length = end > s.start ? end - s.start : 0;
    openSegment_.erase(it);
}

void PieceSink::close(OutputFile, std::FILE* f) {
    if (!f) return;
    // Buffered bytes must reach the piece before finish() measures it.
    std::fflush(f);
    std::FILE* key = f;
    closeRunFile(*files, f);
    finish(key);
}

// Records a removal without touching the disk. At replay it empties the output built so far, and
// the real file is deleted unless a later segment writes the name again.
void PieceSink::discard(OutputFile, const char* name) {
    PieceSegment s;
    s.fileIndex = fileIndex_;
    s.op = 'r';
    s.name = name;
    segments_.push_back(s);
}

void PieceSink::abandon() {
    // The keys are copied because finish() erases from openSegment_, which would break a loop over
    // it.
    std::vector<std::FILE*> open;
    for (const auto& e : openSegment_) open.push_back(e.first);
    closeRunFiles(*files);
    for (std::FILE* f : open) finish(f);
}

std::vector<std::string> PieceSink::pieceNames() const {
    std::vector<std::string> v;
    for (const auto& e : started_) v.push_back(e.first);
    return v;
}

std::FILE* NullSink::open(OutputFile file, const char*, const char* mode) {
    return openRunFile(*files, "/dev/null", mode, nullptr, keptAcrossPoints(file));
}

void NullSink::discard(OutputFile, const char*) {}

ConsoleMute::ConsoleMute() {
    // Text buffered before the mute still belongs on the console; unflushed, it would end up in
    // /dev/null.
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return;
    savedOut_ = dup(STDOUT_FILENO);
    savedErr_ = dup(STDERR_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    ::close(null);
}

ConsoleMute::~ConsoleMute() {
    // Text printed while muted is pushed to /dev/null before the real descriptors return, else it
    // would appear on the console.
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedOut_ >= 0) {
        dup2(savedOut_, STDOUT_FILENO);
        ::close(savedOut_);
    }
    if (savedErr_ >= 0) {
        dup2(savedErr_, STDERR_FILENO);
        ::close(savedErr_);
    }
}

bool fileChecksum(const std::string& name, uint64_t& sum) {
    uint64_t size = 0;
    return checksumFile(name, size, sum) == 0;
}

// Drops the pending range uncopied, since its bytes would be truncated anyway.
bool SegmentReplay::empty(Output& o) {
    o.piece.clear();
    o.length = 0;
    o.size = 0;
    const int fd = ::open(o.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool SegmentReplay::copyPending(Output& o, bool now) {
    if (o.length == 0) return true;
    if (defer_ && !now) {
        // o.size is the offset in the temporary where this range belongs: deferred ranges of 100
        // and 50 bytes get offsets 0 and 100, so each copy knows its place.
        copies_.push_back({o.piece, o.temp, o.start, o.length, o.size});
        o.size += o.length;
        o.piece.clear();
        o.length = 0;
        return true;
    }
    const int in = ::open(o.piece.c_str(), O_RDONLY);
    if (in < 0) {
        failure_ = "cannot read " + o.piece + ": " + std::strerror(errno);
        return false;
    }
    // Not O_APPEND: the kernel's copy refuses a descriptor opened for
    // appending (and the copy would then go through user memory); the
    // position is put at the end instead.
    const int out = ::open(o.temp.c_str(), O_WRONLY);
    if (out < 0) failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
    if (out >= 0 && lseek(out, 0, SEEK_END) < 0) failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
    if (out >= 0 && failure_.empty()) failure_ = copyRange(in, o.piece, o.start, o.length, out, o.temp);
    // Some file systems report a failed write at close, so its result counts as well.
    if (out >= 0 && ::close(out) != 0 && failure_.empty())
        failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
    ::close(in);
    o.size += o.length;
    o.piece.clear();
    o.length = 0;
    return failure_.empty();
}

// Empties copies_, which finish() requires. With deferred copies the caller calls flush() first,
// so that the last pending ranges are included, then makes the copies before finishing.
std::vector<SegmentReplay::Copy> SegmentReplay::takeCopies() {
    std::vector<Copy> v;
    v.swap(copies_);
    return v;
}

// Steps: a file's first operation makes its temporary (with the file's
// bytes when it appends); 'w' and 'r' empty it; a segment's bytes join the
// pending range when they follow it in the same piece, else the pending
// range is copied first.
bool SegmentReplay::add(const PieceSegment& s, const std::string& piece) {
    if (!failure_.empty()) return false;
    auto it = outputs_.find(s.name);
    if (it == outputs_.end()) {
        it = outputs_.emplace(s.name, Output{}).first;
        names_.push_back(s.name);
        Output& o = it->second;
        o.temp = besidePath(s.name, tempSuffix_);
        for (auto& stale : removeStaleTemporaries(s.name, tempStem())) stale_.push_back(std::move(stale));
        if (!empty(o)) {
            // With unwritableInto_ set, an output that can't be created is noted there and its
            // segments are skipped while the others go on; without it the whole replay fails.
            if (!unwritableInto_) return false;
            noteUnopenedRunFile(*unwritableInto_, s.name);
            failure_.clear();
            o.unwritable = true;
            return true;
        }
        // The existing bytes are copied at once even when copies are deferred; o.size then places
        // later ranges behind them.
        if (s.op == 'a' && access(s.name.c_str(), F_OK) == 0) {
            o.piece = s.name;
            o.start = 0;
            o.length = sizeOf(s.name);
            if (!copyPending(o, true)) return false;
        }
    }
    Output& o = it->second;
    if (o.unwritable) return true;
    if (s.op != 'a' && !empty(o)) return false;
    // The last operation decides: 'r' followed by 'a' leaves a file holding just the appended
    // bytes.
    o.removed = s.op == 'r';
    if (s.op == 'r' || s.length == 0) return true;
    // A pending range at 0 of 100 bytes and a segment at 100 of 40 become one copy of 140 bytes.
    if (o.length > 0 && o.piece == piece && s.start == o.start + o.length) {
        o.length += s.length;
        return true;
    }
    if (!copyPending(o)) return false;
    o.piece = piece;
    o.start = s.start;
    o.length = s.length;
    return true;
}

bool SegmentReplay::flush() {
    if (!failure_.empty()) return false;
    for (const auto& name : names_)
        if (!outputs_[name].unwritable && !copyPending(outputs_[name])) return false;
    return true;
}

// Strips the trailing digits, so ".tmp123" gives ".tmp", the stem under which temporaries of other
// processes are searched.
std::string SegmentReplay::tempStem() const {
    size_t end = tempSuffix_.size();
    while (end > 0 && tempSuffix_[end - 1] >= '0' && tempSuffix_[end - 1] <= '9') --end;
    return tempSuffix_.substr(0, end);
}

// Forces the temporaries to disk so that they can be renamed afterwards without losing content in
// a crash. On failure they are deleted and the reason is returned.
std::string SegmentReplay::seal() {
    if (!flush()) {
        abandon();
        return failure_;
    }
    for (const auto& name : names_) {
        const Output& o = outputs_[name];
        const int fd = ::open(o.temp.c_str(), O_RDONLY);
        if (fd < 0 || fsync(fd) != 0) failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        if (!failure_.empty()) break;
    }
    if (!failure_.empty()) abandon();
    return failure_;
}

std::vector<SegmentReplay::Placed> SegmentReplay::placed() {
    std::vector<Placed> v;
    for (const auto& name : names_) v.push_back({name, outputs_[name].temp, outputs_[name].removed});
    return v;
}

// Forgets the temporaries without deleting them, unlike abandon(); from here they belong to
// whoever took the list from placed(), which must be called before this.
void SegmentReplay::release() {
    names_.clear();
    outputs_.clear();
    copies_.clear();
}

void SegmentReplay::abandon() {
    for (const auto& name : names_)
        if (!outputs_[name].unwritable) std::remove(outputs_[name].temp.c_str());
    names_.clear();
    outputs_.clear();
    copies_.clear();
}

std::string SegmentReplay::finish() {
    // Copies still waiting here mean temporaries that lack bytes, and renaming those would replace
    // good files with incomplete ones.
    if (flush() && !copies_.empty()) failure_ = "the copies of " + copies_.front().piece + " were never made";
    if (!failure_.empty()) {
        abandon();
        return failure_;
    }
    for (const auto& name : names_) {
        const Output& o = outputs_[name];
        if (o.unwritable) continue;
        if (o.removed) {
            std::remove(o.temp.c_str());
            struct stat st;
            // remove() would also delete an empty directory, hence the check.
            if (lstat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(name.c_str());
        } else if (std::rename(o.temp.c_str(), name.c_str()) != 0) {
            // The loop goes on after a failed rename, so other outputs are still placed; the last
            // failure is the one returned.
            failure_ = "cannot rename " + o.temp + " to " + name + ": " + std::strerror(errno);
            std::remove(o.temp.c_str());
        }
    }
    names_.clear();
    outputs_.clear();
    return failure_;
}

std::string replaySegments(const std::vector<OrderedSegment>& order, const std::string& tempSuffix) {
    SegmentReplay replay(tempSuffix);
    // Stopping early is enough on an error: finish() sees the stored failure, deletes the
    // temporaries and returns the message.
    for (const auto& o : order)
        if (!replay.add(*o.segment, o.piece)) break;
    return replay.finish();
}

}  // namespace enzolt
