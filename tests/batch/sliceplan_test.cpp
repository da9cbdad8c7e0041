// The slices of a scan under -j: they cover the points once, in order; later
// slices are smaller down to a floor while replays are short, and never
// smaller than an even share once a replay was long.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "batch/sliceplan.h"

using enzolt::PointRange;
using enzolt::SlicePlan;

namespace {

// Every slice of the plan; slice k says it replayed replay(k, range) points
// as soon as it is made.
template <typename Replay>
std::vector<PointRange> slicesOf(SlicePlan& plan, Replay replay) {
    std::vector<PointRange> v;
    while (!plan.done() && v.size() < 100000) {
        v.push_back(plan.next());
        plan.replayed(static_cast<int>(v.size()) - 1, replay(v.size() - 1, v.back()));
    }
    return v;
}

void expectCover(const std::vector<PointRange>& v, uint64_t count, const char* what) {
    ASSERT_FALSE(v.empty()) << what;
    uint64_t at = 0;
    for (const auto& r : v) {
        EXPECT_EQ(r.first, at) << what;
        EXPECT_TRUE(r.last > r.first || count == 0) << what << ": an empty slice at " << r.first;
        at = r.last;
    }
    EXPECT_EQ(at, count) << what;
}

TEST(SlicePlan, ShortReplaysGiveSlicesThatShrinkToTheFloor) {
    struct Case {
        uint64_t count;
        int workers;
    };
    const Case cases[] = {{10000, 8}, {10000, 14}, {10000, 1}, {400, 2},    {9, 2},
                          {12, 14},   {1, 4},      {0, 3},     {1000003, 7}};
    for (const auto& c : cases) {
        SlicePlan plan(c.count, c.workers);
        const auto v = slicesOf(plan, [](size_t k, const PointRange&) { return k == 0 ? 0 : 1; });
        const std::string what = std::to_string(c.count) + " points, " + std::to_string(c.workers) + " workers";
        expectCover(v, c.count, what.c_str());
        EXPECT_EQ(plan.made(), static_cast<int>(v.size()));
        EXPECT_LE(v.size(), std::max<uint64_t>(c.count, 1)) << what;  // at most one slice per point
        for (size_t k = 1; k + 1 < v.size(); ++k) {
            EXPECT_LE(v[k].last - v[k].first, v[k - 1].last - v[k - 1].first) << what << ", slice " << k + 1;
            EXPECT_GE(v[k].last - v[k].first, plan.floor()) << what << ", slice " << k + 1;
        }
        // About 2n ln 16 + 2n slices: the last round's slices are a sixteenth
        // of an even one, and no more of them are made.
        EXPECT_LE(v.size(), static_cast<size_t>(8 * c.workers) + 2) << what;
    }
    SlicePlan plan(10000, 8);
    const auto v = slicesOf(plan, [](size_t, const PointRange&) { return 1; });
    EXPECT_EQ(v.front().last, 625u);  // an even slice of two per worker
    EXPECT_EQ(v[v.size() - 2].last - v[v.size() - 2].first, 40u);
    EXPECT_LE(v.back().last - v.back().first, 40u);
    EXPECT_EQ(plan.floor(), 40u);
}

// A scan whose points never leave a fresh state: every slice replays from the
// first point. Once that is said, the slices made after it are even ones, so
// the scan costs about what two even slices per worker cost.
TEST(SlicePlan, ALongReplayKeepsLaterSlicesEven) {
    SlicePlan plan(10000, 8);
    const auto v = slicesOf(plan, [](size_t, const PointRange& r) { return r.first; });
    expectCover(v, 10000, "replays from the first point");
    const uint64_t even = plan.even();
    EXPECT_EQ(even, 625u);
    for (size_t k = 2; k + 1 < v.size(); ++k) EXPECT_GE(v[k].last - v[k].first, even) << "slice " << k + 1;
    EXPECT_LE(v.size(), 17u);
    uint64_t replayed = 0;
    for (const auto& r : v) replayed += r.first;
    EXPECT_LE(replayed, 9u * 10000u);  // about n (2n - 1) / 2n scans, as with even slices

    // A short replay does not undo a long one said before.
    SlicePlan mixed(10000, 2);
    const auto m = slicesOf(mixed, [](size_t k, const PointRange& r) { return k == 1 ? r.first : 0; });
    expectCover(m, 10000, "one long replay");
    for (size_t k = 2; k + 1 < m.size(); ++k) EXPECT_GE(m[k].last - m[k].first, mixed.even()) << "slice " << k + 1;
}

// The first round is made before any replay is said: its slices are guided,
// and a replay said late (the plan does not wait for it) still counts.
TEST(SlicePlan, AReplaySaidLateStillCounts) {
    SlicePlan plan(10000, 4);
    std::vector<PointRange> first;
    for (int k = 0; k < 4; ++k) first.push_back(plan.next());
    for (int k = 0; k < 4; ++k) plan.replayed(k, 0);
    const PointRange guided = plan.next();
    EXPECT_LT(guided.last - guided.first, plan.even());
    plan.replayed(2, first[2].first);  // the third slice's replay, said only now
    plan.replayed(-1, 5);              // notes of no slice are ignored
    plan.replayed(99, 5);
    const PointRange after = plan.next();
    EXPECT_EQ(after.first, guided.last);
    EXPECT_EQ(after.last - after.first, plan.even());
}

}  // namespace
