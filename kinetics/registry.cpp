// The built-in kinetic types: counts, names and constant names of codes 0..34.
#include "kinetics/registry.h"

#include "model/model.h"

namespace enzolt {

namespace {

// Constant-name lists: each name ends with a NUL, the list is read by count.
// Types with equal lists point at the same text.
const char kNoConstants[] = "";
const char kMassAction[] = "k";
const char kMassActionRev[] = "k1\0k2";
const char kMichaelis[] = "Km\0V";
const char kReversibleMM[] = "Kms\0Kmp\0Vf\0Vr";
const char kInhibition[] = "Kms\0Kmp\0Vf\0Vr\0Ki";
const char kMixedInhibition[] = "Kms\0Kmp\0Vf\0Vr\0Ki\0Ki'";
const char kActivation[] = "Kms\0Kmp\0Vf\0Vr\0Ka";
const char kMixedActivation[] = "Kms\0Kmp\0Vf\0Vr\0Ka\0Ka'";
const char kHill[] = "Km\0V\0nh";
const char kUniBi[] = "Ka\0Kp\0Kq\0Kpq\0Vf\0Vr";
// The last two are read, stored and reported, but the rate law does not use them.
const char kUniBiDimer[] = "Ka\0Kp\0Vf\0Vr\0Kp2\0Kpp";
const char kAllosteric[] = "Kms\0Kmp\0Vf\0Vr\0Ki\0n";

const char kNotDefined[] = "<not defined>";
const char kConstantRate[] = "constant rate";
const char kMassActionName[] = "mass action";

struct BuiltinType {
    int code;
    uint8_t ns, np, nm, nc;
    const char* name;
    const char* constnames;
};

// Keep in order with the rate-law table of ratelaws.cpp (builtinRate).
const BuiltinType kBuiltinTypes[] = {
    {0, 0, 0, 0, 0, kNotDefined, kNoConstants},
    {1, 0, 1, 0, 1, kConstantRate, kMassAction},
    {2, 1, 0, 0, 1, kConstantRate, kMassAction},
    {3, 1, 1, 0, 1, kMassActionName, kMassAction},
    {4, 1, 1, 0, 2, kMassActionName, kMassActionRev},
    {5, 2, 1, 0, 1, kMassActionName, kMassAction},
    {6, 2, 1, 0, 2, kMassActionName, kMassActionRev},
    {7, 1, 2, 0, 1, kMassActionName, kMassAction},
    {8, 1, 2, 0, 2, kMassActionName, kMassActionRev},
    {9, 3, 1, 0, 1, kMassActionName, kMassAction},
    {10, 3, 1, 0, 2, kMassActionName, kMassActionRev},
    {11, 1, 3, 0, 1, kMassActionName, kMassAction},
    {12, 1, 3, 0, 2, kMassActionName, kMassActionRev},
    {13, 2, 2, 0, 1, kMassActionName, kMassAction},
    {14, 2, 2, 0, 2, kMassActionName, kMassActionRev},
    {15, 3, 2, 0, 1, kMassActionName, kMassAction},
    {16, 3, 2, 0, 2, kMassActionName, kMassActionRev},
    {17, 2, 3, 0, 1, kMassActionName, kMassAction},
    {18, 2, 3, 0, 2, kMassActionName, kMassActionRev},
    {19, 3, 3, 0, 1, kMassActionName, kMassAction},
    {20, 3, 3, 0, 2, kMassActionName, kMassActionRev},
    {21, 1, 1, 0, 2, "Michaelis-Menten", kMichaelis},
    {22, 1, 1, 0, 4, "Reversible Michaelis-Menten", kReversibleMM},
    {23, 1, 1, 1, 5, "Specific inhibition", kInhibition},
    {24, 1, 1, 1, 5, "Catalytic inhibition", kInhibition},
    {25, 1, 1, 1, 6, "Mixed inhibition", kMixedInhibition},
    {26, 1, 1, 1, 5, "Specific activation", kActivation},
    {27, 1, 1, 1, 5, "Catalytic activation", kActivation},
    {28, 1, 1, 1, 6, "Mixed activation", kMixedActivation},
    {29, 1, 1, 1, 6, "Botts-Morales", kMixedInhibition},
    {30, 1, 1, 0, 3, "Hill", kHill},
    {31, 1, 2, 0, 6, "Ordered Uni Bi (A=P+Q)", kUniBi},
    {32, 1, 1, 0, 6, "Ordered Uni Bi (A=2*P)", kUniBiDimer},
    {34, 1, 1, 1, 6, "Allosteric inhibition", kAllosteric},
};

}  // namespace

// Fills the built-in records.
//  1. Make sure the table has room for the 35 built-in codes.
//  2. Copy every built-in record to its code (33 stays as it is).
void initKineticTypes(Model& model) {
    if (model.ktype_table.size() < static_cast<size_t>(NBUILTIN_TYPES)) model.ktype_table.resize(NBUILTIN_TYPES);
    for (const BuiltinType& b : kBuiltinTypes) {
        KineticType& t = model.ktype_table[b.code];
        t.nsubstrates = b.ns;
        t.nproducts = b.np;
        t.nmodifiers = b.nm;
        t.nconstants = b.nc;
        t.name = b.name;
        t.constnames = b.constnames;
    }
}

}  // namespace enzolt
