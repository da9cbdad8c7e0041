#pragma once
// Whole files as text, and the checksum the batch's records keep of them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace enzolt {

// The whole file at path into text (replacing what it held); false when it
// cannot be opened or read. Running out of memory throws std::bad_alloc
// with the file closed.
bool readWholeFile(const std::string& path, std::string& text);

// 64-bit FNV-1a checksum of the bytes of text.
uint64_t checksumText(const std::string& text);

// The same checksum in steps: start from CHECKSUM_START and feed the bytes
// in order; the result equals checksumText of all of them.
constexpr uint64_t CHECKSUM_START = 14695981039346656037ull;
uint64_t checksumBytes(uint64_t sum, const char* data, std::size_t n);

// The size and checksum of the regular file at path, read in chunks. The
// file checksum is not checksumText of the file's bytes: it mixes 8-byte
// words in four independent lanes (and the bytes after the last whole
// 32-byte block one at a time), so that checking the pieces and merged files
// of a large scan, hundreds of megabytes, costs a fraction of a byte-wise
// sum. It depends only on the file's bytes, not on how the reads split them.
// Returns 0, or the error number (errno) of the failed open or read; a path
// that is not a regular file gives EISDIR for a folder, EINVAL otherwise.
int checksumFile(const std::string& path, uint64_t& size, uint64_t& sum);

// The file checksum of the bytes of text, as checksumFile gives it for a
// file holding them.
uint64_t checksumFileBytes(const std::string& text);

// The file checksum in steps, for bytes that pass anyway (a copy): feed the
// bytes in order, split anyhow; sum() then gives what checksumFile gives for
// a file holding all of them, and size() their count.
class FileChecksum {
  public:
    FileChecksum();
    void feed(const char* data, std::size_t n);
    uint64_t sum() const;
    uint64_t size() const { return size_; }

  private:
    uint64_t lane_[4];
    unsigned char held_[32];  // bytes of the block being filled
    std::size_t heldCount_ = 0;
    uint64_t size_ = 0;
};

}  // namespace enzolt
