#pragma once
// The sections of a simulation file, read by the loader in this order.

#include <cstddef>
#include <string>

#include "model/loadtrace.h"
#include "model/model.h"

namespace enzolt {

// Topology section T1..T8 into the model tables (file order). Returns 0 or the
// code of the first failing item; pos is left at the beginning of the last
// metabolite line.
int parseTopology(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos);

// Definition blocks of the user-defined kinetic functions, searched from pos
// onwards and installed; pos is left where the last definition ends. Returns
// 0, 9 for a missing or malformed block, or 4 when memory runs out.
int readDefinitionBlocks(Model& model, LoadTrace& trace, std::string& text, std::size_t& pos);

// The checks of every step against its kinetic type; 0 or the code of the last
// failing check.
int checkTopology(Model& model, LoadTrace& trace);

// Parameter section P1..P11 from pos (concentrations by file order stored by
// position). Returns 0 or the code of the first failing item.
int parseParameters(Model& model, LoadTrace& trace, const std::string& text, std::size_t pos);

}  // namespace enzolt
