#pragma once
// enzolt --merge N LIST: the whole run's files from the N slices' records
// and pieces (batch/records.h).
#include <string>

namespace enzolt {

// The name of the journal of a merge of n slices of list.
std::string mergeJournalName(const std::string& list, int n);

// Joins the n slices of list. Every record and piece is checked before
// anything is written; the merged files are made under temporary names and
// synced, the journal is written, then they are put in place. A journal left
// by a merge that stopped part way is finished instead (what it already put
// in place is not done again). Returns the exit status: 0, or 1 after one
// message on standard error.
int mergeSlices(int n, const std::string& list);

}  // namespace enzolt
