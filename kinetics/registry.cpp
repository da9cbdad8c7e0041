// The built-in kinetic types: counts, names and constant names of codes 0..34.
#include "kinetics/registry.h"

#include "model/model.h"

namespace enzolt {

namespace {

// The constant-name lists, each name ending with a NUL, read by count; types
// with equal lists share one text.
enum ConstantList : uint8_t {
    kNoConstants,
    kMassAction,
    kMassActionRev,
    kMichaelis,
    kReversibleMM,
    kInhibition,
    kMixedInhibition,
    kActivation,
    kMixedActivation,
    kHill,
    kUniBi,
    kUniBiDimer,
    kAllosteric,
};

constexpr char kConstantLists[][32] = {
    "",                           // kNoConstants
    "k",                          // kMassAction
    "k1\0k2",                     // kMassActionRev
    "Km\0V",                      // kMichaelis
    "Kms\0Kmp\0Vf\0Vr",           // kReversibleMM
    "Kms\0Kmp\0Vf\0Vr\0Ki",       // kInhibition
    "Kms\0Kmp\0Vf\0Vr\0Ki\0Ki'",  // kMixedInhibition
    "Kms\0Kmp\0Vf\0Vr\0Ka",       // kActivation
    "Kms\0Kmp\0Vf\0Vr\0Ka\0Ka'",  // kMixedActivation
    "Km\0V\0nh",                  // kHill
    "Ka\0Kp\0Kq\0Kpq\0Vf\0Vr",    // kUniBi
    "Ka\0Kp\0Vf\0Vr\0Kp2\0Kpp",   // kUniBiDimer
    "Kms\0Kmp\0Vf\0Vr\0Ki\0n",    // kAllosteric
};

// A built-in type's record holds its name as characters and its constants as
// an index, not pointers, so that the tables need no relocation and stay
// read-only in position-independent code. (The last two constants of type 32
// are read, stored and reported, but its rate law does not use them.)
struct BuiltinType {
    int code;
    uint8_t ns, np, nm, nc;
    char name[32];            // the type's name as the report prints it
    ConstantList constnames;  // its constant names in kConstantLists
};

// Keep in order with the rate-law table of ratelaws.cpp (builtinRate).
const BuiltinType kBuiltinTypes[] = {
    {0, 0, 0, 0, 0, "<not defined>", kNoConstants},
    {1, 0, 1, 0, 1, "constant rate", kMassAction},
    {2, 1, 0, 0, 1, "constant rate", kMassAction},
    {3, 1, 1, 0, 1, "mass action", kMassAction},
    {4, 1, 1, 0, 2, "mass action", kMassActionRev},
    {5, 2, 1, 0, 1, "mass action", kMassAction},
    {6, 2, 1, 0, 2, "mass action", kMassActionRev},
    {7, 1, 2, 0, 1, "mass action", kMassAction},
    {8, 1, 2, 0, 2, "mass action", kMassActionRev},
    {9, 3, 1, 0, 1, "mass action", kMassAction},
    {10, 3, 1, 0, 2, "mass action", kMassActionRev},
    {11, 1, 3, 0, 1, "mass action", kMassAction},
    {12, 1, 3, 0, 2, "mass action", kMassActionRev},
    {13, 2, 2, 0, 1, "mass action", kMassAction},
    {14, 2, 2, 0, 2, "mass action", kMassActionRev},
    {15, 3, 2, 0, 1, "mass action", kMassAction},
    {16, 3, 2, 0, 2, "mass action", kMassActionRev},
    {17, 2, 3, 0, 1, "mass action", kMassAction},
    {18, 2, 3, 0, 2, "mass action", kMassActionRev},
    {19, 3, 3, 0, 1, "mass action", kMassAction},
    {20, 3, 3, 0, 2, "mass action", kMassActionRev},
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
        t.constnames = kConstantLists[b.constnames];
    }
}

}  // namespace enzolt
