/*
 * Builds the JSON text that accompanies a simulation file by joining strings, with no JSON
 * library. writeSidecar passes each vector of the model to list, which calls a line function per
 * item, and those assemble objects from field and text. Numbers go through exactNumber, so they
 * read back as the same doubles. No state is kept, and output order is the order of the model's
 * vectors.
 */
#include "tools/import/sidecar.h"

#include <cstdio>

#include "tools/import/simwriter.h"

namespace {

std::string text(const std::string& s) {
    std::string t = "\"";
    for (char c : s) {
        // Unsigned, so that bytes from 0x80 up are not negative where char is signed; they would
        // otherwise pass the control character test below instead of being copied as they are.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            t += '\\';
            t += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            t += buf;
        } else {
            t += c;
        }
    }
    return t + "\"";
}

// Only the key is quoted and escaped; the value is pasted as it stands, so callers must pass
// finished JSON.
std::string field(const std::string& key, const std::string& value) { return text(key) + ": " + value; }

const char* originOf(StepOrigin o) {
    return o == StepOrigin::Reaction ? "reaction" : o == StepOrigin::RateRule ? "rate rule" : "clock";
}

// Optional members bring their own leading comma, so leaving one out keeps the object valid.
std::string metaboliteLine(const ImportedMetabolite& m) {
    const bool species = m.origin == MetaboliteOrigin::Species;
    return "{" + field("name", text(m.name)) + ", " +
           field("sbml_id", text(species || m.origin == MetaboliteOrigin::Parameter ? m.id : "")) + ", " +
           field("sbml_name", text(m.sbmlName)) + ", " + field("compartment", text(m.compartment)) + ", " +
           field("size", exactNumber(m.size)) + (m.sizeVaries ? ", " + field("size_varies", "true") : "") + ", " +
           field("value", text(m.amount ? "amount" : "concentration")) +
           (m.factorId.empty()
                ? ""
                : ", " + field("conversion_factor", text(m.factorId)) + ", " + field("factor", exactNumber(m.factor))) +
           (m.sizeRule.empty() ? "" : ", " + field("size_rule", text(m.sizeRule))) + "}";
}

std::string stepLine(const ImportedStep& s) {
    std::string derived;
    // A constant without a name is called by its position from 1, so an unnamed third one is "c3".
    for (size_t k = 0; k < s.constants.size(); ++k)
        derived +=
            (k ? ", " : "") + field(k < s.constantNames.size() ? s.constantNames[k] : "c" + std::to_string(k + 1),
                                    exactNumber(s.constants[k]));
    const std::string law = s.type ? "built-in " + std::to_string(s.type) : "user-defined";
    std::string scaled;
    if (s.factor > 1)
        scaled = ", " + field("factor", std::to_string(s.factor)) + ", " + field("flux", text(scaledFlux(s.factor)));
    return "{" + field("name", text(s.name)) + ", " + field("origin", text(originOf(s.origin))) + ", " +
           field("sbml_id", text(s.id)) + ", " + field("law", text(law)) + ", " +
           field("derived", "{" + derived + "}") + scaled + "}";
}

template <class T, class F>
std::string list(const std::vector<T>& items, F line) {
    if (items.empty()) return "[]";
    std::string t = "[\n";
    for (size_t i = 0; i < items.size(); ++i) t += "    " + line(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return t + "  ]";
}

}  // namespace

std::string writeSidecar(const ImportedModel& model, const ImportOptions& o) {
    std::string t = "{\n";
    t += "  " + field("metabolites", list(model.metab, metaboliteLine)) + ",\n";
    t += "  " + field("steps", list(model.steps, stepLine)) + ",\n";
    t += "  " +
         field("units",
               "{" + field("concentration", text(o.conc_unit)) + ", " + field("time", text(o.time_unit)) + "}") +
         ",\n";
    if (model.amounts)
        t += "  " +
             field("tolerances", "{" + field("relative", exactNumber(o.reltol)) + ", " +
                                     field("absolute", exactNumber(o.abstol)) + "}") +
             ",\n";
    // Each optional member ends in a comma, which is valid because the notes always follow, even
    // as "[]".
    if (!model.eventIds.empty()) t += "  " + field("events", list(model.eventIds, text)) + ",\n";
    t += "  " + field("notes", list(model.notes, text)) + "\n";
    return t + "}\n";
}

std::string scaledFlux(int factor) { return "the SBML reaction's rate divided by " + std::to_string(factor); }

std::string sidecarPath(const std::string& simPath) {
    const std::string ext = ".sim";
    // The strict size test keeps a bare ".sim" whole, giving ".sim.import.json", while "run.sim"
    // gives "run.import.json".
    const bool sim = simPath.size() > ext.size() && simPath.compare(simPath.size() - ext.size(), ext.size(), ext) == 0;
    return (sim ? simPath.substr(0, simPath.size() - ext.size()) : simPath) + ".import.json";
}
