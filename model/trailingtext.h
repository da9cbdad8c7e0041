#pragma once
// The text after the parameter section: an events section, or words the
// program ignores.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/loadrecord.h"

namespace enzolt {

// Warns, through warn, about the first non-blank line after the parameter
// section when it does not start an events section, and about the first one
// after the section's "end" line.
void trailingTextWarning(const LoadRecord& record,
                         const std::function<void(std::size_t, std::string, std::vector<std::string>)>& warn);

}  // namespace enzolt
