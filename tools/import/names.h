#pragma once
// Names the importer gives to metabolites, steps and the symbols of
// user-defined laws.

#include <string>
#include <vector>

// The first `len` characters of `id`.
std::string cutName(const std::string& id, size_t len);

// Unique names of at most `len` characters for `ids`, in the same order:
// an id that fits is kept; a longer one is cut, and numbered when the cut
// name is already taken.
std::vector<std::string> shortNames(const std::vector<std::string>& ids, size_t len);
