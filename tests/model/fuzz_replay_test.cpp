// Every committed fuzz input (the seed corpus and each input that ever made
// the fuzz target fail) is loaded: a known result code, and after a success
// a model that dumps.
#include "modeltest.h"

#include <filesystem>
#include <set>

#include "model/analysis.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

namespace fs = std::filesystem;

using FuzzReplay = ModelTest;

TEST_F(FuzzReplay, EveryCommittedInputLoadsOrFailsWithACode) {
    const std::set<int> codes{0, 4, 9, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26};
    int inputs = 0, loaded = 0;
    for (const char* sub : {"tests/fuzz/corpus", "tests/fuzz/crashes"}) {
        const fs::path dir = sourcePath(sub);
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
            const int code = loadSimulationFile(testEngine(), entry.path().string());
            EXPECT_TRUE(codes.count(code)) << entry.path() << " gave " << code;
            if (code == 0) {
                ++loaded;
                computeConservedTotals(model);
                EXPECT_FALSE(dump().empty());
            }
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(loaded, 0);
}

}  // namespace
