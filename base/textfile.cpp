#include "base/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace enzolt {

bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    text.clear();
    char chunk[65536];
    std::size_t n;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

uint64_t checksumBytes(uint64_t sum, const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        sum ^= static_cast<unsigned char>(data[i]);
        sum *= 1099511628211ull;
    }
    return sum;
}

uint64_t checksumText(const std::string& text) { return checksumBytes(CHECKSUM_START, text.data(), text.size()); }

int checksumFile(const std::string& path, uint64_t& size, uint64_t& sum) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return errno;
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    size = 0;
    sum = CHECKSUM_START;
    std::array<char, 65536> chunk;
    while (error == 0) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        sum = checksumBytes(sum, chunk.data(), static_cast<std::size_t>(got));
        size += static_cast<uint64_t>(got);
    }
    ::close(fd);
    return error;
}

}  // namespace enzolt
