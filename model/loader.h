#pragma once
// The loader: one simulation file into the model.
#include <string>

#include "model/context.h"
#include "model/loaddiag.h"
#include "model/loadrecord.h"

namespace enzolt {

// Reads one simulation file into the model. Returns 0, or the error code
// (base/errorcodes.h) whose message the caller prints before it aborts the
// batch. When diag is given it gets the code and, for a failure, where
// reading stopped and on what item; when record is given it gets what was
// read and where (for model checks).
// Neither changes the result or anything the loader prints.
int loadSimulationFile(ModelContext& c, const std::string& path, LoadDiagnostic* diag = nullptr,
                       LoadRecord* record = nullptr);
// The same for the text of a simulation file; lines and columns count in it.
int loadSimulationText(ModelContext& c, const std::string& text, LoadDiagnostic* diag = nullptr,
                       LoadRecord* record = nullptr);

// Results of setScanLine.
constexpr int SCAN_NO_PARAMETER = 1;        // n is not a parameter of the model
constexpr int SCAN_NEGATIVE_INTERVALS = 2;  // intervals < 0
constexpr int SCAN_LOG_BOUNDS = 3;          // a logarithmic scan with a bound at or below 0
constexpr int SCAN_NO_DIMENSION = 4;        // d is beyond the model's scan table

// Scanned dimension d becomes the scan of parameter n from min to max in
// `intervals` grid intervals, logarithmic when logscan is nonzero, as a scan
// line of the file makes it: the parameter's range, intervals and span (max -
// min, or log10(max) - log10(min)) set and scanidx[d] = n. Returns 0, or one
// of the codes above with nothing changed.
int setScanLine(Model& model, int d, int16_t n, double min, double max, int16_t intervals, int16_t logscan);
// What is wrong with such a line, in the words the loader reports it with.
std::string scanLineProblem(const Model& model, int problem, int16_t n, int16_t intervals);

}  // namespace enzolt
