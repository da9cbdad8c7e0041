#include "batch/sliceplan.h"

#include <algorithm>

namespace enzolt {

namespace {

uint64_t shareOf(uint64_t points, uint64_t parts) { return points / parts + (points % parts != 0 ? 1 : 0); }

}  // namespace

// The even plan's slices: two per worker (at most one per point). The floor
// of guided sizes: a sixteenth of an even slice, so that about 2n ln 16 + 2n
// slices cover the scan.
SlicePlan::SlicePlan(uint64_t count, int n) : count_(count), n_(n < 1 ? 1 : n) {
    const uint64_t parts = 2 * static_cast<uint64_t>(n_);
    even_ = std::max<uint64_t>(1, shareOf(count, parts));
    floor_ = std::max<uint64_t>(1, shareOf(count, 16 * parts));
}

// Steps: the guided size, a share of what is left; not below the floor, nor
// below an even slice once a replay was long; never past the scan's end.
PointRange SlicePlan::next() {
    const uint64_t left = count_ - std::min(next_, count_);
    uint64_t size = std::max(floor_, shareOf(left, 2 * static_cast<uint64_t>(n_)));
    if (costly_) size = std::max(size, even_);
    PointRange r;
    r.first = next_;
    r.last = next_ + std::min(size, left);
    next_ = r.last;
    slices_.push_back(r);
    ++made_;
    return r;
}

// A replay is long when it computed more than a quarter of its slice's
// points (and one more).
void SlicePlan::replayed(int k, uint64_t points) {
    if (k < 0 || k >= made_) return;
    const PointRange& r = slices_[static_cast<size_t>(k)];
    if (points > 1 + (r.last - r.first) / 4) costly_ = true;
}

}  // namespace enzolt
