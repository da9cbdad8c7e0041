#pragma once
// What is probably wrong in a simulation file that loads (or fails to load):
// the warnings found over what the loader read and the model it built. They
// never change the model or a result code; every way of running a model
// reports them (the program on standard error, the Python module as Python
// warnings, the model doctor with the line and a caret).

#include <vector>

#include "model/context.h"
#include "model/loaddiag.h"
#include "model/loadrecord.h"

namespace enzolt {

// The warnings of the file whose load ended with code, over record (the
// loader's record of that load) and the model as the load left it; ordered
// by place, warnings without a place last; those about steps the analysis
// dropped are leading. A failed load gets those about the text as read and,
// when the analysis ran, those about dropped steps.
std::vector<LoadWarning> findLoadWarnings(const ModelContext& mc, int code, const LoadRecord& record);

}  // namespace enzolt
