#include "base/errors.h"

#include <cstdio>

namespace enzolt {

// Texts of the error codes 0..33. " - " marks a code without an error; 32 and
// 33 are the banner and the release line.
const char errorMessages[NERRORS][ERROR_TEXT_SIZE] = {
    " - ",                                                      // 0 success
    " - ",                                                      // 1
    "\nENZOLT aborted.\n",                                      // 2 abortProgram
    " - ",                                                      // 3
    "  * Out of memory.",                                       // 4
    " - ",                                                      // 5
    "  * Undefined error. Please report to developer!",         // 6 list file
    "Syntax error.",                                            // 7
    "  * Error in file I/O: unable to save.",                   // 8
    "  * Error in file I/O: unable to load.",                   // 9
    "Unable to delete item.",                                   // 10
    "  * Error in topology: step number out of bounds.",        // 11
    "  * Error in topology: metabolite number out of bounds.",  // 12
    "  * Error in topology: bad title.",                        // 13
    " - ",                                                      // 14
    "  * Error in topology: step number out of bounds.",        // 15
    "  * Error in topology: possibly bad kinetic type.",        // 16
    "  * Error in topology: metabolite number out of bounds.",  // 17
    "  * Error in topology: bad stoicheiometry matrix.",        // 18
    "  * Error in topology: bad interaction loop matrix.",      // 19
    "  * Error in topology: bad metabolite status.",            // 20
    "  * Error in parameters: invalid concentration.",          // 21
    "  * Error in parameters: kinetic constant missing.",       // 22
    " - ",                                                      // 23
    "  * Topology file incomplete.",                            // 24
    "  * Error in parameters: invalid units.",                  // 25
    "  * Error in parameters: invalid option.",                 // 26
    "  * Error in events: invalid event.",                      // 27
    " - ",                                                      // 28
    " - ",                                                      // 29
    " - ",                                                      // 30
    "No you don't!\nThis function is not yet working...",       // 31
    "ENZOLT 2.0 pc (c) the ENZOLT authors",                     // 32 banner
    "release 2.08",                                             // 33 release
};

// Only loader codes 0..33 come here; anything else would be a fault of the
// program and is shown as the undefined error rather than read past the table.
void printErrorMessage(int code) {
    if (code < 0 || code >= NERRORS) code = ERR_LISTFILE;
    std::printf("\n%s\n", errorMessages[static_cast<size_t>(code)]);
}

}  // namespace enzolt
