// Enzyme kinetics: codes 21..32 and 34. Each rate law and derivative follows
// its formula operation by operation, so that the rounding is reproducible.
// Participants: S (or A) at position 0, P at 1, the modifier or Q at 2.
#include "kinetics/context.h"
#include "kinetics/lawformulas.h"
#include "kinetics/lawtable.h"
#include "kinetics/quietmath.h"

namespace enzolt {

namespace {

// The concentration at participant position i of step s.
inline double at(const KineticsContext& c, const double* x, int s, int i) { return x[c.model.stepmet[s][i]]; }

// Substrate, product and the four constants Kms, Kmp, Vf, Vr that codes
// 22..29 and 34 begin with.
struct Reversible {
    double S, P, Kms, Kmp, Vf, Vr;
};

inline Reversible reversible(const KineticsContext& c, const double* x, int s) {
    const double* k = c.model.kconst[s];
    return {at(c, x, s, 0), at(c, x, s, 1), k[0], k[1], k[2], k[3]};
}

// S/Kms·Vf − P/Kmp·Vr: the numerator of codes 22..24 and 34 (25 writes its
// own in another order and uses this one only in its inhibitor derivative).
inline double netRate(const Reversible& r) { return r.S / r.Kms * r.Vf - r.P / r.Kmp * r.Vr; }

// 1 + S/Kms + P/Kmp, the denominator of code 22 (reversibleFormula) and the
// start of 23, 24 and 34.
inline double saturation(const Reversible& r) { return 1.0 + r.S / r.Kms + r.P / r.Kmp; }

// ---- 21 Michaelis-Menten; constants Km, V
double michaelisRate(const KineticsContext& c, double* x, int s) {
    const double S = at(c, x, s, 0);
    const double Km = c.model.kconst[s][0], V = c.model.kconst[s][1];
    double v;
    michaelisFormula(v, S, Km, V);
    return v;
}

double michaelisDS(const KineticsContext& c, double* x, int s, int) {
    const double S = at(c, x, s, 0);
    const double Km = c.model.kconst[s][0], V = c.model.kconst[s][1];
    const double t = 1.0 + S / Km;
    return V / (t * t * Km);
}

// ---- 22 Reversible Michaelis-Menten; D = P·Kms + S·Kmp + Kms·Kmp
double reversibleRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    double v;
    reversibleFormula(v, r.S, r.P, r.Kms, r.Kmp, r.Vf, r.Vr);
    return v;
}

double reversibleDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double D = r.P * r.Kms + r.S * r.Kmp + r.Kms * r.Kmp;
    return r.Kms * r.Kmp * (r.P * (r.Vf + r.Vr) + r.Vf * r.Kmp) / (D * D);
}

double reversibleDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double D = r.P * r.Kms + r.S * r.Kmp + r.Kms * r.Kmp;
    return -r.Kms * r.Kmp * (r.S * (r.Vf + r.Vr) + r.Kms * r.Vr) / (D * D);
}

// ---- 23 Specific inhibition; Ki; D = 1 + S/Kms + P/Kmp + I/Ki
inline double specificD(const Reversible& r, double I, double Ki) { return saturation(r) + I / Ki; }

double specificInhibitionRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    return netRate(r) / specificD(r, I, Ki);
}

double specificInhibitionDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = specificD(r, I, Ki);
    return (r.Vf * (1.0 + I / Ki) + r.P * (r.Vf + r.Vr) / r.Kmp) / (D * D * r.Kms);
}

double specificInhibitionDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = specificD(r, I, Ki);
    return -(r.Vr * (1.0 + I / Ki) + r.S / r.Kms * (r.Vf + r.Vr)) / (D * D * r.Kmp);
}

double specificInhibitionDI(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = specificD(r, I, Ki);
    return -netRate(r) / (D * D * Ki);
}

// ---- 24 Catalytic inhibition; Ki; D = 1 + S/Kms + P/Kmp, F = 1 + I/Ki
double catalyticInhibitionRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = saturation(r), F = 1.0 + I / Ki;
    return netRate(r) / (D * F);
}

double catalyticInhibitionDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = saturation(r), F = 1.0 + I / Ki;
    return (r.Vf + r.P / r.Kmp * (r.Vf + r.Vr)) / (D * D * r.Kms * F);
}

double catalyticInhibitionDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = saturation(r), F = 1.0 + I / Ki;
    return -(r.Vr + r.S / r.Kms * (r.Vf + r.Vr)) / (D * D * r.Kmp * F);
}

double catalyticInhibitionDI(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4];
    const double D = saturation(r), F = 1.0 + I / Ki;
    return (r.P / r.Kmp * r.Vr - r.S / r.Kms * r.Vf) / (F * F * D * Ki);
}

// ---- 25 Mixed inhibition and 29 Botts-Morales; Ki, Ki';
// D = 1 + I/Ki + (S/Kms + P/Kmp)·(1 + I/Ki')
inline double mixedD(const Reversible& r, double I, double Ki, double Ki2) {
    return 1.0 + I / Ki + (r.S / r.Kms + r.P / r.Kmp) * (1.0 + I / Ki2);
}

double mixedInhibitionRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4], Ki2 = c.model.kconst[s][5];
    return (r.S * r.Vf / r.Kms - r.P * r.Vr / r.Kmp) / mixedD(r, I, Ki, Ki2);
}

double mixedInhibitionDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4], Ki2 = c.model.kconst[s][5];
    const double D = mixedD(r, I, Ki, Ki2);
    return (r.Vf * (1.0 + r.P / r.Kmp + I / Ki + r.P * I / (Ki2 * r.Kmp)) + r.Vr * r.P * (1.0 + I / Ki2) / r.Kmp) /
           (r.Kms * (D * D));
}

double mixedInhibitionDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4], Ki2 = c.model.kconst[s][5];
    const double D = mixedD(r, I, Ki, Ki2);
    return -(r.Vr * (1.0 + r.S / r.Kms + I / Ki + r.S * I / (Ki2 * r.Kms)) + r.Vf * r.S * (1.0 + I / Ki2) / r.Kms) /
           (r.Kmp * (D * D));
}

double mixedInhibitionDI(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4], Ki2 = c.model.kconst[s][5];
    const double D = mixedD(r, I, Ki, Ki2);
    return -netRate(r) * (1.0 / Ki + (r.S / r.Kms + r.P / r.Kmp) / Ki2) / (D * D);
}

// ---- 26 Specific activation; Ka; E = A·(Kms·Kmp + Kms·P + Kmp·S) + Kms·Kmp·Ka
inline double specificE(const Reversible& r, double A, double Ka) {
    return A * (r.Kms * r.Kmp + r.Kms * r.P + r.Kmp * r.S) + r.Kms * r.Kmp * Ka;
}

double specificActivationRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    return A * (r.S * r.Vf * r.Kmp - r.P * r.Vr * r.Kms) / specificE(r, A, Ka);
}

double specificActivationDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    const double E = specificE(r, A, Ka);
    return A * r.Kms * r.Kmp * (r.Kmp * r.Vf * (A + Ka) + A * r.P * (r.Vf + r.Vr)) / (E * E);
}

double specificActivationDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    const double E = specificE(r, A, Ka);
    return -A * r.Kms * r.Kmp * (A * r.S * (r.Vf + r.Vr) + r.Kms * r.Vr * (A + Ka)) / (E * E);
}

double specificActivationDA(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    const double E = specificE(r, A, Ka);
    return r.Kms * r.Kmp * Ka * (r.S * r.Kmp * r.Vf - r.P * r.Kms * r.Vr) / (E * E);
}

// ---- 27 Catalytic activation; Ka; F = S·Kmp + P·Kms + Kms·Kmp
inline double catalyticF(const Reversible& r) { return r.S * r.Kmp + r.P * r.Kms + r.Kms * r.Kmp; }

double catalyticActivationRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    return A * (r.S * r.Kmp * r.Vf - r.P * r.Kms * r.Vr) / ((A + Ka) * catalyticF(r));
}

double catalyticActivationDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    const double F = catalyticF(r);
    return A * r.Kms * r.Kmp * (r.P * (r.Vf + r.Vr) + r.Kmp * r.Vf) / (F * F * (A + Ka));
}

double catalyticActivationDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    const double F = catalyticF(r);
    return -A * r.Kms * r.Kmp * (r.S * (r.Vf + r.Vr) + r.Kms * r.Vr) / (F * F * (A + Ka));
}

double catalyticActivationDA(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4];
    const double F = catalyticF(r);
    return Ka * (r.S * r.Kmp * r.Vf - r.P * r.Kms * r.Vr) / ((A + Ka) * (A + Ka) * F);
}

// ---- 28 Mixed activation; Ka, Ka'; G = Kms·Kmp·(A + Ka) + (A + Ka')·(S·Kmp + P·Kms)
inline double mixedG(const Reversible& r, double A, double Ka, double Ka2) {
    return r.Kms * r.Kmp * (A + Ka) + (A + Ka2) * (r.S * r.Kmp + r.P * r.Kms);
}

double mixedActivationRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4], Ka2 = c.model.kconst[s][5];
    return A * (r.S * r.Vf * r.Kmp - r.P * r.Vr * r.Kms) / mixedG(r, A, Ka, Ka2);
}

double mixedActivationDS(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4], Ka2 = c.model.kconst[s][5];
    const double G = mixedG(r, A, Ka, Ka2);
    return A * r.Kms * r.Kmp * (r.Kmp * r.Vf * (A + Ka) + r.P * (A + Ka2) * (r.Vf + r.Vr)) / (G * G);
}

double mixedActivationDP(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4], Ka2 = c.model.kconst[s][5];
    const double G = mixedG(r, A, Ka, Ka2);
    return -A * r.Kms * r.Kmp * (r.Kms * r.Vr * (A + Ka) + r.S * (A + Ka2) * (r.Vf + r.Vr)) / (G * G);
}

double mixedActivationDA(const KineticsContext& c, double* x, int s, int) {
    const Reversible r = reversible(c, x, s);
    const double A = at(c, x, s, 2), Ka = c.model.kconst[s][4], Ka2 = c.model.kconst[s][5];
    const double G = mixedG(r, A, Ka, Ka2);
    return (r.S * r.Kmp * r.Vf - r.P * r.Kms * r.Vr) * (Ka * r.Kms * r.Kmp + Ka2 * (r.S * r.Kmp + r.P * r.Kms)) /
           (G * G);
}

// ---- 30 Hill; constants Km, V, nh; the product does not enter
double hillRate(const KineticsContext& c, double* x, int s) {
    const double S = at(c, x, s, 0);
    const double Km = c.model.kconst[s][0], V = c.model.kconst[s][1], nh = c.model.kconst[s][2];
    const double Sn = quietPow(S, nh);
    return Sn * V / (quietPow(Km, nh) + Sn);
}

double hillDS(const KineticsContext& c, double* x, int s, int) {
    const double S = at(c, x, s, 0);
    const double Km = c.model.kconst[s][0], V = c.model.kconst[s][1], nh = c.model.kconst[s][2];
    const double Kn = quietPow(Km, nh), Sn = quietPow(S, nh);
    return Kn * quietPow(S, nh - 1.0) * nh * V / ((Kn + Sn) * (Kn + Sn));
}

// ---- 31 Ordered Uni Bi, A = P + Q; constants Ka, Kp, Kq, Kpq, Vf, Vr.
// With a = A/Ka and c = 1 + Vf·(1 − Kp·Kq/Kpq)/Vr:
//   N = a·Vf − P·Q/Kpq·Vr,  D = 1 + a + a·P/Kp·c + P·Q/Kpq + P/Kp + Q/Kq,  v = N/D.
// N and D are linear in each of A, P and Q; for such a variable y, with
// N = N0 + y·n and D = D0 + y·d (N0, D0 the parts free of y),
//   dv/dy = (n·D − N·d)/D² = (n·D0 − N0·d)/D²,
// which for A gives (Vf·(1 + e) + r·b)/(Ka·D²) with b = 1 + P/Kp·c,
// e = P·Q/Kpq + P/Kp + Q/Kq, r = P·Q/Kpq·Vr; for P −(h·D0 + a·Vf·g)/D² with
// h = Q·Vr/Kpq, g = a·c/Kp + Q/Kpq + 1/Kp, D0 = 1 + a + Q/Kq; and for Q
// −(h'·D1 + a·Vf·g')/D² with h' = P·Vr/Kpq, g' = P/Kpq + 1/Kq,
// D1 = 1 + a + a·P/Kp·c + P/Kp.
struct UniBi {
    double A, P, Q, Ka, Kp, Kq, Kpq, Vf, Vr;
};

inline UniBi uniBi(const KineticsContext& c, const double* x, int s) {
    const double* k = c.model.kconst[s];
    return {at(c, x, s, 0), at(c, x, s, 1), at(c, x, s, 2), k[0], k[1], k[2], k[3], k[4], k[5]};
}

inline double uniBiC(const UniBi& u) { return 1.0 + u.Vf * (1.0 - u.Kp * u.Kq / u.Kpq) / u.Vr; }

inline double uniBiD(const UniBi& u) {
    return 1.0 + u.A / u.Ka + u.A / u.Ka * u.P / u.Kp * uniBiC(u) + u.P * u.Q / u.Kpq + u.P / u.Kp + u.Q / u.Kq;
}

double uniBiRate(const KineticsContext& c, double* x, int s) {
    const UniBi u = uniBi(c, x, s);
    return (u.A / u.Ka * u.Vf - u.P * u.Q / u.Kpq * u.Vr) / uniBiD(u);
}

double uniBiDA(const KineticsContext& c, double* x, int s, int) {
    const UniBi u = uniBi(c, x, s);
    const double D = uniBiD(u);
    const double b = 1.0 + u.P / u.Kp * uniBiC(u);
    const double e = u.P * u.Q / u.Kpq + u.P / u.Kp + u.Q / u.Kq;
    const double r = u.P * u.Q / u.Kpq * u.Vr;
    return (u.Vf * (1.0 + e) + r * b) / (u.Ka * (D * D));
}

double uniBiDP(const KineticsContext& c, double* x, int s, int) {
    const UniBi u = uniBi(c, x, s);
    const double D = uniBiD(u);
    const double a = u.A / u.Ka;
    const double h = u.Q * u.Vr / u.Kpq;
    const double g = a * uniBiC(u) / u.Kp + u.Q / u.Kpq + 1.0 / u.Kp;
    const double D0 = 1.0 + a + u.Q / u.Kq;
    return -(h * D0 + a * u.Vf * g) / (D * D);
}

double uniBiDQ(const KineticsContext& c, double* x, int s, int) {
    const UniBi u = uniBi(c, x, s);
    const double D = uniBiD(u);
    const double a = u.A / u.Ka;
    const double h = u.P * u.Vr / u.Kpq;
    const double g = u.P / u.Kpq + 1.0 / u.Kq;
    const double D1 = 1.0 + a + a * u.P / u.Kp * uniBiC(u) + u.P / u.Kp;
    return -(h * D1 + a * u.Vf * g) / (D * D);
}

// ---- 32 Ordered Uni Bi, A = 2P; constants Ka, Kp, Vf, Vr (the fifth and
// sixth do not enter). With W = Vr + 2·Vf and c4 = 4·Vf²:
//   N = c4·(W·A·Kp² − 2·P²·Vr·Ka) = n0 − n2·P²,  n0 = c4·W·A·Kp², n2 = 2·c4·Vr·Ka,
//   D = Kp·((P·Vr + 4·Vf)·W·A·Kp + 4·W·Vf·Ka·Kp + 8·(Vr + Vf)·P·Vf·Ka) + 8·P²·Vf²·Ka
//     = d0 + d1·P + d2·P²,  d0 = 4·W·Vf·Kp²·(A + Ka),
//       d1 = Kp²·W·A·Vr + 8·Kp·(Vr + Vf)·Vf·Ka,  d2 = 8·Vf²·Ka.
// In A both are linear: N = A·c4·W·Kp² − n2·P², D = A·Kp²·W·(P·Vr + 4·Vf) + DA0, so
//   dv/dA = (c4·W·Kp²·DA0 + n2·P²·Kp²·W·(P·Vr + 4·Vf))/D²,
//   DA0 = Kp·(4·W·Vf·Ka·Kp + 8·(Vr + Vf)·P·Vf·Ka) + 8·P²·Vf²·Ka;
// in P the quotient rule, multiplied out, gives
//   dv/dP = −(n0·d1 + 2·P·(n2·d0 + n0·d2) + n2·d1·P²)/D².
struct Dimer {
    double A, P, Ka, Kp, Vf, Vr;
};

inline Dimer dimer(const KineticsContext& c, const double* x, int s) {
    const double* k = c.model.kconst[s];
    return {at(c, x, s, 0), at(c, x, s, 1), k[0], k[1], k[2], k[3]};
}

inline double dimerD(const Dimer& d) {
    return d.Kp * ((d.P * d.Vr + 4.0 * d.Vf) * (d.Vr + 2.0 * d.Vf) * d.A * d.Kp +
                   4.0 * (d.Vr + 2.0 * d.Vf) * d.Vf * d.Ka * d.Kp + 8.0 * (d.Vr + d.Vf) * d.P * d.Vf * d.Ka) +
           8.0 * (d.P * d.P) * (d.Vf * d.Vf) * d.Ka;
}

double dimerRate(const KineticsContext& c, double* x, int s) {
    const Dimer d = dimer(c, x, s);
    return 4.0 * (d.Vf * d.Vf) * ((d.Vr + 2.0 * d.Vf) * d.A * (d.Kp * d.Kp) - 2.0 * (d.P * d.P) * d.Vr * d.Ka) /
           dimerD(d);
}

double dimerDA(const KineticsContext& c, double* x, int s, int) {
    const Dimer d = dimer(c, x, s);
    const double D = dimerD(d);
    const double W = d.Vr + 2.0 * d.Vf, c4 = 4.0 * (d.Vf * d.Vf), Kp2 = d.Kp * d.Kp, P2 = d.P * d.P;
    const double n2 = 2.0 * c4 * d.Vr * d.Ka;
    const double DA0 = d.Kp * (4.0 * W * d.Vf * d.Ka * d.Kp + 8.0 * (d.Vr + d.Vf) * d.P * d.Vf * d.Ka) +
                       8.0 * P2 * (d.Vf * d.Vf) * d.Ka;
    return (c4 * W * Kp2 * DA0 + n2 * P2 * Kp2 * W * (d.P * d.Vr + 4.0 * d.Vf)) / (D * D);
}

double dimerDP(const KineticsContext& c, double* x, int s, int) {
    const Dimer d = dimer(c, x, s);
    const double D = dimerD(d);
    const double W = d.Vr + 2.0 * d.Vf, c4 = 4.0 * (d.Vf * d.Vf), Kp2 = d.Kp * d.Kp;
    const double n0 = c4 * W * d.A * Kp2, n2 = 2.0 * c4 * d.Vr * d.Ka;
    const double d0 = 4.0 * W * d.Vf * Kp2 * (d.A + d.Ka);
    const double d1 = Kp2 * W * d.A * d.Vr + 8.0 * d.Kp * (d.Vr + d.Vf) * d.Vf * d.Ka;
    const double d2 = 8.0 * (d.Vf * d.Vf) * d.Ka;
    return -(n0 * d1 + 2.0 * d.P * (n2 * d0 + n0 * d2) + n2 * d1 * (d.P * d.P)) / (D * D);
}

// ---- 34 Allosteric inhibition; constants Kms, Kmp, Vf, Vr, Ki, n;
// the inhibitor enters as I^n/Ki. Its derivatives are numeric.
double allostericRate(const KineticsContext& c, double* x, int s) {
    const Reversible r = reversible(c, x, s);
    const double I = at(c, x, s, 2), Ki = c.model.kconst[s][4], n = c.model.kconst[s][5];
    return netRate(r) / (saturation(r) + quietPow(I, n) / Ki);
}

RateLaw law(RateFunction rate, std::initializer_list<DerivativeFunction> derivs) {
    RateLaw l;
    l.rate = rate;
    int p = 0;
    for (DerivativeFunction d : derivs) l.deriv[p++] = d;
    return l;
}

}  // namespace

// Keep in order with the registry table of registry.cpp (codes 21..34).
void addEnzymeLaws(RateLawTable& table) {
    table[21] = law(&michaelisRate, {&michaelisDS});
    table[22] = law(&reversibleRate, {&reversibleDS, &reversibleDP});
    table[23] = law(&specificInhibitionRate, {&specificInhibitionDS, &specificInhibitionDP, &specificInhibitionDI});
    table[24] = law(&catalyticInhibitionRate, {&catalyticInhibitionDS, &catalyticInhibitionDP, &catalyticInhibitionDI});
    table[25] = law(&mixedInhibitionRate, {&mixedInhibitionDS, &mixedInhibitionDP, &mixedInhibitionDI});
    table[26] = law(&specificActivationRate, {&specificActivationDS, &specificActivationDP, &specificActivationDA});
    table[27] = law(&catalyticActivationRate, {&catalyticActivationDS, &catalyticActivationDP, &catalyticActivationDA});
    table[28] = law(&mixedActivationRate, {&mixedActivationDS, &mixedActivationDP, &mixedActivationDA});
    table[29] = table[25];
    table[30] = law(&hillRate, {&hillDS});
    table[31] = law(&uniBiRate, {&uniBiDA, &uniBiDP, &uniBiDQ});
    table[32] = law(&dimerRate, {&dimerDA, &dimerDP});
    table[34] = law(&allostericRate, {&numericDerivative, &numericDerivative, &numericDerivative});
}

}  // namespace enzolt
