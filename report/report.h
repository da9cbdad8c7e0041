#pragma once
// The report file: its header and the sections of a run.
#include <cstdio>
#include <string>

#include "report/context.h"

namespace enzolt {

// Starts the report of the simulation file simfile (NAME.sim gives NAME.txt).
void reportHeader(ReportContext& rp, const std::string& simfile);
void reportIntegration(ReportContext& rp);
void reportSteadyState(ReportContext& rp, int r, int s);
void reportTechnical(ReportContext& rp);
void reportFpErrorSection(ReportContext& rp);
void writeTimeStamp(ReportContext& rp, std::FILE* f);

}  // namespace enzolt
