#pragma once
// The size limits of a model, without the model itself: a program that keeps
// models of its own (the importer) checks against the same numbers.

namespace enzolt {

constexpr int MAXMET = 45;          // metabolites per model
constexpr int MAXSTEP = 45;         // reaction steps per model
constexpr int MAXSLOT = 20;         // substrate/product slots per interaction-loop row
constexpr int NAME_LEN = 20;        // metabolite and step names
constexpr int TITLE_LEN = 255;      // model title
constexpr int UNIT_LEN = 31;        // each unit text
constexpr int DATFILE_LEN = 149;    // data file name
constexpr int NBUILTIN_TYPES = 35;  // kinetic type codes 0..34; 35+k is user function k

}  // namespace enzolt
