// The error-message table, entry by entry, and its printer.
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"

using namespace enzolt;

namespace {

// Checks the whole error-message table against a second copy of its texts, then what the printer
// writes for two of the codes. Both tests go by position, since a code is the index of its text.
TEST(ErrorMessages, EveryEntry) {
    const std::string none = " - ";
    // An entry's place here is its code, so a text added or dropped in the middle shifts all later
    // ones. Texts left out at the end would be empty strings and fail against a table entry that
    // has text.
    const std::string expected[NERRORS] = {
        none,
        none,
        "\nENZOLT aborted.\n",
        none,
        "  * Out of memory.",
        none,
        "  * Undefined error. Please report to developer!",
        "Syntax error.",
        "  * Error in file I/O: unable to save.",
        "  * Error in file I/O: unable to load.",
        "Unable to delete item.",
        "  * Error in topology: step number out of bounds.",
        "  * Error in topology: metabolite number out of bounds.",
        "  * Error in topology: bad title.",
        none,
        "  * Error in topology: step number out of bounds.",
        "  * Error in topology: possibly bad kinetic type.",
        "  * Error in topology: metabolite number out of bounds.",
        "  * Error in topology: bad stoicheiometry matrix.",
        "  * Error in topology: bad interaction loop matrix.",
        "  * Error in topology: bad metabolite status.",
        "  * Error in parameters: invalid concentration.",
        "  * Error in parameters: kinetic constant missing.",
        none,
        "  * Topology file incomplete.",
        "  * Error in parameters: invalid units.",
        "  * Error in parameters: invalid option.",
        "  * Error in events: invalid event.",
        none,
        none,
        none,
        "No you don't!\nThis function is not yet working...",
        "ENZOLT 2.0 pc (c) the ENZOLT authors",
        "release 2.08",
    };
    for (int code = 0; code < NERRORS; ++code)
        EXPECT_EQ(errorMessages[static_cast<size_t>(code)], expected[code]) << "code " << code;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that ties the named code to the banner's entry.
    EXPECT_EQ(std::string(errorMessages[ERR_BANNER]).rfind("ENZOLT 2.0 pc ", 0), 0u);
}

TEST(ErrorMessages, PrinterFramesTheTextWithNewlines) {
    testing::internal::CaptureStdout();
    printErrorMessage(18);
    printErrorMessage(22);
    // Each message has one newline before and one after it, so two in a row are parted by an empty
    // line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n  * Error in topology: bad stoicheiometry matrix.\n"
              "\n  * Error in parameters: kinetic constant missing.\n");
}

}  // namespace
