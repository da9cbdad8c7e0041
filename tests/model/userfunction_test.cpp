// Definition blocks of user-defined kinetic functions: the parser, every
// refusal, and the loader's hand-over (sharing by code and by name).
#include "modeltest.h"

#include <cstring>

#include "model/userfunction_parse.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// k*S/(Km + S) of a step with substrate S and product P (the text after the form feed).
const std::string SATURABLE =
    "saturable\n"
    "7 4 0 2 1 1 0 0\n"
    "F 43 1 0,O 47 2 3,O 42 4 5,O 43 6 5,I 0 0 0,I 1 0 0,I 2 0 0,\n"
    "0 k\n"
    "1 S\n"
    "0 Km\n"
    "2 P\n";

// k*S
const std::string FIRST_ORDER =
    "first-order\n"
    "4 3 0 1 1 1 0 0\n"
    "F 43 1 0,O 42 2 3,I 0 0 0,I 1 0 0,\n"
    "0 k\n"
    "1 S\n"
    "2 P\n";

using UserFunctionParse = ModelTest;

int parse(std::string text, std::size_t& pos) { return parseUserFunction(model, testEngine().trace, text, 0, pos); }

TEST_F(UserFunctionParse, ExampleBlock) {
    std::string text = SATURABLE + "next line\n";
    std::size_t pos = 99;
    ASSERT_EQ(parseUserFunction(model, testEngine().trace, text, 0, pos), 0);
    EXPECT_EQ(pos, text.find("2 P"));                 // the start of the last line read
    EXPECT_EQ(text[std::strlen("saturable")], '\0');  // the name line's end is cut
    const UserFunction& f = model.udf_work;
    EXPECT_STREQ(f.name.data(), "saturable");
    EXPECT_EQ(f.nnodes, 7);
    EXPECT_EQ(f.nsymbols, 4);
    EXPECT_EQ(f.nnumbers, 0);
    EXPECT_EQ(f.nconstants, 2);
    EXPECT_EQ(f.nsubstrates, 1);
    EXPECT_EQ(f.nproducts, 1);
    EXPECT_EQ(f.nmodifiers, 0);
    EXPECT_EQ(f.spare, 0);
    const char kinds[] = "FOOOIII";
    const int fields[7][3] = {{43, 1, 0}, {47, 2, 3}, {42, 4, 5}, {43, 6, 5}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(f.nodes[i].kind, kinds[i]) << i;
        EXPECT_EQ(f.nodes[i].op, fields[i][0]) << i;
        EXPECT_EQ(f.nodes[i].left, fields[i][1]) << i;
        EXPECT_EQ(f.nodes[i].right, fields[i][2]) << i;
    }
    const char* names[] = {"k", "S", "Km", "P"};
    const int roles[] = {0, 1, 0, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(f.symbols[i].name.data(), names[i]);
        EXPECT_EQ(f.symbols[i].role, roles[i]);
    }
}

// Literals in single precision; the position handed back is the start of the
// last line read. A tree needs a literal or a symbol to end in: nodes of
// functions and operators alone always reach themselves.
TEST_F(UserFunctionParse, LiteralsAndPositionAfterNodes) {
    std::size_t pos = 0;
    ASSERT_EQ(parse("power\n4 1 1 0 1 0 0 0\nF 43 1 0,O 94 2 3,I 0 0 0,N 0 0 0,\n1 S\n0.1\n", pos), 0);
    EXPECT_EQ(model.udf_work.numbers[0], 0.1f);
    std::string bare = "none\n2 0 1 0 0 0 0 0\nF 45 1 0,N 0 0 0,\n7.5\n";
    ASSERT_EQ(parseUserFunction(model, testEngine().trace, bare, 0, pos), 0);
    EXPECT_EQ(pos, bare.find("7.5"));
    std::string nothing = "one\n2 0 0 0 0 0 0 0\nF 43 1 0,F 45 0 0,rest\n";
    ASSERT_NE(parseUserFunction(model, testEngine().trace, nothing, 0, pos), 0);  // node 1 reaches node 0 and back
}

// Long names are cut: 63 characters of function name (CR dropped), 8 of symbol name.
TEST_F(UserFunctionParse, NamesAreCut) {
    std::size_t pos;
    const std::string longName(70, 'n');
    std::string text = SATURABLE;
    text.replace(0, std::strlen("saturable"), longName + "\r");
    text.replace(text.find("0 Km"), 4, "0 Kmabcdefghij");
    ASSERT_EQ(parse(text, pos), 0);
    EXPECT_EQ(std::string(model.udf_work.name.data()), longName.substr(0, 63));
    EXPECT_STREQ(model.udf_work.symbols[2].name.data(), "Kmabcdef");
    ASSERT_EQ(parse("crname\r\n" + SATURABLE.substr(SATURABLE.find('\n') + 1), pos), 0);
    EXPECT_STREQ(model.udf_work.name.data(), "crname");
}

struct Refusal {
    const char* what;
    std::string text;
};

std::string replaced(const std::string& from, const std::string& to) {
    std::string t = SATURABLE;
    t.replace(t.find(from), from.size(), to);
    return t;
}

const std::string NODES = "F 43 1 0,O 47 2 3,O 42 4 5,O 43 6 5,I 0 0 0,I 1 0 0,I 2 0 0,";

const std::vector<Refusal> REFUSALS = {
    {"name line without LF", "saturable"},
    {"counts line with seven numbers", "saturable\n7 4 0 2 1 1 0\n"},
    {"a count that is not a number", replaced("7 4 0 2 1 1 0 0", "7 4 0 2 x 1 0 0")},
    {"no line after the counts", "saturable\n7 4 0 2 1 1 0 0"},
    {"last node without its comma", replaced(NODES, NODES.substr(0, NODES.size() - 1))},
    {"node with three fields", replaced("I 2 0 0,", "I 2 0")},
    {"symbol line missing", replaced("2 P\n", "")},
    {"symbol without a name", replaced("2 P\n", "2\n")},
    {"literal missing", replaced("7 4 0 2", "7 4 1 2")},
    {"literal not a number", replaced("7 4 0 2", "7 4 1 2") + "x\n"},
    {"257 nodes", replaced("7 4 0", "257 4 0")},
    {"65 symbols", replaced("7 4 0", "7 65 0")},
    {"33 literals", replaced("7 4 0", "7 4 33")},
    {"negative node count", replaced("7 4 0", "-1 4 0")},
    {"child beyond the nodes", replaced("O 47 2 3", "O 47 2 7")},
    {"argument beyond the nodes", replaced("F 43 1 0", "F 43 7 0")},
    {"root beyond the nodes", replaced("F 43 1 0,O 47", "I 0 7 0,O 47")},
    {"symbol index beyond the symbols", replaced("I 2 0 0", "I 4 0 0")},
    {"literal index beyond the literals", replaced("I 2 0 0", "N 0 0 0")},
    {"index above 255", replaced("O 47 2 3", "O 47 2 259")},
    {"node reaching itself", replaced("O 43 6 5", "O 43 3 5")},
    {"two nodes reaching each other", replaced("O 43 6 5", "O 43 1 5")},
    {"node kind X", replaced("I 0 0 0", "X 0 0 0")},
    {"blank before a node kind", replaced(",I 0 0 0", ", I 0 0 0")},
    {"function code 42", replaced("F 43 1 0", "F 42 1 0")},
    {"function code 0", replaced("F 43 1 0", "F 0 1 0")},
    {"operator code 37", replaced("O 47 2 3", "O 37 2 3")},
    {"operator code 101", replaced("O 47 2 3", "O 101 2 3")},
    {"role 4", replaced("2 P", "4 P")},
    {"role -1", replaced("2 P", "-1 P")},
    {"constants counted 3 for 2 symbols", replaced("7 4 0 2 1 1 0 0", "7 4 0 3 1 1 0 0")},
    {"products counted 0 for 1 symbol", replaced("7 4 0 2 1 1 0 0", "7 4 0 2 1 0 0 0")},
    {"modifier symbol not counted", replaced("2 P", "3 P")},
};

class UserFunctionRefusal : public ModelTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UserFunctionRefusal, Is9) {
    std::size_t pos = 0;
    EXPECT_EQ(parse(GetParam().text, pos), 9) << GetParam().what << "\n" << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, UserFunctionRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return caseName(info.index, info.param.what);
                         });

// supply -> A; A -> B and B -> Z with file code 40; A -> Z with file code 41.
std::string fourSteps(const std::string& block40, const std::string& block41, const std::string& constants41) {
    return "version 2.05\n"
           "User-defined steps\n"
           "4 3\n"
           "1 -1 0 -1\n"
           "0 1 -1 0\n"
           "0 0 1 1\n"
           "1 0 supply\n"
           "40 0 A to B\n"
           "40 0 B to Z\n"
           "41 0 A to Z\n"
           "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "-2 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "-1 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "0 0 0\n0 0 0\n0 0 0\n0 0 0\n"
           "1 A\n"
           "1 B\n"
           "0 Z\n" +
           block40 + block41 +
           "supply 1\n"
           "AtoB 2 0.5\n"
           "BtoZ 3 0.25\n"
           "AtoZ " +
           constants41 +
           "\n"
           "0\n0\n0\n"
           "mM s\n"
           "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n"
           "1 0 0 0 0 0 0\n"
           "0 0 12 0 0 0 0 0 0\n"
           "udf.dat\n"
           "0 0 0 0 0\n";
}

using UserFunctionLoad = ModelTest;

// One block per file code in order of first use; installed functions get the
// types 35, 36; symbol positions and constant names as the example states.
TEST_F(UserFunctionLoad, OneBlockPerCode) {
    ASSERT_EQ(load(fourSteps("\f" + SATURABLE, "\f" + FIRST_ORDER, "0.75")), 0);
    EXPECT_EQ(model.nudf, 2);
    EXPECT_EQ(model.nktypes, 37);
    EXPECT_EQ((std::vector<int>{model.ktype[0], model.ktype[1], model.ktype[2], model.ktype[3]}),
              (std::vector<int>{1, 35, 35, 36}));
    const KineticType& sat = model.ktype_table[35];
    EXPECT_STREQ(sat.name, "saturable");
    EXPECT_EQ(sat.nsubstrates, 1);
    EXPECT_EQ(sat.nproducts, 1);
    EXPECT_EQ(sat.nmodifiers, 0);
    ASSERT_EQ(sat.nconstants, 2);
    EXPECT_STREQ(constantName(sat, 0), "k");
    EXPECT_STREQ(constantName(sat, 1), "Km");
    const KineticType& lin = model.ktype_table[36];
    EXPECT_STREQ(lin.name, "first-order");
    ASSERT_EQ(lin.nconstants, 1);
    EXPECT_STREQ(constantName(lin, 0), "k");
    const UserFunction& f = model.udf[0];
    const int positions[] = {0, 0, 1, 1};  // k, S, Km, P
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.symbols[i].name[0], positions[i]) << i;
    EXPECT_EQ(model.kconst[1][0], 2.0);
    EXPECT_EQ(model.kconst[1][1], 0.5);
    EXPECT_EQ(model.kconst[2][1], 0.25);
    EXPECT_EQ(model.kconst[3][0], 0.75);
    EXPECT_EQ(model.nstepmet, 1 + 2 + 2 + 2);
}

// A second code whose block carries the name of an installed function shares it.
TEST_F(UserFunctionLoad, SameNameSharesTheFirstFunction) {
    std::string other = FIRST_ORDER;
    other.replace(0, std::strlen("first-order"), "saturable");
    ASSERT_EQ(load(fourSteps("\f" + SATURABLE, "\f" + other, "0.75 0.1")), 0);
    EXPECT_EQ(model.nudf, 1);
    EXPECT_EQ(model.ktype[3], 35);
    EXPECT_EQ(model.kconst[3][1], 0.1);
}

// A missing form feed or a malformed block fails the load with 9.
TEST_F(UserFunctionLoad, MissingOrBadBlockIs9) {
    EXPECT_EQ(load(fourSteps("\f" + SATURABLE, FIRST_ORDER, "0.75")), 9);
    EXPECT_EQ(load(fourSteps("\f" + SATURABLE, "\f" + replaced("2 P", "4 P"), "0.75")), 9);
}

// A later load with no user functions is back to the 35 built-in types.
TEST_F(UserFunctionLoad, NextLoadResetsTheTypes) {
    ASSERT_EQ(load(fourSteps("\f" + SATURABLE, "\f" + FIRST_ORDER, "0.75")), 0);
    ASSERT_EQ(load(WORKED_EXAMPLE), 0);
    EXPECT_EQ(model.nudf, 0);
    EXPECT_EQ(model.nktypes, 35);
}

}  // namespace
