// The choice between the baseline and the AVX2 form of the element-wise
// loops, made once while the program starts (see vector_path.h).
#include "lsoda/vector_path.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace enzolt {

namespace {

// The processor's support (the operating system's for the wide registers
// included); false off x86. The explicit init lets it run from the start-up
// initialiser below, before the runtime's own.
bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Start-up choice: AVX2 where it runs, unless ENZOLT_VECTOR=baseline.
VectorPath startupPath() {
    const char* wanted = std::getenv("ENZOLT_VECTOR");  // NOLINT(concurrency-mt-unsafe): read before any thread
    if (wanted != nullptr && std::strcmp(wanted, "baseline") == 0) return VectorPath::baseline;
    return cpuHasAvx2() ? VectorPath::avx2 : VectorPath::baseline;
}

int shortestWide(VectorPath path) { return path == VectorPath::avx2 ? AVX2_MIN_LENGTH : INT_MAX; }

}  // namespace

namespace vectorpath_detail {
// The one process-wide setting of the integrator: a start-up choice between
// two forms that give identical results. Constant-initialised to the
// baseline, so that anything running before the choice below gets that.
int wideFrom = INT_MAX;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}  // namespace vectorpath_detail

namespace {
// The start-up choice, made by this initialiser while the program starts.
const bool STARTUP_CHOICE_MADE = (vectorpath_detail::wideFrom = shortestWide(startupPath()), true);
}  // namespace

VectorPath activeVectorPath() {
    return vectorpath_detail::wideFrom == INT_MAX ? VectorPath::baseline : VectorPath::avx2;
}

bool avx2Supported() { return cpuHasAvx2(); }

int forceVectorPath(VectorPath path) {
    if (path == VectorPath::avx2 && !cpuHasAvx2()) return -1;
    vectorpath_detail::wideFrom = shortestWide(path);
    return 0;
}

}  // namespace enzolt
