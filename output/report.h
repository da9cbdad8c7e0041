/*
 * Declares the report's entry points and its file name, one string shared by all includers.
 */
#pragma once
#include <cstdio>
#include <string>

extern std::string repfile;  // report file name
void reportHeader(int i);
void reportIntegration();
void reportSteadyState(int r, int s);
void reportTechnical();
void reportFpErrorSection();
void writeTimeStamp(std::FILE* f);
