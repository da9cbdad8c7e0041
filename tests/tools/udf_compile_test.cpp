// The rate-expression compiler: whole blocks, the readable tree, and every
// refusal with its exact message.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "tools/udf/udfcompiler.h"

namespace {

// Compiles source; returns the block, or the error as "line:column: message"
// ("message" alone when it has no position).
std::string compile(const std::string& source) {
    UdfDefinition definition;
    UdfError err;
    std::string block;
    // The && keeps emitUdfBlock from running after a failed parse, so err still holds the parser's
    // message and position. A block begins with a form feed, so a returned text that begins with
    // "error: " cannot be mistaken for one.
    if (parseUdfSource(source, definition, err) && emitUdfBlock(definition, block, err)) return block;
    if (err.line == 0) return "error: " + err.message;
    return "error: " + std::to_string(err.line) + ":" + std::to_string(err.column) + ": " + err.message;
}

// The block lists the symbols as k, S, Km, P, not in the order of these lines: the rate's symbols
// come first, as the rate reads, and P, which the rate does not use, still gets the last entry.
// Its header 7 4 0 2 1 1 0 counts nodes, symbols, literals, constants, substrates, products and
// modifiers.
const char* const SATURABLE_SOURCE =
    "name: saturable\n"
    "substrates: S\n"
    "products: P\n"
    "constants: k Km\n"
    "rate: k*S/(Km + S)\n";

// The block of the rate k*S/(Km + S) as the loader's documentation gives it.
const char* const SATURABLE_BLOCK =
    "\fsaturable\n"
    "7 4 0 2 1 1 0 0\n"
    "F 43 1 0,O 47 2 3,O 42 4 5,O 43 6 5,I 0 0 0,I 1 0 0,I 2 0 0,\n"
    "0 k\n"
    "1 S\n"
    "0 Km\n"
    "2 P\n";

// The rate uses S three times, yet the block holds it once, as node 5, which nodes 2, 6 and 9 all
// name as an operand. That gives 12 nodes: node 0, six operators, the four symbols V, S, Km and
// Ki, and the literal 2. The literal's value stands after the symbols, and its node N 0 0 0 refers
// to it by index.
const char* const INHIBITION_SOURCE =
    "# substrate inhibition, the worked example of docs/simulation-files.md\n"
    "name: substrate-inhibition\n"
    "substrates: S\n"
    "products: P\n"
    "constants: V Km Ki\n"
    "rate: V*S/(Km + S + S^2/Ki)\n";

// The worked example of the guide, nodes numbered breadth first.
const char* const INHIBITION_BLOCK =
    "\fsubstrate-inhibition\n"
    "12 5 1 3 1 1 0 0\n"
    "F 43 1 0,O 47 2 3,O 42 4 5,O 43 6 7,I 0 0 0,I 1 0 0,O 43 8 5,O 47 9 10,I 2 0 0,O 94 5 11,I 3 0 0,N 0 0 0,\n"
    "0 V\n"
    "1 S\n"
    "0 Km\n"
    "0 Ki\n"
    "2 P\n"
    "2\n";

std::string withRate(const std::string& rate, const std::string& declarations = "substrates: S\nconstants: k Km\n") {
    return "name: t\n" + declarations + "rate: " + rate + "\n";
}

// Gives `first` once and then `each` n - 1 times, so n counts the terms: ("S", "+S", 3) gives
// S+S+S. An n below 1 still gives `first`.
std::string repeated(const std::string& first, const std::string& each, int n) {
    std::string s = first;
    for (int i = 1; i < n; ++i) s += each;
    return s;
}

}  // namespace

TEST(UdfCompile, ExampleBlocks) {
    EXPECT_EQ(compile(SATURABLE_SOURCE), SATURABLE_BLOCK);
    EXPECT_EQ(compile(INHIBITION_SOURCE), INHIBITION_BLOCK);
}

// The guide shows the block with its form feed written as <FF>; the example
// gallery carries the same block.
TEST(UdfCompile, GuideShowsWhatTheCompilerPrints) {
    std::string guide = readFile(sourcePath("docs/simulation-files.md"));
    // The search includes the marker and the name, so it finds the start of the block itself and
    // not a mention of the function elsewhere in the guide.
    const size_t from = guide.find("<FF>substrate-inhibition\n");
    ASSERT_NE(from, std::string::npos);
    // The closing code fence ends the block. The line break before the fence stays in the compared
    // text, because the compiled block ends with one too.
    const size_t to = guide.find("```", from);
    ASSERT_NE(to, std::string::npos);
    // The 4 is the length of "<FF>", which is cut off and replaced by a real form feed. The same 4
    // comes off the length so that the text still ends right before the fence.
    EXPECT_EQ("\f" + guide.substr(from + 4, to - from - 4), compile(INHIBITION_SOURCE));
    EXPECT_NE(readFile(sourcePath("examples/udf.sim")).find(INHIBITION_BLOCK), std::string::npos);
}

// Node numbers, symbol order and literal text are all compared exactly, so a change in the
// numbering fails here even if the new block would calculate the same rate.
TEST(UdfCompile, SyntaxVariants) {
    struct Case {
        const char* source;
        const char* block;
    };
    const Case cases[] = {
        // comments, CR LF, commas in lists, keys in any order, continuation lines
        {"# a comment\r\nrate: k * S   # trailing comment\r\n  / (Km + S)\r\nconstants: k,Km\r\n"
         "name:   saturable  \r\nproducts: P\r\nsubstrates: S\r\n",
         SATURABLE_BLOCK},
        // literals: shared by value, single precision, shortest text; unary plus drops out
        {"name: lit\nsubstrates: S\nrate: +0.1*S + 2.5e-3 - 0.1/S + 1E+2\n",
         "\flit\n10 1 3 0 1 0 0 0\n"
         "F 43 1 0,O 43 2 3,O 45 4 5,N 2 0 0,O 43 6 7,O 47 8 9,O 42 8 9,N 1 0 0,N 0 0 0,I 0 0 0,\n"
         "1 S\n0.1\n0.0025\n100\n"},
        // precedence: unary minus below power, right-associative power
        {"name: pw\nsubstrates: S\nconstants: a\nrate: -S^2^a*-a\n",
         "\fpw\n9 2 1 1 1 0 0 0\n"
         "F 43 1 0,O 42 2 3,F 45 4 0,F 45 5 0,O 94 6 7,I 1 0 0,I 0 0 0,O 94 8 5,N 0 0 0,\n"
         "1 S\n0 a\n2\n"},
        // every function code, a modifier, constants keep their declared order
        {"name: fn\nsubstrates: S\nmodifiers: I\nconstants: a b\nrate: b*exp(S) + a*ln(S) - log10(I) + sin(S)*cos(a)\n",
         "\ffn\n16 4 0 2 1 0 1 0\n"
         "F 43 1 0,O 43 2 3,O 45 4 5,O 42 6 7,O 43 8 9,F 76 10 0,F 83 11 0,F 67 12 0,O 42 13 14,O 42 12 15,"
         "I 3 0 0,I 1 0 0,I 0 0 0,I 2 0 0,F 101 11 0,F 108 11 0,\n"
         "0 a\n1 S\n0 b\n3 I\n"},
        // a rate without symbols; nothing declared
        {"name: constant rate\nrate: 3\n", "\fconstant rate\n2 0 1 0 0 0 0 0\nF 43 1 0,N 0 0 0,\n3\n"},
    };
    // The source is printed on failure because the cases have no names of their own.
    for (const Case& c : cases) EXPECT_EQ(compile(c.source), c.block) << c.source;
}

// Lines and columns count from 1. For k*X the prefix "rate: " takes six columns, so k is at 7 and
// X at 9. An error at the end of the rate points one column past its last character, so "k*" also
// gives column 9.
TEST(UdfCompile, Refusals) {
    struct Case {
        std::string source;
        std::string message;
    };
    // One character more than the 63 that a function name may have; its refusal points at column
    // 7, where the name begins.
    const std::string sixtyFour(64, 'n');
    // The number limits are those of normal single-precision values, so 1e-39 and 1.1e-38 are
    // refused although a subnormal float could come close to them. The size cases sit one step
    // past their limits: the 257th parenthesis is at column 7 + 256 = 263, and the 33rd different
    // number at column 94. With 256 terms of S the parser stops at the 255th plus sign, column
    // 516. With k and 254 terms of S there are 254 additions, two symbol nodes and node 0, which
    // makes 257 and is refused without a position.
    const Case cases[] = {
        {"rate: 1\n", "error: missing 'name:' line"},
        {"name: t\n", "error: missing 'rate:' line"},
        {"", "error: missing 'name:' line"},
        {"name: t\nspeed: 1\n",
         "error: 2:1: unknown key 'speed' (expected name, substrates, products, modifiers, constants or rate, then ':')"},
        {"name t\nrate: 1\n", "error: 1:6: expected ':' after 'name'"},
        {"name: a\nname: b\nrate: 1\n", "error: 2:1: 'name:' is given a second time (first on line 1)"},
        {"  k\nname: t\n",
         "error: 1:3: a line that starts with a blank continues a key line, but no key line comes before it"},
        {"name: a\n  b\nrate: 1\n", "error: 2:3: the name must stand on the 'name:' line"},
        {"name:\nrate: 1\n", "error: 1:6: the function name is empty"},
        {"name: " + sixtyFour + "\nrate: 1\n",
         "error: 1:7: the function name has 64 characters; at most 63 are allowed"},
        {"name: t\nsubstrates: S Substrate\nrate: S\n",
         "error: 2:15: symbol name 'Substrate' has 9 characters; at most 8 are allowed"},
        {"name: t\nsubstrates: 2S\nrate: 1\n",
         "error: 2:13: expected a symbol name (a letter or '_', then letters, digits or '_'), found '2S'"},
        {"name: t\nconstants: k exp\nrate: k\n", "error: 2:14: 'exp' is a function name and cannot name a symbol"},
        {"name: t\nsubstrates: S\nproducts: P S\nrate: S\n",
         "error: 3:13: symbol 'S' is declared twice (first at line 2, column 13)"},
        {withRate("k*X"),
         "error: 4:9: symbol 'X' is not declared (declare it on a substrates:, products:, modifiers: or constants: line)"},
        {withRate(""), "error: 4:7: expected a number, a symbol, a function or '(', found the end of the rate"},
        {withRate("k*"), "error: 4:9: expected a number, a symbol, a function or '(', found the end of the rate"},
        {withRate("k**S"), "error: 4:9: expected a number, a symbol, a function or '(', found '*'"},
        {withRate("k*S/(Km + S"),
         "error: 4:18: expected ')' to close the '(' at line 4, column 11, found the end of the rate"},
        {withRate("k*S)"), "error: 4:10: expected an operator (+ - * / ^) or the end of the rate, found ')'"},
        {withRate("k S"), "error: 4:9: expected an operator (+ - * / ^) or the end of the rate, found 'S'"},
        {withRate("k $ S"), "error: 4:9: expected an operator (+ - * / ^) or the end of the rate, found '$'"},
        {withRate("k \x01 S"),
         "error: 4:9: expected an operator (+ - * / ^) or the end of the rate, found the character of code 1"},
        {withRate("sqrt(S)"), "error: 4:7: unknown function 'sqrt' (the functions are exp, ln, log10, sin and cos)"},
        {withRate("exp S"), "error: 4:11: expected '(' after the function name 'exp', found 'S'"},
        {withRate("2e-k"), "error: 4:7: expected digits in the exponent of the number '2e-'"},
        {withRate("1e39*k"), "error: 4:7: the number 1e39 is out of single-precision range"},
        {withRate("k*3.5e38"), "error: 4:9: the number 3.5e38 is out of single-precision range"},
        {withRate("1e-50*k"), "error: 4:7: the number 1e-50 is out of single-precision range"},
        {withRate("k*1e-400"), "error: 4:9: the number 1e-400 is out of single-precision range"},
        {withRate("k*1e-39"), "error: 4:9: the number 1e-39 is out of single-precision range"},
        {withRate("k+1.1e-38"), "error: 4:9: the number 1.1e-38 is out of single-precision range"},
        {withRate("k*" + std::string(60, '9')),
         "error: 4:9: the number 9999999999999999999999999999999999999... (60 characters) is out of single-precision "
         "range"},
        {withRate("k*0." + std::string(50, '0') + "1"),
         "error: 4:9: the number 0.00000000000000000000000000000000000... (53 characters) is out of "
         "single-precision range"},
        {withRate(repeated("(", "(", 257) + "S" + repeated(")", ")", 257)),
         "error: 4:263: the rate is nested too deeply (more than 256 levels of parentheses and signs)"},
        {withRate(repeated("S", "+S", 256)),
         "error: 4:516: the rate needs more than 256 nodes; at most 256 are allowed"},
        {withRate(repeated("k", "+S", 255)),
         "error: the rate needs 257 nodes (node 0 included); at most 256 are allowed"},
        {withRate("1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+22+23+24+25+26+27+28+"
                  "29+30+31+32+33"),
         "error: 4:94: the rate holds more than 32 different numbers; at most 32 are allowed"},
    };
    for (const Case& c : cases) EXPECT_EQ(compile(c.source), c.message) << c.source;
}

TEST(UdfCompile, LimitsAreInclusive) {
    // 255 uses of S: 254 additions, one shared symbol node and node 0 = 256 nodes.
    const std::string block = compile(withRate(repeated("S", "+S", 255)));
    // The 3 counts the symbols S, k and Km that withRate declares, although the rate uses S alone.
    EXPECT_EQ(block.substr(0, 21), "\ft\n256 3 0 2 1 0 0 0\n");

    // Declares c0 to c63, which is 64 constants, while the rate uses c0 alone. Unused symbols
    // count towards the limit but need no nodes, so the header starts with 2 nodes and 64 symbols.
    std::string constants = "constants:", rate = "c0";
    for (int i = 0; i < 64; ++i) constants += " c" + std::to_string(i);
    EXPECT_EQ(compile("name: t\n" + constants + "\nrate: c0\n").substr(0, 18), "\ft\n2 64 0 64 0 0 0");
    // Adding c64 makes 65 symbols. The refusal concerns all the declarations together and so
    // carries no position.
    EXPECT_EQ(compile("name: t\n" + constants + " c64\nrate: c0\n"),
              "error: the function declares 65 symbols; at most 64 are allowed");

    std::string sum = "1";
    for (int i = 2; i <= 32; ++i) sum += "+" + std::to_string(i) + "+1";  // repeated literals share one entry
    // The sum has 1 + 31 * 2 = 63 terms, hence 62 additions. With 32 shared literal nodes and node
    // 0 that makes the expected 95 nodes.
    EXPECT_EQ(compile(withRate(sum)).substr(0, 13), "\ft\n95 3 32 2 ");
    // Parentheses count towards the nesting depth but leave no nodes: 256 levels around S still
    // give node 0 and one symbol node.
    EXPECT_EQ(compile(withRate(repeated("(", "(", 256) + "S" + repeated(")", ")", 256))).substr(0, 10), "\ft\n2 3 0 2");

    // the ends of the normal single-precision range, and zero however written
    for (const char* literal : {"3.4e38", "1.2e-38", "0e-999", "0.000e99", "0", "1.17549436e-38"})
        EXPECT_EQ(compile(withRate(std::string("k*") + literal)).substr(0, 3), "\ft\n") << literal;
}

// Trees built by other front ends (the SBML importer) go through the same checks.
TEST(UdfCompile, RefusalsOfBuiltTrees) {
    // The same definition serves every step. Each step first repairs the fault of the step before,
    // so that a refusal can be traced to the one fault just put in.
    UdfDefinition definition;
    definition.name = "built";
    definition.substrates = {"S"};
    UdfError err;
    std::string block;
    definition.rate.kind = Expr::Binary;
    definition.rate.op = '%';
    // A binary operator takes two operands. Supplying both leaves the unknown operator '%' as the
    // fault under test.
    definition.rate.args.resize(2);
    EXPECT_FALSE(emitUdfBlock(definition, block, err));
    EXPECT_EQ(err.message, "malformed expression: bad operator node");
    // A fresh Expr drops the operator and its operands. No kind is set afterwards, and the
    // expected message shows that such a node is taken as a number.
    definition.rate = Expr();
    definition.rate.value = std::nan("");
    EXPECT_FALSE(emitUdfBlock(definition, block, err));
    EXPECT_EQ(err.message, "the number nan is out of single-precision range");
    // A valid number again, so that the checks of the symbols and the name decide the following
    // steps.
    definition.rate.value = 2.0;
    definition.substrates = {"S", "S"};
    EXPECT_FALSE(emitUdfBlock(definition, block, err));
    // The parser's message for the same fault adds where the symbol was first declared; a built
    // tree has no source lines to name.
    EXPECT_EQ(err.message, "symbol 'S' is declared twice");
    definition.substrates = {"Substrate"};
    EXPECT_FALSE(emitUdfBlock(definition, block, err));
    EXPECT_EQ(err.message, "symbol name 'Substrate' has 9 characters; at most 8 are allowed");
    definition.substrates = {"S"};
    definition.name = std::string(64, 'x');
    EXPECT_FALSE(emitUdfBlock(definition, block, err));
    EXPECT_EQ(err.message, "the function name has 64 characters; at most 63 are allowed");
    EXPECT_EQ(err.line, 0);
}

// The expression that the tree listing writes back compiles to the same block.
TEST(UdfCompile, ListingWritesTheRateBack) {
    // Most of these rates change their meaning if the listing drops a parenthesis: S/(k/Km) is not
    // S/k/Km, (-S)^k is not -S^k, and (S^k)^Km differs from S^k^Km because powers group from the
    // right.
    const char* const rates[] = {"k*S/(Km + S)", "-S^2^k*-k",       "(S - k) - (Km - S)", "S/(k/Km)",
                                 "(-S)^k",       "(S^k)^Km",        "exp(-S/k) + ln(S)",  "S^-k",
                                 "k - -S",       "2.5e-7*S + 1e+20"};
    for (const char* r : rates) {
        UdfDefinition definition;
        UdfError err;
        ASSERT_TRUE(parseUdfSource(withRate(r), definition, err)) << r;
        const std::string listing = describeUdfTree(definition);
        const size_t at = listing.find("\nrate: ");
        ASSERT_NE(at, std::string::npos);
        // Skips the 7 characters of "\nrate: " and leaves out the final line break, which is why 8
        // comes off the length. This relies on the rate being the last line of the listing.
        const std::string back = listing.substr(at + 7, listing.size() - at - 8);
        // Blocks are compared, not the text of the rates, so the listing may space or write a rate
        // differently as long as it gives the same nodes.
        EXPECT_EQ(compile(withRate(back)), compile(withRate(r))) << r << " written back as " << back;
    }
}

TEST(UdfCommand, BlockAndTree) {
    TempDir dir;
    writeFile(dir.file("saturable.txt"), SATURABLE_SOURCE);
    // The program runs inside the temporary directory, so the bare file name is enough.
    ProcessResult r = runProcess(ENZOLT_UDF_EXE, {"saturable.txt"}, dir.path());
    EXPECT_EQ(r.out, SATURABLE_BLOCK);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    // With -t and no file name the source comes from standard input, the last argument here. In
    // the expected tree node 5 appears twice because both uses of S share it, while the node list
    // has it once.
    r = runProcess(ENZOLT_UDF_EXE, {"-t"}, dir.path(), SATURABLE_SOURCE);
    EXPECT_EQ(r.out,
              "function: saturable\n"
              "counts: 7 nodes, 4 symbols, 0 literals; 2 constants, 1 substrate, 1 product, 0 modifiers\n"
              "symbols:\n"
              "  0   k        constant 0\n"
              "  1   S        substrate 0\n"
              "  2   Km       constant 1\n"
              "  3   P        product 0 (not used by the rate)\n"
              "literals:\n"
              "  (none)\n"
              "nodes:\n"
              "  0   F 43 1 0      root: node 1\n"
              "  1   O 47 2 3      node 2 / node 3\n"
              "  2   O 42 4 5      node 4 * node 5\n"
              "  3   O 43 6 5      node 6 + node 5\n"
              "  4   I 0 0 0       symbol 0 = k\n"
              "  5   I 1 0 0       symbol 1 = S\n"
              "  6   I 2 0 0       symbol 2 = Km\n"
              "tree:\n"
              "  1 /\n"
              "  |-- 2 *\n"
              "  |   |-- 4 k\n"
              "  |   `-- 5 S\n"
              "  `-- 3 +\n"
              "      |-- 6 Km\n"
              "      `-- 5 S\n"
              "rate: k*S/(Km + S)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(UdfCommand, Errors) {
    TempDir dir;
    // The tab after "rate:" counts as one column, so k is still at column 7, the open parenthesis
    // at 11 and the end of the rate at 18.
    writeFile(dir.file("bad.txt"), "name: t\nsubstrates: S\nconstants: k Km\nrate:\tk*S/(Km + S\n");
    ProcessResult r = runProcess(ENZOLT_UDF_EXE, {"bad.txt"}, dir.path());
    EXPECT_EQ(r.out, "");
    // The line with the caret repeats the tab of the source line, which keeps the caret under the
    // right character at any tab width.
    EXPECT_EQ(r.err,
              "enzolt-udf: bad.txt: line 4, column 18: expected ')' to close the '(' at line 4, column 11, found the "
              "end of the rate\n"
              "  rate:\tk*S/(Km + S\n"
              "       \t           ^\n");
    EXPECT_EQ(r.status, 1);

    // Without arguments the program reads standard input and gives that as the source's name in
    // the message. X is at column 9, so the caret follows the indent of two and eight more blanks.
    r = runProcess(ENZOLT_UDF_EXE, {}, dir.path(), "name: t\nrate: 2*X\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "enzolt-udf: standard input: line 2, column 9: symbol 'X' is not declared (declare it on a "
              "substrates:, products:, modifiers: or constants: line)\n"
              "  rate: 2*X\n"
              "          ^\n");
    EXPECT_EQ(r.status, 1);

    // A file that cannot be read gives a message without a position or a quoted source line, but
    // the same status 1 as a faulty source.
    r = runProcess(ENZOLT_UDF_EXE, {"missing.txt"}, dir.path());
    EXPECT_EQ(r.err, "enzolt-udf: cannot read missing.txt\n");
    EXPECT_EQ(r.status, 1);

    // On some systems a directory can be opened and fails when it is read; the message has to be
    // the same as for a missing file.
    r = runProcess(ENZOLT_UDF_EXE, {"."}, dir.path());
    EXPECT_EQ(r.err, "enzolt-udf: cannot read .\n");
    EXPECT_EQ(r.status, 1);

    r = runProcess(ENZOLT_UDF_EXE, {"-q"}, dir.path());
    // The first 32 characters are exactly the first line with its line break, so whatever text
    // follows it is left open.
    EXPECT_EQ(r.err.substr(0, 32), "enzolt-udf: unknown option '-q'\n");
    // Status 2 sets a wrong command line apart from status 1, which stands for an unreadable or
    // refused source.
    EXPECT_EQ(r.status, 2);
}
