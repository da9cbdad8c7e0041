// libFuzzer target: every input is written out as a simulation file and
// loaded, once plainly and once with a diagnostic and a record. A load must
// return a known code; a successful one must leave tables that every later
// stage can index without leaving them; asking for the diagnostic and the
// record must change neither the code nor the model loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "kinetics/registry.h"
#include "model/analysis.h"
#include "model/dump.h"
#include "model/loaddiag.h"
#include "model/loader.h"
#include "model/loadrecord.h"
#include "model/model.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

std::string inputPath;

bool knownCode(int code) {
    switch (code) {
        case 0:
        case 4:
        case 9:
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 24:
        case 25:
        case 26: return true;
        default: return false;
    }
}

// What the binding, the integration and the writers rely on after a load.
bool consistent() {
    const Model& m = model;
    if (m.nmetab < 1 || m.nmetab > MAXMET || m.nsteps < 0 || m.nsteps > MAXSTEP) return false;
    if (m.nint < 0 || m.nint > m.nmetab || m.nindep < 0 || m.nindep > m.nint) return false;
    if (m.nktypes != NBUILTIN_TYPES + m.nudf || static_cast<int>(m.ktype_table.size()) < m.nktypes) return false;
    for (int s = 0; s < m.nsteps; ++s) {
        const int t = m.ktype[static_cast<std::size_t>(s)];
        if (t <= 0 || t == 33 || t >= m.nktypes) return false;
        if (t != m.kinetype[static_cast<std::size_t>(s)]) return false;
        for (int16_t v : m.loopmat[static_cast<std::size_t>(s)])
            if (v < -m.nmetab || v > m.nmetab) return false;
    }
    for (int p = 0; p < m.nmetab; ++p)
        if (m.metorder[static_cast<std::size_t>(p)] < 0 || m.metorder[static_cast<std::size_t>(p)] >= m.nmetab)
            return false;
    if (static_cast<int>(m.vartab.size()) != m.nvar || static_cast<int>(m.param.size()) != m.nparam) return false;
    for (double* d : m.vartab)
        if (d == nullptr) return false;
    for (int i = 0; i < m.ndatcol; ++i)
        if (m.datcol[static_cast<std::size_t>(i)] == nullptr) return false;
    for (int i = 0; i < m.nscan; ++i)
        if (m.scanidx[static_cast<std::size_t>(i)] < 0 || m.scanidx[static_cast<std::size_t>(i)] >= m.nparam)
            return false;
    for (int i = 0; i < m.nlink; ++i)
        if (m.linkidx[static_cast<std::size_t>(i)] < 0 || m.linkidx[static_cast<std::size_t>(i)] >= m.nparam)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (allocateModelStorage(model) != 0) std::abort();
    initKineticTypes(model);
    const char* dir = std::getenv("TMPDIR");
    inputPath = std::string(dir ? dir : "/tmp") + "/enzolt-fuzz-" + std::to_string(getpid()) + ".sim";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(inputPath.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    const int code = loadSimulationFile(testEngine(), inputPath);
    if (!knownCode(code)) std::abort();
    std::ostringstream plain;
    if (code == 0) {
        if (!consistent()) std::abort();
        computeConservedTotals(model);
        dumpModel(testEngine(), plain);
    }
    LoadDiagnostic diag;
    LoadRecord record;
    if (loadSimulationFile(testEngine(), inputPath, &diag, &record) != code) std::abort();
    if (code == 0) {
        computeConservedTotals(model);
        std::ostringstream traced;
        dumpModel(testEngine(), traced);
        if (traced.str() != plain.str()) std::abort();
    }
    return 0;
}
