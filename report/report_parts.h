#pragma once
// Pieces shared by the report writers.
#include <cstdio>

#include "report/context.h"

namespace enzolt {

// Opens the report file (repfile) for appending; null when it cannot be opened.
std::FILE* openReport(ReportContext& rp);
// Closes it again.
void closeReport(ReportContext& rp, std::FILE* f);

// The terms of conservation relationship i (a dependent position): for every
// internal position j with a nonzero coefficient, in increasing j, the
// coefficient prefix and "[name] ". Returns the sum of coefficient x c[j]
// over the printed terms (0 when c is null).
double writeConservationTerms(ReportContext& rp, std::FILE* f, int i, const double* c);

// The flag of a negative concentration: " BOGUS!", or "" when the value is
// not negative.
const char* bogusFlag(double value);

}  // namespace enzolt
