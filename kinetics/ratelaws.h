#pragma once
// The built-in rate laws and their partial derivatives, by kinetic type code.
#include <cstdint>

namespace enzolt {

struct KineticsContext;

// A rate law: concentrations by metabolite position, step index -> rate.
using RateFunction = double (*)(const KineticsContext& c, double* x, int s);
// A partial derivative: as above plus the metabolite position -> dv/dx[m].
using DerivativeFunction = double (*)(const KineticsContext& c, double* x, int s, int m);

double zeroDerivative(const KineticsContext& c, double* x, int s, int m);
double numericDerivative(const KineticsContext& c, double* x, int s, int m);

// Built-in rate law of a code (1..32, 34), nullptr for any other code.
RateFunction builtinRate(int code);
// Analytic derivative of a code at a participant position, nullptr when the
// code provides none there (then the binding uses numericDerivative or zero).
DerivativeFunction builtinDerivative(int code, int position);

}  // namespace enzolt
