/*
 * Builds simulation file texts, malformed ones and valid variants, from two base models and pairs
 * each with the outcome expected of loading it. A row of CASES holds no finished text, only a base
 * and its edits: caseText hands both to edited, which replaces lines and then shortens the text,
 * and afterwards takes out a line marked as removed. Edits count lines from 0 in the base, while
 * the expected places count from 1 in the finished text. The constants are initialised in the
 * order they are defined, so the markers and SLOTS18 must stay above CASES, which uses them.
 */
#pragma once
// The error fixtures of the loader: small malformed files, each the worked
// example (or a model with a modifier) with a few lines changed, with the
// result code and where and on what reading stopped. Shared by the loader
// tests and the tests of the model checker.
#include <string>
#include <vector>

#include "modeltest.h"

// Line edits on a base file. A replacement may hold "\n" to add lines.
inline const std::string CUT = "<cut>";    // the text ends before this line
// Like CUT, this is recognised only when it is the whole text of an edit. To change a line and
// also end the text there, give two edits with the same index, as in {0, "Title only"}, {0, NOLF}.
inline const std::string NOLF = "<nolf>";  // the text ends with this line, without its LF

// One change to a base text. The text is either a replacement for the whole line, without its
// final LF, or one of the two markers, which shorten the file instead of changing the line.
struct Edit {
    int line;
    // A std::string, not a pointer, because many rows put their text together, such as "0 2" +
    // SLOTS18.
    std::string text;
};

inline std::string edited(const std::string& base, const std::vector<Edit>& edits) {
    // The edits work on a copy split into lines, so the base can serve other cases. A replacement
    // that holds "\n" still fills one element, which keeps the indexes of the other edits valid:
    // after {21, "example.dat\n28 col"} index 22 is still the scan header.
    auto lines = splitLines(base);
    // The index is not checked, so a replacement must name a line that the base has; to add lines
    // at the end, put them after a "\n" in the last line's text. If two replacements name the same
    // line, the later one wins.
    for (const Edit& e : edits)
        if (e.text != CUT && e.text != NOLF) lines[static_cast<std::size_t>(e.line)] = e.text;
    // Holds the last line apart from the others when it must end without LF; it stays empty for
    // cases without NOLF.
    std::string tail;
    // Shortening comes last because it drops elements that a replacement might still name. The
    // loop does not combine markers, so give a case one CUT or one NOLF, not both.
    for (const Edit& e : edits) {
        if (e.text == CUT) {
            lines.resize(static_cast<std::size_t>(e.line));
        } else if (e.text == NOLF) {
            // One more than for CUT, because the named line itself stays. This also means there is
            // at least one element for back() and pop_back() below.
            lines.resize(static_cast<std::size_t>(e.line) + 1);
            // Taken after the replacements and the resize, so it is the edited form of the named
            // line.
            tail = lines.back();
            // Without this the line would appear twice, once from joinLines with its LF and once
            // more as the tail.
            lines.pop_back();
        }
    }
    // The tail is added after joining because joinLines ends the lines it writes with LF. For {0,
    // NOLF} on the worked example no lines are left to join and the text is just the first line,
    // 12 characters long, so the missing line feed is expected at column 13.
    return joinLines(lines) + tail;
}

// S is supplied (type 1) and converted to P by a step of type 23 with the inhibitor I.
inline const char* const MODIFIER_MODEL =
    "version 2.05\n"
    "Inhibited step\n"
    "2 3\n"
    "1 -1\n"
    "0 1\n"
    "0 0\n"
    "1 0 supply\n"
    "23 0 inhibited\n"
    "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0\n"
    "0 0 1\n"
    "1 S\n"
    "0 P\n"
    "0 I\n"
    "supply 1.0\n"
    "inhibited 1 1 2 0.5 0.1\n"
    "0\n"
    "0\n"
    "1\n"
    "mM s\n"
    "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n"
    "1 0 0 0 0 0 0\n"
    "0 0 12 0 0 0 0 0 0\n"
    "modifier.dat\n"
    "0 0 0 0 0\n";

struct Case {
    const char* what;
    // The edits only make sense for this base, since the same index is a different line in each
    // model: 16 is the concentration of Z in the worked example but the constants of the inhibited
    // step in MODIFIER_MODEL.
    const char* base;
    // An empty list leaves the base as it is. The first two rows use this to show that both bases
    // load, so that a failure in another row comes from its edits. An edit that changes the type
    // of a step may need a matching constants line: the row that sets type 21 also writes "removal
    // 1 2".
    std::vector<Edit> edits;
    // 0 means that the text must load. Several such rows sit just inside a limit that a
    // neighbouring row crosses: quantity number 27 loads and 28 gives 26. Where a text has more
    // than one fault, the expected code depends on the order of the checks, so a new row is
    // clearest with a single fault.
    int code;
    int line = 0, column = 0;  // where reading stopped (1-based; 0 when the file gives no place)
    // Ordinals in the words count from 1, as in "slot 2 of 20", but parameter numbers are quoted
    // as the file writes them, from 0: with 8 parameters, number 8 is already outside 0..7. Empty
    // in the rows that load.
    const char* item = "";     // the item in words
};

// Starts with a blank so that it can follow two slots directly: "-1 3" + SLOTS18 is a full row of
// 20. A row that sets three slots uses substr(2), which drops one " 0" and leaves 17. The count
// matters because a row that is too short would make the loader read on into the next line.
inline const std::string SLOTS18 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";  // the last 18 of 20 slots

// clang-format off
inline const std::vector<Case> CASES = {
    {"unchanged worked example", WORKED_EXAMPLE, {}, 0,
     0, 0, ""},
    {"unchanged modifier model", MODIFIER_MODEL, {}, 0,
     0, 0, ""},
    // 13: title lines
    {"first line without LF", WORKED_EXAMPLE, {{0, NOLF}}, 13,
     1, 13, "the first line (version or title) has no line feed"},
    {"title without LF", WORKED_EXAMPLE, {{1, NOLF}}, 13,
     2, 17, "the title line after the version line has no line feed"},
    {"no version, title without LF", WORKED_EXAMPLE, {{0, "Title only"}, {0, NOLF}}, 13,
     1, 11, "the first line (version or title) has no line feed"},
    // 15, 17: counts
    {"nsteps 0", WORKED_EXAMPLE, {{2, "0 2"}}, 15,
     3, 1, "the number of steps is 0, outside 1..45"},
    {"nsteps 46", WORKED_EXAMPLE, {{2, "46 2"}}, 15,
     3, 1, "the number of steps is 46, outside 1..45"},
    {"nsteps not a number", WORKED_EXAMPLE, {{2, "x 2"}}, 15,
     3, 1, "the number of steps is not a number (found \"x\")"},
    {"text ends before the counts", WORKED_EXAMPLE, {{2, CUT}}, 15,
     2, 17, "the number of steps is missing: the file ends"},
    {"nmetab 0", WORKED_EXAMPLE, {{2, "2 0"}}, 17,
     3, 3, "the number of metabolites is 0, outside 1..45"},
    {"nmetab 46", WORKED_EXAMPLE, {{2, "2 46"}}, 17,
     3, 3, "the number of metabolites is 46, outside 1..45"},
    {"nmetab not a number", WORKED_EXAMPLE, {{2, "2 x"}}, 17,
     3, 3, "the number of metabolites is not a number (found \"x\")"},
    {"nmetab missing at the end of the text", WORKED_EXAMPLE, {{2, NOLF}, {2, "2"}}, 17,
     3, 2, "the number of metabolites is missing"},
    // 18: stoichiometry
    {"stoichiometry not a number", WORKED_EXAMPLE, {{3, "1 x"}}, 18,
     4, 3, "the stoichiometry row of metabolite 1 of 2: coefficient 2 of 2 is not a number (found \"x\")"},
    {"text ends in the stoichiometry", WORKED_EXAMPLE, {{4, CUT}}, 18,
     4, 5, "the stoichiometry row of metabolite 2 of 2: coefficient 1 of 2 is missing: the file ends"},
    // 16: step lines and the fit of the slots to the type
    {"no blank after the flag", WORKED_EXAMPLE, {{6, "3 0"}}, 16,
     7, 4, "step line 2 of 2: the step name is missing after the flag"},
    {"type below -1", WORKED_EXAMPLE, {{6, "-2 0 removal"}}, 16,
     7, 1, "step line 2 of 2: the kinetic type code -2 is below -1"},
    {"type not a number", WORKED_EXAMPLE, {{6, "x 0 removal"}}, 16,
     7, 1, "step line 2 of 2: the kinetic type code is not a number (found \"x\")"},
    {"flag not a number", WORKED_EXAMPLE, {{6, "3 x removal"}}, 16,
     7, 3, "step line 2 of 2: the flag is not a number (found \"x\")"},
    {"type -1", WORKED_EXAMPLE, {{6, "-1 0 removal"}}, 16,
     7, 1, "step 2 (removal): no kinetic type -1"},
    {"type 33", WORKED_EXAMPLE, {{6, "33 0 removal"}}, 16,
     7, 1, "step 2 (removal): no kinetic type 33"},
    {"too few substrates", WORKED_EXAMPLE, {{8, "0 2" + SLOTS18}}, 16,
     9, 1, "step 2 (removal), type 3 (mass action) takes exactly 1 substrate(s), its interaction loop row names 0"},
    {"mass action with a surplus substrate", WORKED_EXAMPLE, {{8, "-1 2 -1" + SLOTS18.substr(2)}}, 16,
     9, 1, "step 2 (removal), type 3 (mass action) takes exactly 1 substrate(s), its interaction loop row names 2"},
    {"too few products", WORKED_EXAMPLE, {{8, "-1 0" + SLOTS18}}, 16,
     9, 1, "step 2 (removal), type 3 (mass action) takes exactly 1 product(s), its interaction loop row names 0"},
    {"mass action with a surplus product", WORKED_EXAMPLE, {{8, "-1 2 2" + SLOTS18.substr(2)}}, 16,
     9, 1, "step 2 (removal), type 3 (mass action) takes exactly 1 product(s), its interaction loop row names 2"},
    {"Michaelis-Menten with a surplus substrate passes", WORKED_EXAMPLE, {{6, "21 0 removal"}, {8, "-1 2 -1" + SLOTS18.substr(2)}, {14, "removal 1 2"}}, 0,
     0, 0, ""},
    // 19: interaction loop and modifier rows
    {"loop slot not a number", WORKED_EXAMPLE, {{7, "1 x"}}, 19,
     8, 3, "the interaction loop row of step 1 (supply): slot 2 of 20 is not a number (found \"x\")"},
    {"loop slot names metabolite 3 of 2", WORKED_EXAMPLE, {{8, "-1 3" + SLOTS18}}, 19,
     9, 4, "the interaction loop row of step 2 (removal): slot 2 of 20 is out of range: it names metabolite 3"},
    {"loop slot names metabolite -3 of 2", WORKED_EXAMPLE, {{8, "-3 2" + SLOTS18}}, 19,
     9, 1, "the interaction loop row of step 2 (removal): slot 1 of 20 is out of range: it names metabolite -3"},
    {"loop slot wraps to a metabolite beyond nmetab", WORKED_EXAMPLE, {{8, "-1 259" + SLOTS18}}, 19,
     9, 4, "the interaction loop row of step 2 (removal): slot 2 of 20 is out of range: it names metabolite 3"},
    {"modifier entry not a number", WORKED_EXAMPLE, {{9, "0 x"}}, 19,
     10, 3, "the modifier row of step 1 (supply): entry 2 of 2 is not a number (found \"x\")"},
    {"text ends in the loop rows", WORKED_EXAMPLE, {{8, CUT}}, 19,
     8, 40, "the interaction loop row of step 2 (removal): slot 1 of 20 is missing: the file ends"},
    // 20: metabolite lines
    {"status not a number", WORKED_EXAMPLE, {{11, "x A"}}, 20,
     12, 1, "metabolite line 1 of 2: the status is not a number (found \"x\")"},
    {"text ends before the metabolite lines", WORKED_EXAMPLE, {{11, CUT}}, 20,
     11, 4, "metabolite line 1 of 2: the status is missing: the file ends"},
    // 24: type 0 and modifiers
    {"type 0", WORKED_EXAMPLE, {{5, "0 0 supply"}}, 24,
     6, 1, "step 1 (supply), type 0 (<not defined>): the type is not defined"},
    {"modifier missing", MODIFIER_MODEL, {{11, "0 0 0"}}, 24,
     12, 1, "step 2 (inhibited), type 23 (Specific inhibition) takes 1 modifier(s) with ordinals 1..1; its modifier row marks 0"},
    {"two modifiers for one", MODIFIER_MODEL, {{11, "1 0 1"}}, 24,
     12, 1, "step 2 (inhibited), type 23 (Specific inhibition) takes 1 modifier(s) with ordinals 1..1; its modifier row marks 2"},
    {"modifier ordinal beyond the type's count", MODIFIER_MODEL, {{11, "0 0 2"}}, 24,
     12, 1, "step 2 (inhibited), type 23 (Specific inhibition) takes 1 modifier(s) with ordinals 1..1; its modifier row has in that range 0"},
    {"modifier row of a type without modifiers is ignored", MODIFIER_MODEL, {{10, "5 0 7"}}, 0,
     0, 0, ""},
    // all checks run, the last failing one counts
    {"type 0, then too few substrates", WORKED_EXAMPLE, {{5, "0 0 supply"}, {8, "0 2" + SLOTS18}}, 16,
     9, 1, "step 2 (removal), type 3 (mass action) takes exactly 1 substrate(s), its interaction loop row names 0"},
    {"too few products, then type 0", WORKED_EXAMPLE, {{5, "1 0 supply"}, {7, "0 0" + SLOTS18}, {6, "0 0 removal"}, {8, "-1 2" + SLOTS18}}, 24,
     7, 1, "step 2 (removal), type 0 (<not defined>): the type is not defined"},
    // 22: kinetic constants
    {"constant not a number", WORKED_EXAMPLE, {{13, "supply x"}}, 22,
     14, 8, "step 1 (supply): kinetic constant 1 of 1 (k) is not a number (found \"x\"); type 1 takes k"},
    {"constant missing", WORKED_EXAMPLE, {{14, "removal"}, {15, CUT}}, 22,
     15, 8, "step 2 (removal): kinetic constant 1 of 1 (k) is missing: the file ends; type 3 takes k"},
    {"too few constants of a step with modifier", MODIFIER_MODEL, {{16, "inhibited 1 1 2 0.5"}, {17, CUT}}, 22,
     17, 20, "step 2 (inhibited): kinetic constant 5 of 5 (Ki) is missing: the file ends; type 23 takes Kms Kmp Vf Vr Ki"},
    // 21: concentrations
    {"concentration not a number", WORKED_EXAMPLE, {{16, "x"}}, 21,
     17, 1, "the starting concentration of metabolite 2 (Z) is not a number (found \"x\")"},
    {"text ends in the concentrations", WORKED_EXAMPLE, {{16, CUT}}, 21,
     16, 4, "the starting concentration of metabolite 2 (Z) is missing: the file ends"},
    // 25: units
    {"text ends before the units", WORKED_EXAMPLE, {{17, CUT}}, 25,
     17, 4, "the units line is missing: the file ends"},
    // 26: options
    {"option line A not a number", WORKED_EXAMPLE, {{18, "0 1 100 x 1e-6 1e-12 1e-9 12 5 1"}}, 26,
     19, 9, "option line A (run options): value 4 of 10 (end time) is not a number (found \"x\")"},
    {"npoints negative", WORKED_EXAMPLE, {{18, "0 1 -100 10.0 1e-6 1e-12 1e-9 12 5 1"}}, 26,
     19, 1, "option line A: the number of output intervals -100 is negative"},
    {"option line B not a number", WORKED_EXAMPLE, {{19, "1 0 0 x 0 0 0"}}, 26,
     20, 7, "option line B (report options): value 4 of 7 (logarithmic elasticities) is not a number (found \"x\")"},
    {"option line C not a number", WORKED_EXAMPLE, {{20, "0 0 12 0 0 x 0 0 0"}}, 26,
     21, 12, "option line C (data-file options): value 6 of 9 (when) is not a number (found \"x\")"},
    {"dat_colwidth negative", WORKED_EXAMPLE, {{20, "0 0 -1 0 0 0 0 0 0"}}, 26,
     21, 1, "option line C: the column width -1 is negative"},
    {"ndatcol negative", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 -1 0 0"}}, 26,
     21, 1, "option line C: the number of data columns -1 is negative"},
    {"text ends before the data file name", WORKED_EXAMPLE, {{21, CUT}}, 26,
     21, 19, "the data file name is missing: the file ends"},
    {"data file name without LF", WORKED_EXAMPLE, {{21, NOLF}}, 26,
     22, 12, "the data file name line has no line feed"},
    {"quantity number beyond the table", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n28 col"}}, 26,
     23, 1, "data column 1 of 1: quantity number 28 is outside 0..27"},
    {"quantity number negative", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n-1 col"}}, 26,
     23, 1, "data column 1 of 1: quantity number -1 is outside 0..27"},
    {"column line without a blank after the number", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n5"}}, 26,
     23, 2, "data column 1 of 1: the column title is missing after the number"},
    {"last quantity number", WORKED_EXAMPLE, {{20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n27 ssres"}}, 0,
     0, 0, ""},
    {"without version, quantity numbers shift by nmetab", WORKED_EXAMPLE, {{0, "Title"}, {1, "<removed>"}, {20, "0 0 12 0 0 0 1 0 0"}, {21, "example.dat\n26 col"}}, 26,
     22, 1, "data column 1 of 1: quantity number 26 is outside -2..25"},
    {"scan header with four numbers", WORKED_EXAMPLE, {{22, "0 0 0 0"}}, 26,
     23, 8, "the scan header line: value 5 of 5 (linked parameters) is missing: the file ends"},
    {"scan_samples negative", WORKED_EXAMPLE, {{22, "2 -1 0 0 0"}}, 26,
     23, 1, "the scan header line: the number of random samples -1 is negative"},
    {"nscan negative", WORKED_EXAMPLE, {{22, "0 0 0 -1 0"}}, 26,
     23, 1, "the scan header line: the number of scanned parameters -1 is outside 0..8 (the number of parameters)"},
    {"nscan above nparam", WORKED_EXAMPLE, {{22, "0 0 0 9 0"}}, 26,
     23, 1, "the scan header line: the number of scanned parameters 9 is outside 0..8 (the number of parameters)"},
    {"nlink negative", WORKED_EXAMPLE, {{22, "0 0 0 0 -1"}}, 26,
     23, 1, "the scan header line: the number of linked parameters -1 is outside 0..8 (the number of parameters)"},
    {"nlink above nparam", WORKED_EXAMPLE, {{22, "0 0 0 0 9"}}, 26,
     23, 1, "the scan header line: the number of linked parameters 9 is outside 0..8 (the number of parameters)"},
    {"scan line missing", WORKED_EXAMPLE, {{22, "1 0 0 1 0"}}, 26,
     23, 10, "scanned parameter 1 of 1 is missing: the file ends"},
    {"scan line not a number", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0.1 x 4 0"}}, 26,
     24, 7, "scanned parameter 1 of 1: value 3 of 5 (maximum) is not a number (found \"x\")"},
    {"scanned parameter beyond the table", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n8 0.1 1 4 0"}}, 26,
     24, 1, "scanned parameter 1 of 1: parameter number 8 is outside 0..7"},
    {"scanned parameter negative", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n-1 0.1 1 4 0"}}, 26,
     24, 1, "scanned parameter 1 of 1: parameter number -1 is outside 0..7"},
    {"grid intervals negative", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0.1 1 -4 0"}}, 26,
     24, 1, "scanned parameter 1 of 1: the number of intervals -4 is negative"},
    {"logarithmic scan from 0", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0 1 4 1"}}, 26,
     24, 1, "scanned parameter 1 of 1: a logarithmic scan needs both bounds above 0"},
    {"logarithmic scan to a negative bound", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0.1 -1 4 1"}}, 26,
     24, 1, "scanned parameter 1 of 1: a logarithmic scan needs both bounds above 0"},
    {"linear scan from 0", WORKED_EXAMPLE, {{22, "1 0 0 1 0\n3 0 1 4 0"}}, 0,
     0, 0, ""},
    {"link line missing", WORKED_EXAMPLE, {{22, "0 0 0 0 1"}}, 26,
     23, 10, "linked parameter 1 of 1 is missing: the file ends"},
    {"linked parameter beyond the table", WORKED_EXAMPLE, {{22, "0 0 0 0 1\n8 2 1 0.5"}}, 26,
     24, 1, "linked parameter 1 of 1: parameter number 8 is outside 0..7"},
    {"master parameter beyond the table", WORKED_EXAMPLE, {{22, "0 0 0 0 1\n3 8 1 0.5"}}, 26,
     24, 1, "linked parameter 1 of 1: master parameter number 8 is outside 0..7"},
    {"link line without factor", WORKED_EXAMPLE, {{22, "0 0 0 0 1\n3 2 1"}}, 26,
     24, 6, "linked parameter 1 of 1: value 4 of 4 (factor) is missing: the file ends"},
    {"last parameters", WORKED_EXAMPLE, {{22, "1 0 0 1 1\n7 0.1 1 4 1\n7 0 1 0.5"}}, 0,
     0, 0, ""},
    // 27: the events section after the parameter section
    {"events section", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n\n[events 1]\nevent dose priority 2 delay 0.5 transient\n"
     "  when time >= 2.5 and not (A < 0.1 or removal:k == 0)\n  set A = A + 1\n  set removal:k = 2 * removal:k\nend"}}, 0,
     0, 0, ""},
    {"other text after the parameters", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 2]\nevent x"}}, 0,
     0, 0, ""},
    {"events without end", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set A = 1"}}, 27,
     27, 12, "the events section has no \"end\" line: the file ends"},
    {"events: unknown name in a trigger", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when B > 1\n  set A = 1\nend"}}, 27,
     26, 8, "event e: \"B\" is not a metabolite, a kinetic constant or time"},
    {"events: unknown target", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set removal:kk = 1\nend"}}, 27,
     27, 7, "event e: \"removal:kk\" is not a metabolite or a kinetic constant"},
    {"events: assignment to time", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set time = 1\nend"}}, 27,
     27, 7, "event e: time cannot be assigned"},
    {"events: form feed", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\f\n  set A = 1\nend"}}, 27,
     26, 16, "a form feed inside the events section"},
    {"events: trigger cut short", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time >\n  set A = 1\nend"}}, 27,
     26, 14, "event e: expected a number, a name, a function or '(', found the end of the trigger"},
    {"events: when before an event", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\n  when time > 1\nend"}}, 27,
     25, 3, "\"when\" before the first event line"},
    {"events: no trigger", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  set A = 1\nend"}}, 27,
     25, 1, "event e: no when line"},
    {"events: no assignment", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\nevent f\n  when time > 2\n  set A = 1\nend"}}, 27,
     25, 1, "event e: no set line"},
    {"events: unknown option", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e persistent\n  when time > 1\n  set A = 1\nend"}}, 27,
     25, 9, "event e: unknown option \"persistent\""},
    {"events: priority without a number", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e priority high\n  when time > 1\n  set A = 1\nend"}}, 27,
     25, 18, "event e: priority needs a number"},
    {"events: negative delay", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e delay -1\n  when time > 1\n  set A = 1\nend"}}, 27,
     25, 15, "event e: the delay is negative"},
    {"events: a name twice", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set A = 1\nevent e\n  when time > 2\n  set A = 1\nend"}}, 27,
     28, 7, "event e is defined twice"},
    {"events: two triggers", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  when time > 2\n  set A = 1\nend"}}, 27,
     27, 3, "event e: a second when line"},
    {"events: unknown line", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  let A = 1\nend"}}, 27,
     27, 3, "event e: unknown line \"let\""},
    {"events: set without =", WORKED_EXAMPLE, {{22, "0 0 0 0 0\n[events 1]\nevent e\n  when time > 1\n  set A 1\nend"}}, 27,
     27, 7, "event e: a set line without \"=\""},
};
// clang-format on

// The file text of a case: the edits made, lines marked "<removed>" taken out.
inline std::string caseText(const Case& c) {
    // Use this and not edited to get the text of a row: edited does not know "<removed>" and
    // leaves it in the text as an ordinary line. Removal waits until the lines are joined, so the
    // indexes in the edits still match the base.
    std::string text = edited(c.base, c.edits);
    // Includes the LF, so that the whole line goes and no empty line stays behind.
    const std::string removed = "<removed>\n";
    if (auto at = text.find(removed); at != std::string::npos) text.erase(at, removed.size());
    return text;
}
