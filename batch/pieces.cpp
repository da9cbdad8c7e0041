#include "batch/pieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/runstate.h"

namespace enzolt {

namespace {

uint64_t sizeOf(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Appends length bytes of in from start to out; false on a short read or write.
// The kernel copies when it can (no pass through user memory); otherwise, or
// for what it left, stdio does.
bool copyRange(std::FILE* in, uint64_t start, uint64_t length, std::FILE* out) {
    if (std::fflush(out) != 0) return false;
    loff_t from = static_cast<loff_t>(start);
    while (length > 0) {
        const ssize_t n = copy_file_range(fileno(in), &from, fileno(out), nullptr, static_cast<size_t>(length), 0);
        if (n <= 0) break;
        length -= static_cast<uint64_t>(n);
    }
    if (length == 0) return true;
    start = static_cast<uint64_t>(from);
    if (std::fseek(out, 0, SEEK_END) != 0 || std::fseek(in, static_cast<long>(start), SEEK_SET) != 0) return false;
    char chunk[65536];
    while (length > 0) {
        const size_t want = length < sizeof chunk ? static_cast<size_t>(length) : sizeof chunk;
        const size_t got = std::fread(chunk, 1, want, in);
        if (got != want || std::fwrite(chunk, 1, got, out) != got) return false;
        length -= got;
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
    std::FILE* f = openRunFile(piece.c_str(), "a");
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
    closeRunFile(f);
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
    closeRunFiles();
    for (std::FILE* f : open) finish(f);
}

std::vector<std::string> PieceSink::pieceNames() const {
    std::vector<std::string> v;
    for (const auto& e : started_) v.push_back(e.first);
    return v;
}

std::FILE* NullSink::open(OutputFile, const char*, const char* mode) { return openRunFile("/dev/null", mode); }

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

bool readWholeFile(const std::string& name, std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    text.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool fileChecksum(const std::string& name, uint64_t& sum) {
    std::string text;
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !readWholeFile(name, text)) return false;
    sum = 14695981039346656037ull;
    for (unsigned char c : text) {
        sum ^= c;
        sum *= 1099511628211ull;
    }
    return true;
}

// Steps, per output file in order of first appearance: find its last 'w' or
// 'r'; the base is that segment's bytes, nothing, or the file as it stands;
// write base and later appends to NAME + tempSuffix; when every file is
// written, rename them (or remove the file whose last operation removed it).
std::string replaySegments(const std::vector<OrderedSegment>& order, const std::string& tempSuffix) {
    std::vector<std::string> names;
    std::map<std::string, std::vector<const OrderedSegment*>> byName;
    for (const auto& o : order) {
        auto& v = byName[o.segment->name];
        if (v.empty()) names.push_back(o.segment->name);
        v.push_back(&o);
    }
    struct Result {
        std::string name, temp;
        bool remove = false;
    };
    std::vector<Result> results;
    std::string failure;
    for (const auto& name : names) {
        const auto& ops = byName[name];
        size_t from = 0;
        bool baseIsFile = true, removed = false;
        for (size_t k = 0; k < ops.size(); ++k) {
            if (ops[k]->segment->op != 'a') {
                from = k;
                baseIsFile = false;
                removed = ops[k]->segment->op == 'r';
            }
        }
        if (removed && from + 1 == ops.size()) {
            results.push_back({name, "", true});
            continue;
        }
        const std::string temp = name + tempSuffix;
        std::FILE* out = std::fopen(temp.c_str(), "wb");
        if (!out) {
            failure = "cannot write " + temp + ": " + std::strerror(errno);
            break;
        }
        results.push_back({name, temp, false});
        bool ok = true;
        if (baseIsFile) {
            std::FILE* old = std::fopen(name.c_str(), "rb");
            if (old) {
                ok = copyRange(old, 0, sizeOf(name), out);
                std::fclose(old);
            }
        }
        // Segments that follow each other in one piece (the points of one
        // part) are copied as one range.
        const std::string* piece = nullptr;
        uint64_t start = 0, length = 0;
        auto copyPending = [&]() {
            if (!piece || length == 0) return true;
            std::FILE* in = std::fopen(piece->c_str(), "rb");
            const bool copied = in && copyRange(in, start, length, out);
            if (!copied) failure = "cannot read " + *piece;
            if (in) std::fclose(in);
            return copied;
        };
        for (size_t k = baseIsFile ? 0 : from; ok && k < ops.size(); ++k) {
            const PieceSegment& s = *ops[k]->segment;
            if (s.op == 'r' || s.length == 0) continue;
            if (piece && *piece == ops[k]->piece && s.start == start + length) {
                length += s.length;
                continue;
            }
            ok = copyPending();
            piece = &ops[k]->piece;
            start = s.start;
            length = s.length;
        }
        if (ok) ok = copyPending();
        if (std::fclose(out) != 0 && ok) {
            ok = false;
            failure = "cannot write " + temp + ": " + std::strerror(errno);
        }
        if (!ok) {
            if (failure.empty()) failure = "cannot write " + temp;
            break;
        }
    }
    if (!failure.empty()) {
        for (const auto& r : results)
            if (!r.temp.empty()) std::remove(r.temp.c_str());
        return failure;
    }
    for (const auto& r : results) {
        if (r.remove) {
            struct stat st;
            if (lstat(r.name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(r.name.c_str());
        } else if (std::rename(r.temp.c_str(), r.name.c_str()) != 0) {
            failure = "cannot rename " + r.temp + " to " + r.name + ": " + std::strerror(errno);
        }
    }
    return failure;
}

}  // namespace enzolt
