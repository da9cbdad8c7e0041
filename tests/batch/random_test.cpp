// The shift-register generator against values that reference/r250.py, an
// independent implementation of the published algorithm, committed in
// data/r250_reference.txt.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/random.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

TEST(R250, FirstValuesMatchReference) {
    std::istringstream in(readFile(sourcePath("tests/batch/data/r250_reference.txt")));
    std::string word;
    int seeds = 0;
    long seed = -1;
    int n = 0;
    // Words are read in file order: "seed" and its number reseed the shared engine's generator,
    // and every other word is the next value expected from it.
    while (in >> word) {
        if (word == "seed") {
            in >> seed;
            randomSeed(testEngine().random, static_cast<uint16_t>(seed));
            ++seeds;
            n = 0;
            continue;
        }
        // Holds only once a seed has been read, since seed starts at -1.
        ASSERT_GE(seed, 0);
        EXPECT_EQ(randomNext(testEngine().random), std::stoul(word)) << "seed " << seed << ", value " << n;
        ++n;
    }
    EXPECT_EQ(seeds, 6);
    // n restarts at each seed, so this is the length of the last block.
    EXPECT_EQ(n, 600);
}

TEST(R250, UniformInSteps) {
    randomSeed(testEngine().random, 4660);
    const unsigned first = randomNext(testEngine().random);
    // Seeding again rewinds the generator, so the uniform draw comes from the same output as
    // first.
    randomSeed(testEngine().random, 4660);
    EXPECT_EQ(randomUniform(testEngine().random), first / 65536.0);
    for (int k = 0; k < 2000; ++k) {
        const double u = randomUniform(testEngine().random);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        // Scaling by a power of two is exact and the cast truncates, so equality means u is a
        // whole multiple of 1/65536: 0.25 gives 16384.
        EXPECT_EQ(u * 65536.0, static_cast<double>(static_cast<unsigned>(u * 65536.0)));
    }
}

}  // namespace
