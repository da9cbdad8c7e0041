// Library calls with the floating-point traps suspended.
#include "kinetics/quietmath.h"

#include <cfenv>

namespace enzolt {

namespace {

// Runs one library call:
//  1. save the environment and clear the flags with every trap masked (feholdexcept);
//  2. call the library;
//  3. restore the saved environment (fesetenv): the flags of the call are
//     dropped and the traps are armed again as they were.
// The wrappers are out of line, so their arguments are computed (and may
// trap) before the traps are suspended, and the result is used only after.
template <typename Call>
double held(Call call) {
    std::fenv_t env;
    std::feholdexcept(&env);
    const double r = call();
    std::fesetenv(&env);
    return r;
}

}  // namespace

double heldPow(double a, double b) {
    return held([a, b] { return std::pow(a, b); });
}
double heldExp(double a) {
    return held([a] { return std::exp(a); });
}
double heldLog(double a) {
    return held([a] { return std::log(a); });
}
double heldLog10(double a) {
    return held([a] { return std::log10(a); });
}
double heldSin(double a) {
    return held([a] { return std::sin(a); });
}
double heldCos(double a) {
    return held([a] { return std::cos(a); });
}

}  // namespace enzolt
