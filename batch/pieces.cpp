#include "batch/pieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/runstate.h"
#include "base/textfile.h"

namespace enzolt {

namespace {

uint64_t sizeOf(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Appends length bytes of the file in from start to the file out (by
// descriptors; out's position is its end); false on a short read or write.
// The kernel copies when it can (no pass through user memory); otherwise, or
// for what it left, read and write do.
bool copyRange(int in, uint64_t start, uint64_t length, int out) {
    loff_t from = static_cast<loff_t>(start);
    while (length > 0) {
        const ssize_t n = copy_file_range(in, &from, out, nullptr, static_cast<size_t>(length), 0);
        if (n <= 0) break;
        length -= static_cast<uint64_t>(n);
    }
    std::array<char, 65536> chunk;
    while (length > 0) {
        const size_t want = length < chunk.size() ? static_cast<size_t>(length) : chunk.size();
        const ssize_t got = pread(in, chunk.data(), want, from);
        if (got <= 0) return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, chunk.data() + done, static_cast<size_t>(got - done));
            if (put <= 0) return false;
            done += put;
        }
        from += got;
        length -= static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

std::string piecePath(const std::string& folder, const std::string& name, const std::string& suffix) {
    if (folder.empty()) return name + suffix;
    std::string flat;
    for (char c : name) {
        if (c == '/')
            flat += "%2F";
        else if (c == '%')
            flat += "%25";
        else
            flat += c;
    }
    return folder + "/" + flat + suffix;
}

std::FILE* PieceSink::open(OutputFile, const char* name, const char* mode) {
    const std::string piece = piecePath(folder_, name, suffix_);
    if (!started_[piece]) {
        std::FILE* fresh = std::fopen(piece.c_str(), "w");
        if (!fresh) return nullptr;
        std::fclose(fresh);
        started_[piece] = true;
    }
    std::FILE* f = openRunFile(*files, piece.c_str(), "a");
    if (!f) return nullptr;
    PieceSegment s;
    s.fileIndex = fileIndex_;
    s.op = mode[0] == 'w' ? 'w' : 'a';
    s.start = sizeOf(piece);
    s.name = name;
    openSegment_[f] = segments_.size();
    segments_.push_back(s);
    return f;
}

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
    std::fflush(f);
    std::FILE* key = f;
    closeRunFile(*files, f);
    finish(key);
}

void PieceSink::discard(OutputFile, const char* name) {
    PieceSegment s;
    s.fileIndex = fileIndex_;
    s.op = 'r';
    s.name = name;
    segments_.push_back(s);
}

void PieceSink::abandon() {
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

std::FILE* NullSink::open(OutputFile, const char*, const char* mode) { return openRunFile(*files, "/dev/null", mode); }

void NullSink::discard(OutputFile, const char*) {}

ConsoleMute::ConsoleMute() {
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
    std::string text;
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !readWholeFile(name, text)) return false;
    sum = checksumText(text);
    return true;
}

bool SegmentReplay::empty(Output& o) {
    o.piece.clear();
    o.length = 0;
    const int fd = ::open(o.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool SegmentReplay::copyPending(Output& o) {
    if (o.length == 0) return true;
    const int in = ::open(o.piece.c_str(), O_RDONLY);
    if (in < 0) {
        failure_ = "cannot read " + o.piece;
        return false;
    }
    const int out = ::open(o.temp.c_str(), O_WRONLY);
    bool ok = out >= 0 && lseek(out, 0, SEEK_END) >= 0;
    if (!ok)
        failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
    else if (!copyRange(in, o.start, o.length, out))
        ok = false, failure_ = "cannot read " + o.piece;
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        failure_ = "cannot write " + o.temp + ": " + std::strerror(errno);
    }
    ::close(in);
    o.piece.clear();
    o.length = 0;
    return ok;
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
        o.temp = s.name + tempSuffix_;
        if (!empty(o)) return false;
        if (s.op == 'a' && access(s.name.c_str(), F_OK) == 0) {
            o.piece = s.name;
            o.start = 0;
            o.length = sizeOf(s.name);
            if (!copyPending(o)) return false;
        }
    }
    Output& o = it->second;
    if (s.op != 'a' && !empty(o)) return false;
    o.removed = s.op == 'r';
    if (s.op == 'r' || s.length == 0) return true;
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
        if (!copyPending(outputs_[name])) return false;
    return true;
}

void SegmentReplay::abandon() {
    for (const auto& name : names_) std::remove(outputs_[name].temp.c_str());
    names_.clear();
    outputs_.clear();
}

std::string SegmentReplay::finish() {
    if (!flush()) {
        abandon();
        return failure_;
    }
    for (const auto& name : names_) {
        const Output& o = outputs_[name];
        if (o.removed) {
            std::remove(o.temp.c_str());
            struct stat st;
            if (lstat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(name.c_str());
        } else if (std::rename(o.temp.c_str(), name.c_str()) != 0) {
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
    for (const auto& o : order)
        if (!replay.add(*o.segment, o.piece)) break;
    return replay.finish();
}

}  // namespace enzolt
