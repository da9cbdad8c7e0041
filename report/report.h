#pragma once
// The report file: its header and the sections of a run.
#include <cstdio>
#include <string>

namespace enzolt {

extern std::string repfile;  // report file name
// Starts the report of the simulation file simfile (NAME.sim gives NAME.txt).
void reportHeader(const std::string& simfile);
void reportIntegration();
void reportSteadyState(int r, int s);
void reportTechnical();
void reportFpErrorSection();
void writeTimeStamp(std::FILE* f);

}  // namespace enzolt
