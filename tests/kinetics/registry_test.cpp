// The built-in kinetic type records against the table of types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinetics/registry.h"
#include "model/model.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// Compares the type records that initKineticTypes() writes into the shared model with a table kept
// here by hand. Each row holds a code, its participant counts, its name and its constant names in
// order; the fixture refills the records before every test. Further tests cover the unset code 33,
// the sharing of constant-name texts and the growth of a table that is too small.
struct TypeRow {
    int code;
    int ns, np, nm;
    const char* name;
    std::vector<std::string> constants;
};

const std::vector<std::string> kK = {"k"};
const std::vector<std::string> kK12 = {"k1", "k2"};
// The order is part of the check, because rate laws address constants by position. kAct differs
// from this list only in its fifth name.
const std::vector<std::string> kInh = {"Kms", "Kmp", "Vf", "Vr", "Ki"};
const std::vector<std::string> kMixInh = {"Kms", "Kmp", "Vf", "Vr", "Ki", "Ki'"};
const std::vector<std::string> kAct = {"Kms", "Kmp", "Vf", "Vr", "Ka"};

// Code 33 has no row, since its record stays unset and CodeThirtyThreeStaysUnset covers it. Code 0
// does have one: it carries a name but no participants or constants.
const TypeRow kRows[] = {
    {0, 0, 0, 0, "<not defined>", {}},
    {1, 0, 1, 0, "constant rate", kK},
    {2, 1, 0, 0, "constant rate", kK},
    {3, 1, 1, 0, "mass action", kK},
    {4, 1, 1, 0, "mass action", kK12},
    {5, 2, 1, 0, "mass action", kK},
    {6, 2, 1, 0, "mass action", kK12},
    {7, 1, 2, 0, "mass action", kK},
    {8, 1, 2, 0, "mass action", kK12},
    {9, 3, 1, 0, "mass action", kK},
    {10, 3, 1, 0, "mass action", kK12},
    {11, 1, 3, 0, "mass action", kK},
    {12, 1, 3, 0, "mass action", kK12},
    {13, 2, 2, 0, "mass action", kK},
    {14, 2, 2, 0, "mass action", kK12},
    {15, 3, 2, 0, "mass action", kK},
    {16, 3, 2, 0, "mass action", kK12},
    {17, 2, 3, 0, "mass action", kK},
    {18, 2, 3, 0, "mass action", kK12},
    {19, 3, 3, 0, "mass action", kK},
    {20, 3, 3, 0, "mass action", kK12},
    {21, 1, 1, 0, "Michaelis-Menten", {"Km", "V"}},
    {22, 1, 1, 0, "Reversible Michaelis-Menten", {"Kms", "Kmp", "Vf", "Vr"}},
    {23, 1, 1, 1, "Specific inhibition", kInh},
    {24, 1, 1, 1, "Catalytic inhibition", kInh},
    {25, 1, 1, 1, "Mixed inhibition", kMixInh},
    {26, 1, 1, 1, "Specific activation", kAct},
    {27, 1, 1, 1, "Catalytic activation", kAct},
    {28, 1, 1, 1, "Mixed activation", {"Kms", "Kmp", "Vf", "Vr", "Ka", "Ka'"}},
    {29, 1, 1, 1, "Botts-Morales", kMixInh},
    {30, 1, 1, 0, "Hill", {"Km", "V", "nh"}},
    {31, 1, 2, 0, "Ordered Uni Bi (A=P+Q)", {"Ka", "Kp", "Kq", "Kpq", "Vf", "Vr"}},
    {32, 1, 1, 0, "Ordered Uni Bi (A=2*P)", {"Ka", "Kp", "Vf", "Vr", "Kp2", "Kpp"}},
    {34, 1, 1, 1, "Allosteric inhibition", {"Kms", "Kmp", "Vf", "Vr", "Ki", "n"}},
};

// The j-th name of a record, walked here independently of the model helpers.
std::string nthName(const KineticType& t, int j) {
    const char* p = t.constnames;
    // The names lie back to back, each ended by a zero byte, so a step skips the length plus one:
    // in "k1", "k2" the second name starts 3 bytes in. j must be below the record's constant
    // count, or the walk leaves the text.
    for (int i = 0; i < j; ++i) p += std::string(p).size() + 1;
    return p;
}

class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only enlarges the table, so a longer one left in the shared model keeps its further
        // entries.
        if (model.ktype_table.size() < NBUILTIN_TYPES) model.ktype_table.resize(NBUILTIN_TYPES);
        initKineticTypes(model);
    }
    const KineticType& type(int code) { return model.ktype_table[code]; }
};

TEST_F(Registry, EveryBuiltinCodeMatchesTheTable) {
    for (const TypeRow& r : kRows) {
        SCOPED_TRACE("code " + std::to_string(r.code));
        const KineticType& t = type(r.code);
        EXPECT_EQ(t.nsubstrates, r.ns);
        EXPECT_EQ(t.nproducts, r.np);
        EXPECT_EQ(t.nmodifiers, r.nm);
        // Has to stop the test on a mismatch: with fewer constants than expected, nthName() below
        // would walk past the end of the text.
        ASSERT_EQ(t.nconstants, r.constants.size());
        ASSERT_NE(t.name, nullptr);
        EXPECT_STREQ(t.name, r.name);
        ASSERT_NE(t.constnames, nullptr);
        for (size_t j = 0; j < r.constants.size(); ++j) { EXPECT_EQ(nthName(t, static_cast<int>(j)), r.constants[j]); }
    }
}

TEST_F(Registry, CodeThirtyThreeStaysUnset) {
    // Blanks the record first, so the checks show that initialization leaves it alone, whatever
    // was stored there before.
    model.ktype_table[33] = KineticType{};
    initKineticTypes(model);
    EXPECT_EQ(type(33).name, nullptr);
    EXPECT_EQ(type(33).constnames, nullptr);
    EXPECT_EQ(type(33).nconstants, 0);
}

TEST_F(Registry, EqualConstantListsShareOneText) {
    const char* k = type(1).constnames;
    EXPECT_EQ(type(2).constnames, k);
    const char* k12 = type(4).constnames;
    // Odd codes are the irreversible laws with one constant, even codes the reversible ones with
    // two. The last round, code 19, also covers 20.
    for (int code = 3; code <= 20; code += 2) {
        // Compares addresses, not contents: separate copies of the same text would fail here.
        EXPECT_EQ(type(code).constnames, k) << code;
        EXPECT_EQ(type(code + 1).constnames, k12) << code + 1;
    }
    EXPECT_NE(k, k12);
    EXPECT_EQ(type(23).constnames, type(24).constnames);
    EXPECT_EQ(type(25).constnames, type(29).constnames);
    EXPECT_EQ(type(26).constnames, type(27).constnames);
    // The two lists have the same length but end in Ki and Ka, so they must not share a text.
    EXPECT_NE(type(23).constnames, type(26).constnames);
}

TEST_F(Registry, GrowsATooSmallTableToTheBuiltinCodes) {
    // The model outlives this test, so its table is copied here and put back at the end. The
    // checks in between are expectations, which let a failed test still reach the restore.
    std::vector<KineticType> saved = model.ktype_table;
    model.ktype_table.clear();
    initKineticTypes(model);
    EXPECT_EQ(model.ktype_table.size(), static_cast<size_t>(NBUILTIN_TYPES));
    EXPECT_STREQ(type(34).name, "Allosteric inhibition");
    model.ktype_table = saved;
}

}  // namespace
