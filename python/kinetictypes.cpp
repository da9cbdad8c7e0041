/*
 * Copies the built-in kinetic types out of a temporary engine's model into plain records that
 * outlive that engine.
 */
#include "python/kinetictypes.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core.h"
#include "model/model.h"

namespace enzolt::python {

std::vector<KineticTypeRecord> builtinKineticTypes() {
    std::vector<KineticTypeRecord> none;
    const std::unique_ptr<Engine> registry = newEngine();  // an engine's blank model holds the registry's records
    // An empty list tells the caller that the engine could not be made or reset.
    if (!registry || resetModel(*registry) != 0) return none;
    const Model& model = registry->model;
    std::vector<KineticTypeRecord> out;
    // The smaller bound keeps the index inside the table; it is exclusive, so 35 would give codes
    // 1 to 34.
    const int n = std::min<int>(NBUILTIN_TYPES, static_cast<int>(model.ktype_table.size()));
    for (int code = 1; code < n; ++code) {
        const KineticType& t = model.ktype_table[static_cast<std::size_t>(code)];
        if (t.name == nullptr) continue;  // 33 is no type
        KineticTypeRecord r{code, t.name, t.nsubstrates, t.nproducts, t.nmodifiers, {}};
        for (int j = 0; j < t.nconstants; ++j) r.constants.emplace_back(constantName(t, j));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace enzolt::python
