#pragma once
// The text after the parameter section: an events section, or words the
// program ignores.

#include <cstddef>
#include <string>
#include <vector>

#include "model/loadrecord.h"

namespace enzolt {

// The text a warning names: where it starts, what it is and the details.
struct TrailingText {
    std::size_t at = 0;
    std::string what;
    std::vector<std::string> details;
};

// The first non-blank line after the parameter section when it does not
// start an events section, or the first one after that section's "end" line;
// false when there is none.
bool trailingText(const LoadRecord& record, TrailingText& found);

}  // namespace enzolt
