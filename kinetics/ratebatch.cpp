// Grouping of the steps of the batch laws and the evaluation of the groups.
#include "kinetics/ratebatch.h"

#include "kinetics/ratelaws.h"

namespace enzolt {

namespace {

// A law with a batch form: its code, the participant positions it reads and
// its kernel.
struct BatchLaw {
    int code;
    int npositions;
    BatchKernel kernel;
};

constexpr std::array<BatchLaw, MAXBATCHLAWS> BATCH_LAWS{{
    {21, 1, &michaelisBatchAvx2},
    {22, 2, &reversibleBatchAvx2},
}};

// True when step s is bound to the per-step law of `law` and its participant
// list can be read.
bool boundTo(const KineticsContext& c, int s, const BatchLaw& law) {
    return c.ratefn[s] == builtinRate(law.code) && c.model.stepmet[s] != nullptr;
}

// Appends the steps of `law` among steps[0..n-1] as one group and pads its
// slots to whole vectors with its last step; a law of fewer than
// MIN_BATCH_STEPS steps gets no group (a vector for one step costs more than
// the step's own call).
void addGroup(const KineticsContext& c, const int* steps, int n, const BatchLaw& law, RateBatches& b, int& slot) {
    int nlaw = 0;
    for (int u = 0; u < n; ++u)
        if (boundTo(c, steps[u], law)) ++nlaw;
    if (nlaw < MIN_BATCH_STEPS) return;
    const int first = slot;
    for (int u = 0; u < n; ++u) {
        const int s = steps[u];
        if (!boundTo(c, s, law)) continue;
        b.step[slot] = s;
        for (int p = 0; p < law.npositions; ++p) b.met[p][slot] = c.model.stepmet[s][p];
        ++slot;
    }
    const int g = b.ngroups++;
    b.start[g] = first;
    b.count[g] = slot - first;
    b.kernel[g] = law.kernel;
    while ((slot - first) % BATCH_LANES != 0) {
        b.step[slot] = b.step[slot - 1];
        for (int p = 0; p < MAXBATCHPOS; ++p) b.met[p][slot] = b.met[p][slot - 1];
        ++slot;
    }
}

// True when step s is in one of the groups of b.
bool grouped(const RateBatches& b, int s) {
    for (int g = 0; g < b.ngroups; ++g)
        for (int i = b.start[g]; i < b.start[g] + b.count[g]; ++i)
            if (b.step[i] == s) return true;
    return false;
}

}  // namespace

int groupRateBatches(const KineticsContext& c, const int* steps, int n, RateBatches& b, int* rest) {
    b.ngroups = 0;
    int slot = 0;
    for (const BatchLaw& law : BATCH_LAWS) addGroup(c, steps, n, law, b, slot);
    int nrest = 0;
    for (int u = 0; u < n; ++u)
        if (!grouped(b, steps[u])) rest[nrest++] = steps[u];
    return nrest;
}

void evaluateRateBatches(const KineticsContext& c, double* x, const RateBatches& b, double* rate) {
    for (int g = 0; g < b.ngroups; ++g) b.kernel[g](c, x, b, g, rate);
}

}  // namespace enzolt
