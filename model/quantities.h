#pragma once
// Names and meanings of the entries of the loaded model's quantity table
// (the numbers by which data-file columns choose what they show).

#include <string>
#include <vector>

#include "model/context.h"

namespace enzolt {

struct QuantityName {
    std::string name;     // e.g. "CJ(E1,E2)"
    std::string meaning;  // e.g. "scaled flux control coefficient"
    int parameter = -1;   // its number in the parameter table, -1 when it cannot be scanned
};

// One entry per vartab entry, in vartab order. Each is named by the value it
// refers to, so the names follow the table whatever its layout. With
// firstWords, a step is named by the part of its name before the first blank
// (as a kinetic-constant line's label may name it).
std::vector<QuantityName> quantityNames(const ModelContext& mc, bool firstWords = false);

// Shift of the data-column numbers of the loaded file: a column line's number
// q names quantity q + shift (nmetab below version 2.05, 0 from it).
int dataColumnShift(const Model& model);

}  // namespace enzolt
