// replaceExtension: only a separator in the last path component counts.
#include <gtest/gtest.h>

#include <string>

#include "base/filename.h"

using namespace enzolt;

namespace {

// Checks in-place replacement of a file name's extension, first over a table of paths with '.',
// then with another separator. The name is cut at its last separator, or left whole if there is
// none, and the new extension is appended.
struct ExtensionCase {
    const char* name;
    const char* ext;
    const char* expected;
};

TEST(ReplaceExtension, Table) {
    // A leading dot counts as a separator too, so "dir/.hidden" keeps only "dir/" before ".sim".
    const ExtensionCase cases[] = {
        {"chain", ".sim", "chain.sim"},
        {"chain.sim", ".sim", "chain.sim"},
        {"chain.txt", ".sim", "chain.sim"},
        {"chain.v1.old", ".sim", "chain.v1.sim"},
        {"chain.", ".sim", "chain.sim"},
        {"", ".sim", ".sim"},
        {"runs.v2/chain", ".sim", "runs.v2/chain.sim"},
        {"runs.v2/chain.x", ".sim", "runs.v2/chain.sim"},
        {"a.b/c.d/e", ".sim", "a.b/c.d/e.sim"},
        {"/abs.dir/model.sim", ".dyn", "/abs.dir/model.dyn"},
        {"dir/.hidden", ".sim", "dir/.sim"},
        {"dir/", ".sim", "dir/.sim"},
        {"chain.sim", ".dyn", "chain.dyn"},
        {"runs.v2/chain.sim", ".txt", "runs.v2/chain.txt"},
        {"runs.v2/chain", ".txt", "runs.v2/chain.txt"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        replaceExtension(name, '.', c.ext);
        EXPECT_EQ(name, c.expected) << "name \"" << c.name << "\" with " << c.ext;
    }
}

TEST(ReplaceExtension, OtherSeparator) {
    std::string name = "model_v1";
    // The separator only marks the cut and is dropped: "model_v1" becomes "model", and the dot
    // comes from ".sim".
    replaceExtension(name, '_', ".sim");
    EXPECT_EQ(name, "model.sim");
}

}  // namespace
