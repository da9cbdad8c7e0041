#pragma once
// The units a simulation file names, from the substance, volume and time
// units an SBML model declares. Includes libSBML types.

#include <string>

#include <sbml/SBMLTypes.h>

// Sets `conc` to the concentration unit (with `amounts`: the substance
// unit) and `time` to the time unit, each only when the model declares the
// units it comes from and they are one of the named multiples (mol, mmol,
// umol, nmol, pmol; M, mM, uM, nM, pM; s, ms, min, h, d); otherwise leaves
// it empty.
void modelUnits(const Model& model, bool amounts, std::string& conc, std::string& time);
