#pragma once
// Choosing the columns of a block by title or number.

#include <string>
#include <vector>

#include "tools/plot/columnfile.h"

// Index of the column named by wanted in block: a number from 1, or a title
// ("A" also finds "[A]" and "J(A)"). -1 when there is none.
int findColumn(const ColumnBlock& block, const std::string& wanted);

// The columns drawn by default: every concentration "[...]", else every
// column but x.
std::vector<int> defaultColumns(const ColumnBlock& block, int x);
