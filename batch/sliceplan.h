#pragma once
// The slices of one scan under -j, made one at a time as workers free up.
// Later slices are smaller (guided sizes: a share of the points not yet
// handed out, never below a floor), so that the workers of the last round
// end close together and the merge after the last of them is short. But a
// slice first computes unwritten the points back to where the working state
// was last computed afresh, and in a scan whose points never leave it so,
// every slice replays from the file's first point: there small slices would
// multiply the work. So once a slice says that its replay was long, no
// later slice is smaller than an even share of two slices per worker. (In
// such a scan the replays of the first round, which compute without writing,
// end before the first slice has written its points, so the plan knows before
// its first small slice.)
#include <cstdint>
#include <vector>

namespace enzolt {

// Points [first, last) of a scan.
struct PointRange {
    uint64_t first = 0, last = 0;
};

class SlicePlan {
  public:
    // A scan of count points for n >= 1 workers.
    SlicePlan(uint64_t count, int n);

    // Whether every point is in a slice made (a scan of no points has one
    // empty slice).
    bool done() const { return made_ > 0 && next_ >= count_; }
    // The slices made so far, in scan order.
    int made() const { return made_; }
    // The next slice; made only while !done().
    PointRange next();
    // Slice k (0-based) computed replayed points unwritten before its first.
    void replayed(int k, uint64_t points);

    // The sizes the plan holds to: the floor of guided sizes and the size
    // of the slices of the even plan.
    uint64_t floor() const { return floor_; }
    uint64_t even() const { return even_; }

  private:
    uint64_t count_, next_ = 0, floor_, even_;
    int n_, made_ = 0;
    bool costly_ = false;
    std::vector<PointRange> slices_;
};

}  // namespace enzolt
