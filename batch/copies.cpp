#include "batch/copies.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "base/textfile.h"

namespace enzolt {

namespace {

// The temporaries written to, each opened once.
class Temporaries {
  public:
    Temporaries() = default;
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;
    ~Temporaries() {
        for (const auto& t : open_) ::close(t.second);
    }
    // The descriptor of temp, or -1 with failure set.
    int of(const std::string& temp, std::string& failure) {
        const auto it = open_.find(temp);
        if (it != open_.end()) return it->second;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            failure = "cannot write " + temp + ": " + std::strerror(errno);
            return -1;
        }
        open_[temp] = fd;
        return fd;
    }
    // Closes them all; "" or the first failure (a late write error).
    std::string close() {
        std::string failure;
        for (const auto& t : open_)
            if (::close(t.second) != 0 && failure.empty())
                failure = "cannot write " + t.first + ": " + std::strerror(errno);
        open_.clear();
        return failure;
    }

  private:
    std::map<std::string, int> open_;
};

// Writes n bytes of data at offset of fd in full; 0 or the error number.
int writeAt(int fd, const char* data, size_t n, uint64_t offset) {
    while (n > 0) {
        const ssize_t put = pwrite(fd, data, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : EIO;
        data += put;
        n -= static_cast<size_t>(put);
        offset += static_cast<uint64_t>(put);
    }
    return 0;
}

// The copies from one piece, in order of their bytes.
struct PieceCopies {
    std::vector<const SegmentReplay::Copy*> copies;
    size_t next = 0;  // the first copy not yet written in full
};

// Steps: a chunk of the piece read from at; its bytes fed to the checksum;
// the parts of it that copies take written at their offsets.
std::string copyChunk(const std::vector<char>& chunk, size_t got, uint64_t at, PieceCopies& pc, Temporaries& temps) {
    const uint64_t end = at + got;
    for (size_t c = pc.next; c < pc.copies.size(); ++c) {
        const SegmentReplay::Copy& copy = *pc.copies[c];
        if (copy.start >= end) break;
        const uint64_t from = std::max(copy.start, at), to = std::min(copy.start + copy.length, end);
        if (from < to) {
            std::string failure;
            const int fd = temps.of(copy.temp, failure);
            if (fd < 0) return failure;
            const int error = writeAt(fd, chunk.data() + (from - at), static_cast<size_t>(to - from),
                                      copy.offset + (from - copy.start));
            if (error != 0) return "cannot write " + copy.temp + ": " + std::strerror(error);
        }
        if (copy.start + copy.length <= end) pc.next = c + 1;
    }
    return "";
}

// One piece read in order, copied and proven.
std::string copyPiece(const std::string& piece, const PieceProof& proof, PieceCopies& pc, Temporaries& temps,
                      std::vector<char>& chunk) {
    const int in = ::open(piece.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 && errno == ENOENT) return "its piece " + piece + " is missing";
    if (in < 0) return "its piece " + piece + " cannot be read: " + std::strerror(errno);
    FileChecksum sum;
    std::string failure;
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = "its piece " + piece + " cannot be read: " + std::strerror(errno);
        if (got <= 0) break;
        const uint64_t at = sum.size();
        sum.feed(chunk.data(), static_cast<size_t>(got));
        failure = copyChunk(chunk, static_cast<size_t>(got), at, pc, temps);
        if (!failure.empty()) break;
    }
    ::close(in);
    if (!failure.empty()) return failure;
    if (sum.size() != proof.size)
        return "its piece " + piece + " holds " + std::to_string(sum.size()) + " bytes, not " +
               std::to_string(proof.size);
    if (sum.sum() != proof.sum) return "its piece " + piece + " does not match its checksum";
    return "";
}

}  // namespace

// Steps: the copies grouped by piece; each proven piece copied; a copy from
// no proven piece is a fault; the temporaries closed.
std::string copyProvenPieces(const std::vector<PieceProof>& proofs, const std::string& folder,
                             const std::string& suffix, const std::vector<SegmentReplay::Copy>& copies) {
    std::map<std::string, PieceCopies> byPiece;
    for (const auto& p : proofs) byPiece[piecePath(folder, p.name, suffix)];
    for (const auto& c : copies) {
        const auto it = byPiece.find(c.piece);
        if (it == byPiece.end()) return "its piece " + c.piece + " is not listed";
        it->second.copies.push_back(&c);
    }
    Temporaries temps;
    std::vector<char> chunk(1 << 20);
    for (const auto& p : proofs) {
        const std::string piece = piecePath(folder, p.name, suffix);
        std::string failure = copyPiece(piece, p, byPiece[piece], temps, chunk);
        if (!failure.empty()) return failure;
    }
    return temps.close();
}

}  // namespace enzolt
