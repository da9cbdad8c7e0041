/*
 * Leaves import_sbml undefined and sets SBML_IMPORTER to the reason, as text.
 */
#include "python/sbml.h"

namespace enzolt::python {

void bindSbmlImport(pybind11::module_& m) {
    m.attr("SBML_IMPORTER") = "the SBML importer was not built with it (it needs libSBML, Debian: libsbml5-dev)";
}

}  // namespace enzolt::python
