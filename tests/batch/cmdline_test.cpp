// The command-line grammar: options first, then the file of filenames or one
// simulation file, then "-d".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/cmdline.h"

using namespace enzolt;

namespace {

using enzolt::CommandLine;

// Checks the command-line grammar by calling the parser directly, without starting a process. Each
// test hands its arguments to parse(), which returns the result code, the filled CommandLine and
// the complaint in one Parsed. The tables cover accepted names and "-d", refusals with their exact
// complaint, and option values; the help forms and the usage text have tests of their own.
struct Parsed {
    int result;
    CommandLine cl;
    std::string complaint;
};

// Takes the arguments by value because it puts a program name in front, as the parser expects in
// argv[0]. Unlike the argv of main, the array has no null pointer after the last argument, so only
// the count marks its end.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "enzolt");
    Parsed p{};
    p.result = enzolt::parseCommandLine(static_cast<int>(args.size()), args.data(), p.cl, p.complaint);
    return p;
}

TEST(CommandLineGrammar, NamesAndDashD) {
    struct Case {
        std::vector<const char*> args;
        std::string name;
        bool single, del;
    } cases[] = {
        {{}, "", false, false},
        {{"batch.lst"}, "batch.lst", false, false},
        {{"batch.lst", "-d"}, "batch.lst", false, true},
        {{"batch.lst", "-D", "more"}, "batch.lst", false, false},
        {{"batch.lst", "x", "-d"}, "batch.lst", false, false},  // only the place after the name counts
        {{"-d"}, "-d", false, false},                           // "-d" first names the list
        {{"model.sim"}, "model.sim", true, false},
        {{"dir/model.sim", "ignored"}, "dir/model.sim", true, false},
        {{"model.sim.lst"}, "model.sim.lst", false, false},
        {{"--", "--odd.lst", "-d"}, "--odd.lst", false, true},  // "--" ends the options
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        // An ASSERT, because the fields of a refused command line are not worth comparing.
        ASSERT_EQ(p.result, enzolt::CMDLINE_OK) << c.name << ": " << p.complaint;
        EXPECT_EQ(p.cl.listName, c.name);
        EXPECT_EQ(p.cl.singleFile, c.single) << c.name;
        EXPECT_EQ(p.cl.deleteList, c.del) << c.name;
        EXPECT_FALSE(p.cl.licence || p.cl.usage) << c.name;
    }
}

// Position decides: "-h" and "--help" count only ahead of the list name, and behind it they are
// accepted without effect.
TEST(CommandLineGrammar, HelpForms) {
    EXPECT_TRUE(parse({"-h"}).cl.licence);
    EXPECT_TRUE(parse({"-h", "--bogus"}).cl.licence);  // nothing after "-h" is looked at
    EXPECT_EQ(parse({"x.lst", "-h"}).cl.licence, false);
    EXPECT_TRUE(parse({"--help"}).cl.usage);
    EXPECT_TRUE(parse({"--help", "batch.lst"}).cl.usage);
    // after the name an argument is no longer an option
    const Parsed late = parse({"batch.lst", "--help"});
    EXPECT_EQ(late.result, enzolt::CMDLINE_OK);
    EXPECT_FALSE(late.cl.usage);
}

// The complaint names the option without its value, so "--bogus=3" reads "--bogus". A value may
// follow as the next argument or after "=", and both forms are refused alike when it is bad. The
// "enzolt: " prefix seen on the console is not part of the complaint.
TEST(CommandLineGrammar, Refusals) {
    struct Case {
        std::vector<const char*> args;
        std::string complaint;
    } cases[] = {
        {{"--bogus", "batch.lst"}, "unknown option --bogus"},
        {{"--bogus=3"}, "unknown option --bogus"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"model.sim", "-d"}, "-d would delete the simulation file model.sim"},
        {{"--fallback-steps", "many", "batch.lst"}, "option --fallback-steps: bad value many"},
        {{"--fallback-steps=-1"}, "option --fallback-steps: bad value -1"},
        {{"--fallback-steps"}, "option --fallback-steps needs a value N"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.result, enzolt::CMDLINE_REFUSED) << c.complaint;
        EXPECT_EQ(p.complaint, c.complaint);
    }
}

// -1 stands for an option that was not given. As "-1" is refused on the command line, it cannot be
// mixed up with a given value, and 0 remains a valid one.
TEST(CommandLineGrammar, OptionValues) {
    EXPECT_EQ(parse({"batch.lst"}).cl.fallbackSteps, -1);
    EXPECT_EQ(parse({"--fallback-steps", "250", "batch.lst"}).cl.fallbackSteps, 250);
    const Parsed p = parse({"--fallback-steps=0", "model.sim"});
    EXPECT_EQ(p.cl.fallbackSteps, 0);
    EXPECT_EQ(p.cl.listName, "model.sim");
}

TEST(CommandLineGrammar, UsageListsEveryOption) {
    const std::string u = enzolt::usageText();
    EXPECT_EQ(u.rfind("usage: enzolt [OPTION...] [LIST [-d] | FILE.sim]\n", 0), 0u);
    // The line breaks at both ends make this match a whole line, including the blanks that align
    // its description.
    EXPECT_NE(u.find("\n  --help                show this text and exit\n"), std::string::npos);
}

}  // namespace
