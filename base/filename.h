#pragma once
// File names of a simulation file's outputs.
#include <string>

namespace enzolt {

// Replaces everything from the last separator of the last path component
// with ext (which carries its own dot), or appends ext when there is none.
void replaceExtension(std::string& name, char separator, const char* ext);

}  // namespace enzolt
