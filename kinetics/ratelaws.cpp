// The generic derivatives and the lookup of the built-in rate laws by code.
#include "kinetics/ratelaws.h"

#include "kinetics/binding.h"
#include "kinetics/lawtable.h"

namespace enzolt {

namespace {

const RateLawTable& lawTable() {
    static const RateLawTable table = [] {
        RateLawTable t{};
        addMassActionLaws(t);
        addEnzymeLaws(t);
        return t;
    }();
    return table;
}

}  // namespace

double zeroDerivative(const KineticsContext&, double*, int, int) { return 0.0; }

// Central difference of the step's bound rate with respect to x[m]:
//  1. save x[m]; the base is x[m], or ssres when x[m] is exactly 0.0;
//  2. h = base·0.01;
//  3. rate at base − h, then at base + h;
//  4. quotient (vhigh − vlow)/(base·0.02);
//  5. restore x[m] to the saved value.
double numericDerivative(const KineticsContext& c, double* x, int s, int m) {
    const double old = x[m];
    const double base = old == 0.0 ? c.model.ssres : old;
    const double h = base * 0.01;
    x[m] = base - h;
    const double vlow = c.ratefn[s](c, x, s);
    x[m] = base + h;
    const double vhigh = c.ratefn[s](c, x, s);
    const double result = (vhigh - vlow) / (base * 0.02);
    x[m] = old;
    return result;
}

RateFunction builtinRate(int code) {
    if (code < 0 || code >= NBUILTIN_TYPES) return nullptr;
    return lawTable()[code].rate;
}

DerivativeFunction builtinDerivative(int code, int position) {
    if (code < 0 || code >= NBUILTIN_TYPES || position < 0 || position >= MAXLAWPOS) return nullptr;
    return lawTable()[code].deriv[position];
}

}  // namespace enzolt
