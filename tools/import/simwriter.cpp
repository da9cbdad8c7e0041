#include "tools/import/simwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/limits.h"

using namespace enzolt;

namespace {

std::string flag(bool on) { return on ? "1" : "0"; }

std::string joined(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? " " : "") + fields[i];
    return line + "\n";
}

// Title line: one line of at most 255 characters.
std::string titleLine(const std::string& title) {
    std::string t = title.substr(0, 255);
    for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\f') c = ' ';
    return t + "\n";
}

// Interaction-loop row: -(m+1) per substrate slot, m+1 per product slot,
// then zeros up to 20 slots.
std::string loopRow(const ImportedStep& s) {
    std::vector<std::string> f;
    for (int m : s.substrates) f.push_back(std::to_string(-(m + 1)));
    for (int m : s.products) f.push_back(std::to_string(m + 1));
    while (f.size() < MAXSLOT) f.push_back("0");
    return joined(f);
}

std::string modifierRow(const ImportedStep& s, size_t nmetab) {
    std::vector<std::string> f(nmetab, "0");
    for (size_t k = 0; k < s.modifiers.size(); ++k) f[s.modifiers[k]] = std::to_string(k + 1);
    return joined(f);
}

}  // namespace

// A whole number as such, anything else in the shortest "%.*g" form that
// reads back as the same double.
std::string exactNumber(double v) {
    char buf[40];
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// Steps: version and title; sizes; stoichiometry rows; step lines;
// interaction loop; modifier table; metabolite lines; definition blocks;
// kinetic constants of the analysed steps; concentrations; units; the three
// option lines; data file name; an empty scan header.
std::string writeSimulationFile(const ImportedModel& model, const ImportOptions& o) {
    const size_t nmetab = model.metab.size(), nsteps = model.steps.size();
    std::string t = "version 2.05\n" + titleLine(o.title);
    t += std::to_string(nsteps) + " " + std::to_string(nmetab) + "\n";
    for (size_t m = 0; m < nmetab; ++m) {
        std::vector<std::string> f;
        for (const ImportedStep& s : model.steps) f.push_back(std::to_string(s.stoich[m]));
        t += joined(f);
    }
    int code = 35;
    for (const ImportedStep& s : model.steps) t += std::to_string(s.type ? s.type : code++) + " 0 " + s.name + "\n";
    for (const ImportedStep& s : model.steps) t += loopRow(s);
    for (const ImportedStep& s : model.steps) t += modifierRow(s, nmetab);
    for (const ImportedMetabolite& m : model.metab) t += flag(m.internal) + " " + m.name + "\n";
    for (const ImportedStep& s : model.steps) t += s.block;
    for (int j = 0; j < model.nsteps; ++j) {
        std::vector<std::string> f{model.steps[j].name};
        for (double c : model.steps[j].constants) f.push_back(exactNumber(c));
        t += joined(f);
    }
    for (const ImportedMetabolite& m : model.metab) t += exactNumber(m.conc) + "\n";
    t += o.conc_unit + " " + o.time_unit + "\n";
    t += joined({flag(o.trace), flag(o.dyn), std::to_string(o.npoints), exactNumber(o.endtime), exactNumber(o.reltol),
                 exactNumber(o.abstol), exactNumber(o.ssres), std::to_string(o.adams_maxord),
                 std::to_string(o.bdf_maxord), flag(o.ss && model.events.empty())});
    t += joined({flag(o.report), "0", "0", flag(o.report), "0", flag(o.report), "0"});
    t += joined({"0", "0", std::to_string(o.colwidth), "0", "0", "0", "0", "0", "0"});
    t += o.datfile + "\n";
    t += "0 0 0 0 0\n";
    return t + model.events;
}
