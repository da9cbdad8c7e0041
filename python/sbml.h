#pragma once
// enzolt._engine.import_sbml: the SBML importer's library bound for the
// package (sbml.cpp), or, in a module built without libSBML, a stand-in that
// says so (nosbml.cpp).

#include <pybind11/pybind11.h>

namespace enzolt::python {

// Adds import_sbml and SBML_IMPORTER (None, or why there is no importer) to m.
void bindSbmlImport(pybind11::module_& m);

}  // namespace enzolt::python
