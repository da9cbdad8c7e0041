// A simulation file whose events never execute writes the same bytes as the
// file without its events section: every example, with and without the
// integrator trace, and a time course that runs out of steps between output
// times (recovering, and failing), through the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core.h"
#include "model/model.h"
#include "support/masks.h"
#include "support/testsupport.h"
#include "support/testengine.h"

namespace fs = std::filesystem;

namespace {

// Every file the run left in dir (the simulation file and the list aside),
// with the report's date masked, and the console output.
std::map<std::string, std::string> outputs(const TempDir& dir, const ProcessResult& r) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name != "m.sim" && name != "list") files[name] = masks::date(readFile(e.path().string()));
    }
    files["stdout"] = masks::seconds(r.out);
    files["stderr"] = r.err;
    return files;
}

std::map<std::string, std::string> runText(const std::string& text) {
    TempDir dir;
    writeFile(dir.file("m.sim"), text);
    writeFile(dir.file("list"), "m.sim\n");
    return outputs(dir, runEnzolt({"--seed", "7", "list"}, dir.path()));
}

// The text with the trace option of option line A on or off.
std::string withTrace(const std::string& text, bool trace) {
    enzolt::LoadDiagnostic diag;
    enzolt::LoadRecord record;
    EXPECT_EQ(enzolt::loadModelText(enzolt::testEngine(), text, diag, &record), 0);
    std::string t = text;
    const std::size_t a = record.optionLine[0];
    EXPECT_TRUE(t.compare(a, 2, "0 ") == 0 || t.compare(a, 2, "1 ") == 0);
    t[a] = trace ? '1' : '0';
    return t;
}

// The text with an events section whose event never executes: its trigger
// compares time and the first metabolite, so both are searched on every step.
std::string withNeverFiringEvent(const std::string& text) {
    enzolt::LoadDiagnostic diag;
    EXPECT_EQ(enzolt::loadModelText(enzolt::testEngine(), text, diag), 0);
    const std::string m = enzolt::model.metname[0];
    std::string t = text;
    if (!t.empty() && t.back() != '\n') t += '\n';
    return t + "[events 1]\nevent never\n  when time > 1e30 and " + m + " > -1\n  set " + m + " = 0\nend\n";
}

TEST(EventsIdentity, NeverFiringEventsChangeNoOutputByte) {
    ASSERT_EQ(enzolt::startEngine(enzolt::testEngine()), 0);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(sourcePath("examples")))
        if (e.path().extension() == ".sim")
            files.emplace_back(e.path().filename().string(), readFile(e.path().string()));
    for (const char* f : {"mxstep.sim", "pole.sim"})
        files.emplace_back(f, readFile(sourcePath(std::string("tests/drivers/data/") + f)));
    ASSERT_GE(files.size(), 12u);
    for (const auto& [name, text] : files) {
        for (bool trace : {false, true}) {
            SCOPED_TRACE(name + (trace ? " traced" : ""));
            const std::string base = withTrace(text, trace);
            const auto plain = runText(base), events = runText(withNeverFiringEvent(base));
            EXPECT_GT(plain.size(), 2u);
            EXPECT_EQ(plain, events);
        }
    }
}

}  // namespace
