#pragma once
// Helpers of the model tests: fresh model storage with the built-in kinetic
// types, loading a simulation file given as text, and the worked example.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "kinetics/registry.h"
#include "model/dump.h"
#include "model/loader.h"
#include "model/model.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

// The two-step worked example: supply of A (type 1) and its first-order removal to Z (type 3).
inline const char* const WORKED_EXAMPLE =
    "version 2.05\n"
    "Two-step example\n"
    "2 2\n"
    "1 -1\n"
    "0 1\n"
    "1 0 supply\n"
    "3 0 removal\n"
    "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0\n"
    "0 0\n"
    "1 A\n"
    "0 Z\n"
    "supply 1.0\n"
    "removal 0.5\n"
    "0.0\n"
    "0.0\n"
    "mM s\n"
    "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n"
    "1 0 0 0 0 0 0\n"
    "0 0 12 0 0 0 0 0 0\n"
    "example.dat\n"
    "0 0 0 0 0\n";

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(allocateModelStorage(model), 0);
        initKineticTypes(model);
    }
    // Writes text as a simulation file and loads it.
    int load(const std::string& text) {
        const std::string path = dir.file("model.sim");
        writeFile(path, text);
        return loadSimulationFile(testEngine(), path);
    }
    static std::string dump() {
        std::ostringstream out;
        dumpModel(testEngine(), out);
        return out.str();
    }
    TempDir dir;
};

// The lines of text (each without its LF).
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Test name of a table row: its index and its description in letters and digits.
inline std::string caseName(std::size_t index, const char* what) {
    std::string n = std::to_string(index) + "_";
    for (const char* p = what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}
