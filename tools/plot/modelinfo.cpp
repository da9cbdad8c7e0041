/*
 * Loads a model file to learn how its column files are laid out and labelled, then builds one
 * label per block of a scan. readModelInfo copies what it needs out of a temporary engine;
 * scanLabels later combines that result with a column file that has been read.
 */
#include "tools/plot/modelinfo.h"

#include <cstdio>
#include <memory>

#include "engine/core.h"
#include "model/model.h"

using namespace enzolt;

// Steps: an engine of its own; load quietly; copy what the chart uses.
bool readModelInfo(const std::string& path, ModelInfo& info, std::string& error) {
    const std::unique_ptr<Engine> engine = newEngine();
    if (!engine || startEngine(*engine) != 0) {
        error = "cannot start the model loader";
        return false;
    }
    LoadDiagnostic diag;
    if (loadModelFile(*engine, path, diag) != 0) {
        error = "cannot load the model " + path;
        if (diag.line > 0) error += ": line " + std::to_string(diag.line);
        if (diag.column > 0) error += ", column " + std::to_string(diag.column);
        if (!diag.item.empty()) error += (diag.line > 0 ? ", " : ": ") + diag.item;
        return false;
    }
    const Model& model = engine->model;
    // Reset only once loading has succeeded, so a failed load leaves the caller's info as it was.
    info = ModelInfo();
    info.title = model.title;
    while (!info.title.empty() && (info.title.back() == ' ' || info.title.back() == '\t')) info.title.pop_back();
    info.timeUnit = model.time_unit;
    info.concUnit = model.conc_unit;
    info.titles = model.dat_titles == 0   ? TitlePlace::First
                  : model.dat_titles == 1 ? TitlePlace::Last
                                          : TitlePlace::None;
    // A negative count would become a huge size_t, so it is taken as zero.
    info.dataColumns = static_cast<size_t>(model.ndatcol > 0 ? model.ndatcol : 0);
    if (model.scan_mode == 1 && model.nscan >= 2) {
        const ScanParameter& outer =
            model.param[static_cast<size_t>(model.scanidx[static_cast<size_t>(model.nscan - 1)])];
        // Bounded by both the declared count and the list's real size; the first matching column
        // wins.
        for (size_t k = 0; k < info.dataColumns && k < model.datcol.size(); ++k)
            if (model.datcol[k] == outer.value) {
                info.scannedColumn = static_cast<int>(k);
                break;
            }
    }
    return true;
}

std::vector<std::string> scanLabels(const ModelInfo& info, const ColumnFile& file) {
    std::vector<std::string> labels;
    if (info.scannedColumn < 0) return labels;
    const size_t k = static_cast<size_t>(info.scannedColumn);
    // All blocks are checked before any label is made, so the result covers every block or is
    // empty. Equal column counts keep k in range, and a row must exist for at(0, k).
    for (const ColumnBlock& b : file.blocks)
        if (b.columns != info.dataColumns || b.rows() == 0) return {};
    for (const ColumnBlock& b : file.blocks) {
        char value[32];
        // The first row supplies the value: 0.5 under the title "[S]" gives "[S] = 0.5".
        std::snprintf(value, sizeof value, "%g", b.at(0, k));
        labels.push_back(b.titles[k] + " = " + value);
    }
    return labels;
}
