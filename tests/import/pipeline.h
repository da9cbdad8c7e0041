#pragma once
// Runs SBML models through enzolt-import and enzolt, and reads what they
// write.

#include <map>
#include <string>
#include <vector>

#include "support/testsupport.h"

// What one model gave: the importer's exit status and message, and when it
// imported, enzolt's result and the time-course file.
struct PipelineRun {
    ProcessResult import;
    ProcessResult enzolt;
    std::string sim;      // the simulation file
    std::string dyn;      // the time-course file ("" when none was written)
    std::string sidecar;  // the sidecar model.import.json ("" when none was written)
};

// Runs enzolt-import (leaks inside libSBML are not reported in sanitizer
// builds).
ProcessResult runImporter(const std::vector<std::string>& args, const std::string& cwd);

// Longest run of enzolt on one model; a run that takes longer is stopped
// (status 124).
constexpr int ENZOLT_RUN_SECONDS = 120;

// Imports `xml` into `dir`/model.sim with the importer arguments `args` and,
// when that succeeds, runs enzolt on it in `dir`.
PipelineRun runPipeline(const std::string& xml, const std::string& dir, const std::vector<std::string>& args);

// The reasons of a refusal: each line of the importer's message after
// "enzolt-import: cannot import FILE: " (empty when a line is not one).
std::vector<std::string> refusalReasons(const std::string& stderrText, const std::string& xml);

// A table of numbers with column titles.
struct NumberTable {
    std::vector<std::string> titles;
    std::vector<std::vector<double>> rows;
};

// The time-course file: a title line, then lines of numbers, fields
// separated by blanks. False when a line is malformed.
bool readTimeCourse(const std::string& text, NumberTable& table);

// The column of table titled title (a test failure, and 0, when none is).
size_t column(const NumberTable& table, const std::string& title);

// A comma-separated file with a title line.
bool readCsv(const std::string& text, NumberTable& table);

// Lines "key: value" of a settings file.
std::map<std::string, std::string> readSettings(const std::string& text);

// Comma-separated names, blanks removed.
std::vector<std::string> nameList(const std::string& text);

// Sorted paths of files under `dir` (recursively) whose name ends with `suffix`.
std::vector<std::string> filesEndingWith(const std::string& dir, const std::string& suffix);
