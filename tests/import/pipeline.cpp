/*
 * Runs the importer and then enzolt as child processes in one directory, and turns the text they
 * write into tables, maps and lists that tests can compare. The two programs are linked by files:
 * the importer writes model.sim, model.lst names it, and enzolt is given model.lst. The readers
 * work on strings rather than paths, and the table readers and the settings reader share one line
 * splitter that drops empty lines.
 */
#include "import/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

ProcessResult runImporter(const std::vector<std::string>& args, const std::string& cwd) {
    return runProcess(ENZOLT_IMPORT_EXE, args, cwd, "",
                      {"LSAN_OPTIONS=print_suppressions=0:suppressions=" + sourcePath("tests/import/data/lsan.supp")});
}

PipelineRun runPipeline(const std::string& xml, const std::string& dir, const std::vector<std::string>& args) {
    PipelineRun run;
    // The output name is relative, so it lands in `dir` only because the importer runs with `dir`
    // as its working directory.
    std::vector<std::string> all{xml, "-o", "model.sim"};
    all.insert(all.end(), args.begin(), args.end());
    run.import = runImporter(all, dir);
    // After a failed import the other fields keep their defaults, so check import.status before
    // reading them.
    if (run.import.status != 0) return run;
    run.sim = readFile(dir + "/model.sim");
    writeFile(dir + "/model.lst", "model.sim\n");
    run.enzolt = runProcess("/usr/bin/timeout", {std::to_string(ENZOLT_RUN_SECONDS), ENZOLT_EXE, "model.lst"}, dir);
    if (fileExists(dir + "/model.import.json")) run.sidecar = readFile(dir + "/model.import.json");
    if (fileExists(dir + "/model.dyn")) run.dyn = readFile(dir + "/model.dyn");
    return run;
}

// All or nothing: one line without the prefix, or a last line without its newline, discards the
// reasons already collected. Empty text also gives an empty list.
std::vector<std::string> refusalReasons(const std::string& stderrText, const std::string& xml) {
    const std::string prefix = "enzolt-import: cannot import " + xml + ": ";
    std::vector<std::string> reasons;
    size_t start = 0;
    while (start < stderrText.size()) {
        const size_t end = stderrText.find('\n', start);
        if (end == std::string::npos || stderrText.compare(start, prefix.size(), prefix) != 0) return {};
        reasons.push_back(stderrText.substr(start + prefix.size(), end - start - prefix.size()));
        start = end + 1;
    }
    return reasons;
}

namespace {

bool parseNumber(const std::string& field, double& v) {
    const char* s = field.c_str();
    char* end = nullptr;
    v = std::strtod(s, &end);
    // The whole field must be consumed: "1.5" passes, while "1.5x" and an empty field fail.
    return end != s && *end == '\0';
}

std::string strip(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// A blank separator collapses runs of whitespace and yields no empty fields. Another separator
// keeps inner empty fields but not one after a final separator: "a,,b" gives three fields, "a,b,"
// two.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    if (sep == ' ') {
        while (in >> field) out.push_back(field);
    } else {
        while (std::getline(in, field, sep)) out.push_back(strip(field));
    }
    return out;
}

// The title line fixes the width of every row. On false, the table still holds the titles and rows
// read before the bad line; a title line alone succeeds with no rows.
bool readTable(const std::string& text, char sep, NumberTable& table) {
    table = NumberTable{};
    std::vector<std::string> ls = lines(text);
    if (ls.empty()) return false;
    table.titles = split(ls[0], sep);
    for (size_t i = 1; i < ls.size(); ++i) {
        std::vector<std::string> fields = split(ls[i], sep);
        if (fields.size() != table.titles.size()) return false;
        std::vector<double> row;
        for (const std::string& f : fields) {
            double v = 0.0;
            if (!parseNumber(f, v)) return false;
            row.push_back(v);
        }
        table.rows.push_back(row);
    }
    return true;
}

}  // namespace

bool readTimeCourse(const std::string& text, NumberTable& table) { return readTable(text, ' ', table); }

bool readCsv(const std::string& text, NumberTable& table) { return readTable(text, ',', table); }

std::map<std::string, std::string> readSettings(const std::string& text) {
    std::map<std::string, std::string> out;
    for (const std::string& line : lines(text)) {
        // Only the first colon splits, so "a: b:c" maps "a" to "b:c". Lines without a colon are
        // skipped, and a repeated key keeps its last value.
        size_t colon = line.find(':');
        if (colon != std::string::npos) out[strip(line.substr(0, colon))] = strip(line.substr(colon + 1));
    }
    return out;
}

std::vector<std::string> nameList(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& f : split(text, ',')) {
        std::string n = strip(f);
        // Empty entries are dropped, so "a,,b" gives two names.
        if (!n.empty()) out.push_back(n);
    }
    return out;
}

std::vector<std::string> filesEndingWith(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string p = e.path().string();
        if (e.is_regular_file() && p.size() >= suffix.size() &&
            p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(p);
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

size_t column(const NumberTable& t, const std::string& title) {
    for (size_t c = 0; c < t.titles.size(); ++c)
        if (t.titles[c] == title) return c;
    // This failure does not stop the test, so the caller goes on with column 0.
    ADD_FAILURE() << "no column " << title;
    return 0;
}
