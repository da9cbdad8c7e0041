// The file checksum that the records keep of pieces and merged files: the
// same for a file and for its bytes in memory at every length (whole blocks,
// tails of every size, reads that end inside a block), and changed by any
// single changed bit, whatever its place in a word or in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "base/textfile.h"
#include "support/testsupport.h"

namespace {

std::string randomBytes(std::size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

uint64_t ofFile(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.file("f");
    writeFile(path, bytes);
    uint64_t size = 0, sum = 0;
    EXPECT_EQ(enzolt::checksumFile(path, size, sum), 0);
    EXPECT_EQ(size, bytes.size());
    return sum;
}

TEST(FileChecksum, AFileAndItsBytesAgreeAtEveryLength) {
    TempDir dir;
    // Lengths around the block of 32 bytes and around the reader's chunk.
    for (std::size_t n : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 65535, 65536, 65537, 65536 + 31, 200003}) {
        const std::string bytes = randomBytes(n, static_cast<uint32_t>(n));
        EXPECT_EQ(ofFile(dir, bytes), enzolt::checksumFileBytes(bytes)) << n << " bytes";
    }
}

// Fed in steps of every size around the block (and in one step, and in
// none), the bytes of every length give the sum and size of the whole.
TEST(FileChecksum, FedInStepsItAgreesWithTheWholeBytes) {
    for (std::size_t n : {0, 1, 31, 32, 33, 95, 96, 97, 1000, 65537}) {
        const std::string bytes = randomBytes(n, static_cast<uint32_t>(n) + 11);
        for (std::size_t step : {1, 3, 8, 31, 32, 33, 64, 1000, 100000}) {
            enzolt::FileChecksum sum;
            for (std::size_t at = 0; at < n; at += step) sum.feed(bytes.data() + at, std::min(step, n - at));
            sum.feed(bytes.data(), 0);
            EXPECT_EQ(sum.sum(), enzolt::checksumFileBytes(bytes)) << n << " bytes in steps of " << step;
            EXPECT_EQ(sum.size(), n);
        }
    }
}

TEST(FileChecksum, EverySingleBitChangesIt) {
    const std::string bytes = randomBytes(96 + 5, 7);  // three blocks and a tail
    const uint64_t sum = enzolt::checksumFileBytes(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
            EXPECT_NE(enzolt::checksumFileBytes(changed), sum) << "byte " << i << " bit " << bit;
        }
}

TEST(FileChecksum, LengthAndOrderCount) {
    const std::string zeros(64, '\0');
    EXPECT_NE(enzolt::checksumFileBytes(zeros), enzolt::checksumFileBytes(zeros + '\0'));
    EXPECT_NE(enzolt::checksumFileBytes(""), enzolt::checksumFileBytes(std::string(1, '\0')));
    const std::string a = randomBytes(32, 1), b = randomBytes(32, 2);
    EXPECT_NE(enzolt::checksumFileBytes(a + b), enzolt::checksumFileBytes(b + a));
}

TEST(FileChecksum, AFolderOrAMissingFileIsAnError) {
    TempDir dir;
    uint64_t size = 0, sum = 0;
    EXPECT_EQ(enzolt::checksumFile(dir.path(), size, sum), EISDIR);
    EXPECT_EQ(enzolt::checksumFile(dir.file("none"), size, sum), ENOENT);
}

}  // namespace
