#include "tools/import/units.h"

#include <cmath>
#include <vector>

namespace {

struct Named {
    double factor;
    const char* name;
};

// Multiples by their factor on the base unit.
const std::vector<Named> SUBSTANCE = {{1.0, "mol"}, {1e-3, "mmol"}, {1e-6, "umol"}, {1e-9, "nmol"}, {1e-12, "pmol"}};
const std::vector<Named> CONCENTRATION = {{1.0, "M"}, {1e-3, "mM"}, {1e-6, "uM"}, {1e-9, "nM"}, {1e-12, "pM"}};
const std::vector<Named> TIME = {{1.0, "s"}, {1e-3, "ms"}, {60.0, "min"}, {3600.0, "h"}, {86400.0, "d"}};

std::string named(const std::vector<Named>& table, double factor) {
    for (const Named& n : table)
        if (std::fabs(factor - n.factor) <= 1e-9 * n.factor) return n.name;
    return "";
}

// The factor of `ref` (a unit kind or a unit definition of one unit) on
// the base unit `kind` raised to `exponent`; false when it is anything else.
bool factorOf(const Model& m, const std::string& ref, UnitKind_t kind, int exponent, double& factor) {
    if (UnitKind_forName(ref.c_str()) == kind && exponent == 1) {
        factor = 1.0;
        return true;
    }
    const UnitDefinition* ud = m.getUnitDefinition(ref);
    if (!ud || ud->getNumUnits() != 1) return false;
    const Unit* u = ud->getUnit(0);
    if (u->getKind() != kind || u->getExponentAsDouble() != exponent) return false;
    factor = std::pow(u->getMultiplier() * std::pow(10.0, u->getScale()), exponent);
    return true;
}

// The unit the model declares for a built-in quantity: level 3 by the
// model's attribute, level 2 by redefining "substance", "volume" or "time".
bool declared(const Model& m, const std::string& quantity, std::string& ref) {
    if (m.getLevel() >= 3) {
        ref = quantity == "substance" ? m.getSubstanceUnits()
              : quantity == "volume"  ? m.getVolumeUnits()
                                      : m.getTimeUnits();
        return !ref.empty();
    }
    ref = quantity;
    return m.getUnitDefinition(quantity) != nullptr;
}

// Litres of the volume unit `ref`: a multiple of the litre or a cube of the metre.
bool litres(const Model& m, const std::string& ref, double& factor) {
    if (factorOf(m, ref, UNIT_KIND_LITRE, 1, factor) || factorOf(m, ref, UNIT_KIND_LITER, 1, factor)) return true;
    if (factorOf(m, ref, UNIT_KIND_METRE, 3, factor) || factorOf(m, ref, UNIT_KIND_METER, 3, factor)) {
        factor *= 1000.0;
        return true;
    }
    return false;
}

}  // namespace

// Steps: substance (mole by default when only the volume is declared);
// volume (litre by default); the concentration or the substance unit; time.
void modelUnits(const Model& m, bool amounts, std::string& conc, std::string& time) {
    conc.clear();
    time.clear();
    std::string sref, vref, tref;
    const bool hasSubstance = declared(m, "substance", sref), hasVolume = declared(m, "volume", vref);
    double sub = 1.0, vol = 1.0, t = 1.0;
    const bool subOk = !hasSubstance || factorOf(m, sref, UNIT_KIND_MOLE, 1, sub);
    const bool volOk = !hasVolume || litres(m, vref, vol);
    if (amounts && hasSubstance && subOk) conc = named(SUBSTANCE, sub);
    if (!amounts && (hasSubstance || hasVolume) && subOk && volOk) conc = named(CONCENTRATION, sub / vol);
    if (declared(m, "time", tref) && factorOf(m, tref, UNIT_KIND_SECOND, 1, t)) time = named(TIME, t);
}
