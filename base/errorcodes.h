#pragma once
// The error codes 0..33: the index of each code's text in errorMessages
// (base/errors.h). The loader returns them; codes without an error assigned
// and codes nothing returns are named too, so that every entry of the table
// has its name. Two pairs share a text but not a place: a step or metabolite
// count out of range is 11 or 12 where the loader checks the counts after
// the definition blocks, and 15 or 17 where the topology section reads them.

namespace enzolt {

constexpr int NERRORS = 34;  // codes 0..33

constexpr int ERR_NONE = 0;            // success; never printed
constexpr int ERR_UNASSIGNED_1 = 1;    // no error assigned
constexpr int ERR_ABORT = 2;           // the abort message of abortProgram
constexpr int ERR_UNASSIGNED_3 = 3;    // no error assigned
constexpr int ERR_MEMORY = 4;          // a buffer or model table cannot be allocated
constexpr int ERR_UNASSIGNED_5 = 5;    // no error assigned
constexpr int ERR_LISTFILE = 6;        // the file of filenames cannot be opened (also: a code out of range)
constexpr int ERR_SYNTAX = 7;          // not returned by this program
constexpr int ERR_SAVE = 8;            // not returned by this program
constexpr int ERR_LOAD = 9;            // the simulation file cannot be read, or a definition block is bad
constexpr int ERR_DELETE = 10;         // not returned by this program
constexpr int ERR_NSTEPS_CHECK = 11;   // step count out of range, found by the checks after loading
constexpr int ERR_NMETAB_CHECK = 12;   // metabolite count out of range, found by the checks after loading
constexpr int ERR_TITLE = 13;          // bad title
constexpr int ERR_UNASSIGNED_14 = 14;  // no error assigned
constexpr int ERR_NSTEPS = 15;         // step count out of range in the topology section
constexpr int ERR_KTYPE = 16;          // possibly bad kinetic type
constexpr int ERR_NMETAB = 17;         // metabolite count out of range in the topology section
constexpr int ERR_STOI = 18;           // bad stoichiometry matrix
constexpr int ERR_LOOP = 19;           // bad interaction loop matrix
constexpr int ERR_STATUS = 20;         // bad metabolite status
constexpr int ERR_CONC = 21;           // invalid concentration
constexpr int ERR_CONST = 22;          // kinetic constant missing
constexpr int ERR_UNASSIGNED_23 = 23;  // no error assigned
constexpr int ERR_INCOMPLETE = 24;     // topology incomplete (an undefined type, missing modifiers)
constexpr int ERR_UNITS = 25;          // invalid units
constexpr int ERR_OPTION = 26;         // invalid option
constexpr int ERR_EVENTS = 27;         // invalid events section
constexpr int ERR_UNASSIGNED_28 = 28;  // no error assigned
constexpr int ERR_UNASSIGNED_29 = 29;  // no error assigned
constexpr int ERR_UNASSIGNED_30 = 30;  // no error assigned
constexpr int ERR_NOT_WORKING = 31;    // not returned by this program
constexpr int ERR_BANNER = 32;         // the banner line
constexpr int ERR_RELEASE = 33;        // the release line

}  // namespace enzolt
