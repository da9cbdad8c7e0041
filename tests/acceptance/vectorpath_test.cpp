// The baseline and the AVX2 form of the integrator's loops give the same
// program, byte for byte: the example batch and the pipeline model's random
// scan of 1000 points (time course, steady state, control analysis), run with
// each form forced through ENZOLT_VECTOR, leave identical files and console
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder by name, and the console output, after a run.
struct Outcome {
    ProcessResult run;
    std::map<std::string, std::string> files;
};

// Copies the inputs into a fresh folder, runs `enzolt args` there with
// ENZOLT_VECTOR=path and reads back everything the folder holds.
Outcome runWith(const std::string& path, const std::vector<fs::path>& inputs, const std::vector<std::string>& args) {
    TempDir dir;
    for (const auto& input : inputs) fs::copy_file(input, fs::path(dir.path()) / input.filename());
    Outcome o;
    o.run = runProcess(ENZOLT_EXE, args, dir.path(), "", {"ENZOLT_VECTOR=" + path});
    for (const auto& entry : fs::directory_iterator(dir.path()))
        o.files[entry.path().filename().string()] = readFile(entry.path().string());
    return o;
}

void expectSame(const Outcome& baseline, const Outcome& wide) {
    EXPECT_EQ(baseline.run.status, wide.run.status);
    EXPECT_TRUE(baseline.run.out == wide.run.out) << "standard output differs";
    EXPECT_TRUE(baseline.run.err == wide.run.err) << "standard error differs";
    ASSERT_EQ(baseline.files.size(), wide.files.size());
    for (const auto& [name, text] : baseline.files) {
        const auto other = wide.files.find(name);
        ASSERT_NE(other, wide.files.end()) << name;
        EXPECT_TRUE(text == other->second) << name << " differs";
    }
}

bool avx2Available() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

TEST(VectorPaths, ExampleBatchIsByteForByteTheSame) {
    if (!avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(sourcePath("examples"))) {
        const auto ext = entry.path().extension();
        if (ext == ".sim" || ext == ".lst") inputs.push_back(entry.path());
    }
    const Outcome baseline = runWith("baseline", inputs, {"batch.lst"});
    ASSERT_EQ(baseline.run.status, 0) << baseline.run.err;
    ASSERT_GT(baseline.files.size(), inputs.size());
    expectSame(baseline, runWith("avx2", inputs, {"batch.lst"}));
}

TEST(VectorPaths, PipelineScanIsByteForByteTheSame) {
    if (!avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<fs::path> inputs = {sourcePath("bench/pipeline45.sim")};
    const std::vector<std::string> args = {"--seed", "4660", "pipeline45.sim"};
    const Outcome baseline = runWith("baseline", inputs, args);
    ASSERT_EQ(baseline.run.status, 0) << baseline.run.err;
    ASSERT_GT(baseline.files.at("pipeline45.dyn").size(), 1000000u);
    expectSame(baseline, runWith("avx2", inputs, args));
}

}  // namespace
