// Grid and random scans over the scanned parameters of the model.
#include "engine/scan.h"

#include <cmath>
#include <cstdio>

#include "engine/random.h"
#include "engine/run.h"
#include "model/model.h"
#include "columns/datafile.h"

namespace enzolt {

namespace {

ScanParameter& scanned(Model& model, int d) {
    return model.param[static_cast<size_t>(model.scanidx[static_cast<size_t>(d)])];
}

// True when the end time is one of the scanned parameters.
bool endTimeScanned(Model& model) {
    for (int d = 0; d < model.nscan; ++d)
        if (scanned(model, d).value == &model.tend) return true;
    return false;
}

// Stores the value and, with a time course, restores the start state; a
// scanned end time is kept whichever parameter is being set.
void setScanned(Model& model, const ScanParameter& r, double value) {
    *r.value = value;
    if (model.opt_dyn) resetState(model, endTimeScanned(model) ? &model.tend : r.value);
}

// Grid value k of r (k = 0 is the minimum, k = n the top of the range).
double gridValue(const ScanParameter& r, int k) {
    const int n = r.intervals;
    if (n <= 0 || k == 0) return r.min;
    if (r.logscan) return r.min * std::pow(10.0, r.span / n * k);
    return r.min + k * r.span / n;
}

}  // namespace

// Steps, for k = 0..n over the n + 1 grid values of dimension d: run the
// inner dimensions (or, at d = 0, one numbered point); step the parameter on;
// after each step of the outermost of two or more dimensions, an empty line
// in the data file. A dimension with 0 intervals runs its minimum once.
void nestedScan(Engine& e, int d, const std::string& simfile) {
    Model& model = e.model;
    const ScanParameter& r = scanned(model, d);
    const int n = r.intervals > 0 ? r.intervals : 0;
    setScanned(model, r, r.min);
    for (int k = 0; k <= n; ++k) {
        if (d > 0) {
            nestedScan(e, d - 1, simfile);
        } else {
            ++e.scanPointCounter;
            std::printf("\n %lu ", static_cast<unsigned long>(e.scanPointCounter));
            runSimulation(e, simfile, 0);
        }
        if (n > 0) setScanned(model, r, gridValue(r, k + 1));
        if (model.nscan >= 2 && d == model.nscan - 1 && model.opt_dat) dat_blank(e);
    }
}

void drawRandomPoint(Engine& e) {
    Model& model = e.model;
    for (int d = 0; d < model.nscan; ++d) {
        const ScanParameter& r = scanned(model, d);
        const double u = randomUniform(e.random);
        setScanned(model, r, r.logscan ? r.min * std::pow(10.0, r.span * u) : r.min + r.span * u);
    }
}

// Steps, per sample p from 0: one uniform draw per parameter in dimension
// order, the number p, one quiet run.
void randomSampleScan(Engine& e, const std::string& simfile) {
    Model& model = e.model;
    for (uint32_t p = 0; static_cast<int32_t>(p) < model.scan_samples; ++p) {
        drawRandomPoint(e);
        std::printf("\n %lu ", static_cast<unsigned long>(p));
        runSimulation(e, simfile, 0);
    }
}

namespace {

uint64_t gridValues(Model& model, int d) {
    return static_cast<uint64_t>(scanned(model, d).intervals > 0 ? scanned(model, d).intervals : 0) + 1;
}

// Points of one step of the outermost dimension.
uint64_t gridBlock(Model& model) {
    uint64_t n = 1;
    for (int d = 0; d + 1 < model.nscan; ++d) n *= gridValues(model, d);
    return n;
}

}  // namespace

bool gridPointCountFits(Model& model) {
    if (model.scan_mode != 1) return true;
    uint64_t n = 1;
    for (int d = 0; d < model.nscan; ++d)
        if (__builtin_mul_overflow(n, gridValues(model, d), &n)) return false;
    return true;
}

uint64_t scanPointCount(Model& model) {
    if (model.scan_mode == 1 && model.nscan > 0) return gridBlock(model) * gridValues(model, model.nscan - 1);
    if (model.scan_mode == 2) return model.scan_samples > 0 ? static_cast<uint64_t>(model.scan_samples) : 0;
    return 0;
}

void setGridPoint(Model& model, uint64_t p) {
    uint64_t stride = scanPointCount(model);
    for (int d = model.nscan - 1; d >= 0; --d) {
        stride /= gridValues(model, d);
        const int k = static_cast<int>((p / stride) % gridValues(model, d));
        setScanned(model, scanned(model, d), gridValue(scanned(model, d), k));
    }
}

bool gridBlockEndsAt(Model& model, uint64_t p) { return model.nscan >= 2 && (p + 1) % gridBlock(model) == 0; }

}  // namespace enzolt
