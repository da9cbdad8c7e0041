// The worked example of the simulation-file guide, loaded and dumped whole.
#include "modeltest.h"

#include "model/analysis.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

using WorkedExample = ModelTest;

TEST_F(WorkedExample, LoadsAndDumpsWhole) {
    ASSERT_EQ(load(WORKED_EXAMPLE), 0);
    EXPECT_EQ(dump(), readFile(sourcePath("tests/model/data/worked-example.dump")));
}

// The bundled copy in examples/ is the same model.
TEST_F(WorkedExample, GalleryCopyIsTheSameModel) {
    ASSERT_EQ(loadSimulationFile(testEngine(), sourcePath("examples/two-step.sim")), 0);
    EXPECT_EQ(dump(), readFile(sourcePath("tests/model/data/worked-example.dump")));
}

// CR LF line ends load like LF ones: the title and names lose the CR.
TEST_F(WorkedExample, CrLfLineEnds) {
    std::string text;
    for (const auto& l : splitLines(WORKED_EXAMPLE)) text += l + "\r\n";
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(dump(), readFile(sourcePath("tests/model/data/worked-example.dump")));
}

// A second, smaller load overwrites what it uses; the first nmetab entries of
// vartab and param are the same doubles (x0), and x equals x0 after loading.
TEST_F(WorkedExample, ReloadAndSharedConcentrations) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[15] = "0.25";
    lines[16] = "3";
    ASSERT_EQ(load(joinLines(lines)), 0);
    ASSERT_EQ(load(joinLines(lines)), 0);
    for (int m = 0; m < model.nmetab; ++m) {
        EXPECT_EQ(model.vartab[m], model.param[m].value);
        EXPECT_EQ(model.vartab[m], &model.x0[m]);
        EXPECT_EQ(model.x[m], model.x0[m]);
    }
    EXPECT_EQ(model.x0[0], 0.25);
    EXPECT_EQ(model.x0[1], 3.0);
}

// A first line "version 0" is the title; without a version line the file has version 0.
TEST_F(WorkedExample, VersionLine) {
    auto lines = splitLines(WORKED_EXAMPLE);
    lines[0] = "version 0";
    lines.erase(lines.begin() + 1);
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.title, "version 0");
    EXPECT_EQ(model.version, 0.0f);

    lines.erase(lines.begin());
    lines.insert(lines.begin(), "No version line");
    ASSERT_EQ(load(joinLines(lines)), 0);
    EXPECT_EQ(model.title, "No version line");
    EXPECT_EQ(model.version, 0.0f);
}

}  // namespace
