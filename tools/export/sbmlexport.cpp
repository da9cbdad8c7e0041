/*
 * Turns a simulation file, or a model already loaded, into SBML text plus problems and notes. The
 * file route reads the sidecar's text, loads the model into the engine and hands both to the route
 * for loaded models, which parses the sidecar, builds an ExportModel and has it written and
 * checked. Each stage returns early with its own result code, leaving its messages in the shared
 * SbmlExport.
 */
#include "tools/export/sbmlexport.h"

#include <fstream>
#include <sstream>

#include "engine/core.h"
#include "model/model.h"
#include "tools/export/loadedmodel.h"
#include "tools/export/sbmlwrite.h"
#include "tools/export/sidecarread.h"

namespace {

// An empty file succeeds with empty text, which exportLoadedModel treats as having no sidecar.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

std::string loadProblem(const enzolt::LoadDiagnostic& diag) {
    std::string t = "does not load (code " + std::to_string(diag.code) + ")";
    if (diag.line > 0) t += ": line " + std::to_string(diag.line);
    if (diag.column > 0) t += ", column " + std::to_string(diag.column);
    if (!diag.item.empty()) t += (diag.line > 0 ? ", " : ": ") + diag.item;
    return t;
}

}  // namespace

// Steps: the sidecar; the loaded model; the document, checked by libSBML.
int exportLoadedModel(const enzolt::Model& model, const std::string& sidecarText, SbmlExport& result, int fileSteps) {
    // The reset matters for a reused result: writeSbml reports success only if the problems list
    // is empty, so an old entry would turn a good export into EXPORT_INVALID.
    result = SbmlExport{};
    Sidecar sidecar;
    std::string error;
    if (!sidecarText.empty() && !readSidecar(sidecarText, sidecar, error)) {
        result.problems.push_back("the sidecar is not one the importer writes: " + error);
        return EXPORT_UNREADABLE;
    }
    ExportModel exported;
    if (readLoadedModel(model, fileSteps, exported, result.problems) != READ_OK) return EXPORT_REFUSED;
    const int rc =
        writeSbml(exported, sidecarText.empty() ? nullptr : &sidecar, result.sbml, result.problems, result.notes);
    return rc == WRITE_OK ? EXPORT_OK : EXPORT_INVALID;
}

int exportSimulationFile(enzolt::Engine& e, const std::string& simPath, const std::string& sidecarPath,
                         SbmlExport& result) {
    result = SbmlExport{};
    std::string sidecarText;
    if (!sidecarPath.empty() && !readText(sidecarPath, sidecarText)) {
        result.problems.push_back("cannot read the sidecar " + sidecarPath);
        return EXPORT_UNREADABLE;
    }
    enzolt::LoadDiagnostic diag;
    enzolt::LoadRecord record;
    if (enzolt::loadModelFile(e, simPath, diag, &record) != 0) {
        result.problems.push_back(loadProblem(diag));
        return EXPORT_UNREADABLE;
    }
    return exportLoadedModel(e.model, sidecarText, result, record.fileSteps);
}

std::string sidecarBeside(const std::string& simPath) {
    const std::string ext = ".sim";
    // The strict size test keeps a path that is just ".sim" whole. "a/b.sim" gives
    // "a/b.import.json", and "b.txt" gives "b.txt.import.json".
    const bool sim = simPath.size() > ext.size() && simPath.compare(simPath.size() - ext.size(), ext.size(), ext) == 0;
    return (sim ? simPath.substr(0, simPath.size() - ext.size()) : simPath) + ".import.json";
}
