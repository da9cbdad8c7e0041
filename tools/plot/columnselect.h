#pragma once
// Choosing the columns of a block by title or number.

#include <string>
#include <vector>

#include "tools/plot/columnfile.h"

// The columns of block that wanted names: a number from 1 (one column, or
// none when out of range), or a title ("A" also finds "[A]" and "J(A)", in
// this order of preference; blanks around wanted do not count), or, when no
// title is exactly that, the full name of which a title was cut to the
// file's column width ("J(HK hexokinase)" finds "J(HK hexoki"). Several when
// several columns share the title.
std::vector<int> matchColumns(const ColumnBlock& block, const std::string& wanted);

// Index of the one column named by wanted in block; -1 when there is none
// or when several share the title.
int findColumn(const ColumnBlock& block, const std::string& wanted);

// The columns drawn by default: every concentration "[...]", else every
// column but x.
std::vector<int> defaultColumns(const ColumnBlock& block, int x);
