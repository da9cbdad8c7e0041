// The baseline and the AVX2 form of the integrator's loops give the same
// program, byte for byte: the example batch and the pipeline model's random
// scan of 1000 points (time course, steady state, control analysis), run with
// each form forced through ENZOLT_VECTOR, leave identical files and console
// output.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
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

// True when text holds at i a date as the report writes it, "Www Mmm dd
// hh:mm:ss yyyy": in the shape, A is a capital, a a small letter, 9 a digit,
// _ a blank or a digit.
bool isDateAt(const std::string& text, std::size_t i) {
    static const char shape[] = "Aaa Aaa _9 99:99:99 9999";
    const std::size_t n = sizeof shape - 1;
    if (i + n > text.size()) return false;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        const bool ok = shape[k] == 'A'   ? std::isupper(c) != 0
                        : shape[k] == 'a' ? std::islower(c) != 0
                        : shape[k] == '9' ? std::isdigit(c) != 0
                        : shape[k] == '_' ? c == ' ' || std::isdigit(c) != 0
                                          : c == static_cast<unsigned char>(shape[k]);
        if (!ok) return false;
    }
    return true;
}

// The text without what depends on the clock: the report's date line and the
// console's timings in whole seconds ("in N s"), which two runs may cross at
// different moments.
std::string withoutClock(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (isDateAt(text, i)) {
            out += "<date>";
            i += 24;
            continue;
        }
        if (text.compare(i, 3, "in ") == 0) {
            std::size_t j = i + 3;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) != 0) ++j;
            if (j > i + 3 && text.compare(j, 2, " s") == 0) {
                out += "in <n> s";
                i = j + 2;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

void expectSame(const Outcome& baseline, const Outcome& wide) {
    EXPECT_EQ(baseline.run.status, wide.run.status);
    EXPECT_TRUE(withoutClock(baseline.run.out) == withoutClock(wide.run.out)) << "standard output differs";
    EXPECT_TRUE(withoutClock(baseline.run.err) == withoutClock(wide.run.err)) << "standard error differs";
    ASSERT_EQ(baseline.files.size(), wide.files.size());
    for (const auto& [name, text] : baseline.files) {
        const auto other = wide.files.find(name);
        ASSERT_NE(other, wide.files.end()) << name;
        EXPECT_TRUE(withoutClock(text) == withoutClock(other->second)) << name << " differs";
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
    // One seed for both runs: the random scan of the batch draws the same points.
    const std::vector<std::string> args = {"--seed", "5", "batch.lst"};
    const Outcome baseline = runWith("baseline", inputs, args);
    ASSERT_EQ(baseline.run.status, 0) << baseline.run.err;
    ASSERT_GT(baseline.files.size(), inputs.size());
    expectSame(baseline, runWith("avx2", inputs, args));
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
