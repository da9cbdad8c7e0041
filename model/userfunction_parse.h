#pragma once
// Parser of the definition block of a user-defined kinetic function.
#include <string>

#include "model/loadtrace.h"
#include "model/model.h"

namespace enzolt {

// Parses one definition block that starts at text[start] (the character after
// a form feed) into model.udf_work. On success returns 0 and sets position to
// the read position where the definition ends; returns 9 on any failure.
int parseUserFunction(Model& model, LoadTrace& trace, std::string& text, std::size_t start, std::size_t& position);

}  // namespace enzolt
