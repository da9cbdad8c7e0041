/*
 * Reads whole files into memory and computes 64-bit checksums. One checksum goes byte by byte; the
 * other mixes 32-byte blocks through four lanes, then folds in the lanes, the leftover bytes and
 * the total size. The same bytes give the same block checksum as one string, in pieces through
 * feed or read from a file, because all three cut blocks at the same offsets and share FileSum.
 */
#include "base/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cerrno>
#include <cstdio>

namespace enzolt {

// When the file cannot be opened, text keeps its old contents; after a read error it holds the
// part read so far.
bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    text.clear();
    char chunk[65536];
    std::size_t n;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    } catch (...) {
        // append can throw when memory runs out, so the stream is closed before the exception
        // travels on.
        std::fclose(f);
        throw;
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

uint64_t checksumBytes(uint64_t sum, const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed, and
        // the sum would differ between platforms.
        sum ^= static_cast<unsigned char>(data[i]);
        sum *= 1099511628211ull;
    }
    return sum;
}

uint64_t checksumText(const std::string& text) { return checksumBytes(CHECKSUM_START, text.data(), text.size()); }

namespace {

constexpr std::size_t LANES = 4;
constexpr std::size_t BLOCK = LANES * 8;  // bytes mixed per round of the lanes
constexpr uint64_t WORD_SPREAD = 0x9E3779B97F4A7C15ull;
constexpr uint64_t LANE_PRIME = 1099511628211ull;

// The 8 bytes at p as a little-endian word, whatever the host's order.
uint64_t wordAt(const unsigned char* p) {
    uint64_t w = 0;
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    return w;
}

uint64_t mixWord(uint64_t h, uint64_t w) {
    // Rotating left by 27 bits brings high bits down to low positions, which multiplication alone
    // cannot do.
    const uint64_t rotated = (h << 27) | (h >> 37);
    return (rotated ^ (w * WORD_SPREAD)) * LANE_PRIME;
}

// The running state of a file checksum: the lanes, fed whole blocks.
struct FileSum {
    // Distinct starts keep lanes apart even when they are fed identical words.
    std::array<uint64_t, LANES> lane{CHECKSUM_START, CHECKSUM_START ^ 1, CHECKSUM_START ^ 2, CHECKSUM_START ^ 3};

    void blocks(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i + BLOCK <= n; i += BLOCK)
            for (std::size_t k = 0; k < LANES; ++k) lane[k] = mixWord(lane[k], wordAt(p + i + 8 * k));
    }
    // The lanes folded, the bytes after the last whole block and the size.
    uint64_t finish(const unsigned char* tail, std::size_t n, uint64_t size) const {
        uint64_t sum = lane[0];
        for (std::size_t k = 1; k < LANES; ++k) sum = mixWord(sum, lane[k]);
        sum = checksumBytes(sum, reinterpret_cast<const char*>(tail), n);
        return mixWord(sum, size);
    }
};

}  // namespace

FileChecksum::FileChecksum() : lane_{}, held_{} {
    const FileSum start;
    for (std::size_t k = 0; k < LANES; ++k) lane_[k] = start.lane[k];
}

// Steps: the block begun before, filled first; whole blocks straight from
// data; what is left held for the next bytes.
void FileChecksum::feed(const char* data, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_ += n;
    FileSum f;
    for (std::size_t k = 0; k < LANES; ++k) f.lane[k] = lane_[k];
    if (heldCount_ > 0) {
        // With 20 bytes held and 50 arriving, 12 complete the block; of the other 38, 32 are mixed
        // directly and 6 are held.
        const std::size_t take = std::min(n, BLOCK - heldCount_);
        std::memcpy(held_ + heldCount_, p, take);
        heldCount_ += take;
        p += take;
        n -= take;
        if (heldCount_ == BLOCK) {
            f.blocks(held_, BLOCK);
            heldCount_ = 0;
        }
    }
    // If the held block is still not full, n is 0 by now, so the steps below leave it as it is.
    const std::size_t whole = n - n % BLOCK;
    f.blocks(p, whole);
    std::memcpy(held_ + heldCount_, p + whole, n - whole);
    heldCount_ += n - whole;
    for (std::size_t k = 0; k < LANES; ++k) lane_[k] = f.lane[k];
}

// Works on a copy of the lanes, so feeding may continue afterwards.
uint64_t FileChecksum::sum() const {
    FileSum f;
    for (std::size_t k = 0; k < LANES; ++k) f.lane[k] = lane_[k];
    return f.finish(held_, heldCount_, size_);
}

uint64_t checksumFileBytes(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t whole = text.size() - text.size() % BLOCK;
    FileSum f;
    f.blocks(p, whole);
    return f.finish(p + whole, text.size() - whole, text.size());
}

int checksumFile(const std::string& path, uint64_t& size, uint64_t& sum) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return errno;
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // Counted from the bytes actually read, not taken from fstat, so size and sum describe the
    // same data.
    size = 0;
    FileSum f;
    std::array<unsigned char, 65536> chunk;  // a multiple of BLOCK
    std::size_t held = 0;                    // bytes at the chunk's start not yet mixed
    while (error == 0) {
        const ssize_t got = ::read(fd, chunk.data() + held, chunk.size() - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        held += static_cast<std::size_t>(got);
        size += static_cast<uint64_t>(got);
        // Reads may end anywhere: after 70 bytes, 64 are mixed and 6 move to the front. Fewer than
        // 32 ever stay, so the next read has room.
        const std::size_t whole = held - held % BLOCK;
        f.blocks(chunk.data(), whole);
        std::memmove(chunk.data(), chunk.data() + whole, held - whole);
        held -= whole;
    }
    ::close(fd);
    sum = f.finish(chunk.data(), held, size);
    return error;
}

}  // namespace enzolt
