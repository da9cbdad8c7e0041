#include "batch/slicing.h"

#include <cstdio>

#include "base/runstate.h"
#include "engine/core.h"
#include "engine/fprecovery.h"
#include "batch/pieces.h"
#include "engine/random.h"
#include "engine/run.h"
#include "engine/scan.h"
#include "columns/datafile.h"
#include "lsoda/lsoda.h"
#include "model/model.h"

namespace enzolt {

struct CarriedState {
    Vector45d x{}, xss{}, flux{}, dxdt{}, tt{};
    Matrix45d jac{}, elast{}, ccc{}, fcc{};
    double tend = 0.0, nst = 0.0, nfe = 0.0, nje = 0.0;
    IntegratorStats stats{};
};

namespace {

CarriedState takeState(const Engine& e) {
    CarriedState s;
    s.x = e.model.x;
    s.xss = e.model.xss;
    s.flux = e.model.flux;
    s.dxdt = e.model.dxdt;
    s.tt = e.model.tt;
    s.jac = e.model.jac;
    s.elast = e.model.elast;
    s.ccc = e.model.ccc;
    s.fcc = e.model.fcc;
    s.tend = e.model.tend;
    s.nst = e.model.stat_nst;
    s.nfe = e.model.stat_nfe;
    s.nje = e.model.stat_nje;
    s.stats = e.integ;
    return s;
}

void putState(Engine& e, const CarriedState& s) {
    e.model.x = s.x;
    e.model.xss = s.xss;
    e.model.flux = s.flux;
    e.model.dxdt = s.dxdt;
    e.model.tt = s.tt;
    e.model.jac = s.jac;
    e.model.elast = s.elast;
    e.model.ccc = s.ccc;
    e.model.fcc = s.fcc;
    e.model.tend = s.tend;
    e.model.stat_nst = s.nst;
    e.model.stat_nfe = s.nfe;
    e.model.stat_nje = s.nje;
    e.integ = s.stats;
}

// Which pieces of the working state equal a whole run's at the current point:
// a the concentrations and fluxes, b the steady state and its control
// analysis, integ the integrator's statistics, tend the end time.
struct Exactness {
    bool a = true, b = true, integ = true, tend = true;
    bool all() const { return a && b && integ && tend; }
};

// Pieces that no point of the loaded file changes: after the file's start
// state is restored they are exact whatever points came before.
Exactness untouched(const Model& model) {
    const bool runs = model.opt_dyn || model.opt_ss;
    Exactness e;
    e.a = !runs;
    e.b = !model.opt_ss;
    e.integ = !runs;
    e.tend = !((model.opt_dyn && model.nscan > 0) || model.opt_ss);
    return e;
}

class PartRunner {
  public:
    PartRunner(Batch& batch, Engine& engine, const std::string& simfile, RunSink& live)
        : b(batch),
          e(engine),
          simfile_(simfile),
          live_(live),
          random_(e.model.scan_mode == 2),
          count_(scanPointCount(e.model)) {
        entry_ = takeState(e);
        generator_ = e.random;
    }

    uint64_t count() const { return count_; }

    // Makes the state before point g equal a whole run's, computing earlier
    // points without writing them: windows of 1, 2, 4, ... points before g,
    // each from the file's start state, until one leaves every piece exact
    // or reaches the first point; or on from the current point when that is
    // exact and no further back than the window.
    void reach(uint64_t g) {
        if (position_ == g && exact_.all()) return;
        ConsoleMute mute;
        setRunSink(e, &null_);
        for (uint64_t d = 1;; d *= 2) {
            const uint64_t w = g > d ? g - d : 0;
            if (exact_.all() && position_ <= g && w <= position_) {
                for (uint64_t p = position_; p < g; ++p) compute(p, false);
                break;
            }
            putState(e, entry_);
            exact_ = w == 0 ? Exactness{} : untouched(e.model);
            for (uint64_t p = w; p < g; ++p) compute(p, false);
            position_ = g;
            if (exact_.all() || w == 0) break;
        }
        position_ = g;
        setRunSink(e, &live_);
    }

    // Points [first, last), written; the state before first must be exact.
    void write(uint64_t first, uint64_t last) {
        setRunSink(e, &live_);
        for (uint64_t p = first; p < last; ++p) compute(p, true);
    }

    // The generator as a whole run leaves it after the scan.
    void finishGenerator() {
        if (!random_) return;
        e.random = generator_;
        for (uint64_t k = 0; k < count_ * static_cast<uint64_t>(e.model.nscan); ++k) randomNext(e.random);
    }

  private:
    Batch& b;
    Engine& e;
    std::string simfile_;
    RunSink& live_;
    NullSink null_;
    bool random_;
    uint64_t count_;
    CarriedState entry_;
    RandomState generator_;
    uint64_t position_ = 0;
    Exactness exact_;

    // The scanned parameters at point p. The generator stands at the draws
    // of point position_: a random point there draws on, any other draws
    // from the generator's state at the file's start.
    void setUp(uint64_t p, bool sequential) {
        if (!random_) {
            setGridPoint(e.model, p);
            return;
        }
        if (!sequential) {
            e.random = generator_;
            for (uint64_t k = 0; k < p * static_cast<uint64_t>(e.model.nscan); ++k) randomNext(e.random);
        }
        drawRandomPoint(e);
    }

    // Steps: parameters; the point (numbered and written when live); the
    // grid's empty line after a step of its outermost dimension; which
    // pieces of the state it computed afresh from exact inputs.
    void compute(uint64_t p, bool live) {
        setUp(p, p == position_);
        if (e.model.opt_dyn && e.model.nscan > 0) exact_.tend = true;  // set with the parameters
        const bool allBefore = exact_.all();
        const bool inputs = !e.model.opt_dyn || (exact_.tend && (e.model.nscan > 0 || exact_.a));
        if (live) {
            const unsigned long number = random_ ? static_cast<unsigned long>(p) : static_cast<unsigned long>(p + 1);
            if (!random_) e.scanPointCounter = static_cast<uint32_t>(p + 1);
            std::printf("\n %lu ", number);
            ++b.sliceCost.written;
        } else {
            ++b.sliceCost.replayed;
        }
        runPoint(e, simfile_, 0);
        if (!random_ && gridBlockEndsAt(e.model, p) && e.model.opt_dat) dat_blank(e);
        const bool trap = e.runFpErrorFlag == -1;
        const PointOutcome& o = e.lastRunOutcome;
        const bool found = o.newton == 0;
        const bool freshA = !trap && inputs && (e.model.opt_dyn || (e.model.opt_ss && found));
        const bool freshB = !trap && inputs && e.model.opt_ss && found && o.control != 1;
        const bool freshI = !trap && inputs && o.integrated;
        exact_.a = allBefore || freshA || (!(e.model.opt_dyn || e.model.opt_ss) && exact_.a);
        exact_.b = allBefore || freshB || (!e.model.opt_ss && exact_.b);
        exact_.integ = allBefore || freshI || (!o.integrated && exact_.integ);
        exact_.tend = allBefore || o.fallback || exact_.tend;
        position_ = p + 1;
    }
};

}  // namespace

bool saveCarriedState(const Engine& e, const std::string& name) {
    const CarriedState s = takeState(e);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(&s, sizeof s, 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

bool loadCarriedState(Engine& e, const std::string& name) {
    CarriedState s;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fread(&s, sizeof s, 1, f) == 1;
    std::fclose(f);
    if (ok) putState(e, s);
    return ok;
}

void slicePoints(uint64_t count, int k, int n, uint64_t& first, uint64_t& last) {
    first = count * static_cast<uint64_t>(k - 1) / static_cast<uint64_t>(n);
    last = count * static_cast<uint64_t>(k) / static_cast<uint64_t>(n);
}

bool taskIsScan(const Model& model) { return (model.scan_mode == 1 && model.nscan > 0) || model.scan_mode == 2; }

// Steps: the start outputs (written when the range opens the file), the
// state before the range's first point, its points, the state at the end
// when the next file needs it, the generator after the scan, the end
// outputs (written when the range closes the file).
void runScanRange(Batch& b, Engine& e, const std::string& simfile, const PartRange& range, RunSink& live, bool needEnd,
                  PartWatcher* watcher) {
    NullSink null;
    setRunSink(e, range.opens ? &live : static_cast<RunSink*>(&null));
    startFileOutputs(e, simfile);
    PartRunner part(b, e, simfile, live);
    const uint64_t before = b.sliceCost.replayed;
    if (range.first < range.last) {
        part.reach(range.first);
        if (watcher) watcher->reached(watcher->self, b.sliceCost.replayed - before);
        part.write(range.first, range.last);
    } else if (watcher) {
        watcher->reached(watcher->self, 0);
    }
    if (needEnd) part.reach(part.count());
    part.finishGenerator();
    setRunSink(e, range.closes ? &live : static_cast<RunSink*>(&null));
    finishFileOutputs(e);
    setRunSink(e, &live);
}

// Steps: a file without a scan whole in part 1 (elsewhere only computed for
// the next file); otherwise the part's points as a range.
void runTaskPart(Batch& b, Engine& e, const std::string& simfile, int k, int n, RunSink& live, bool needEnd) {
    if (!taskIsScan(e.model)) {
        NullSink null;
        if (k == 1) {
            setRunSink(e, &live);
            runTask(e, simfile);
            ++b.sliceCost.written;
        } else if (needEnd) {
            ConsoleMute mute;
            setRunSink(e, &null);
            runTask(e, simfile);
            ++b.sliceCost.replayed;
        }
        setRunSink(e, &live);
        return;
    }
    PartRange range;
    slicePoints(scanPointCount(e.model), k, n, range.first, range.last);
    range.opens = k == 1;
    range.closes = k == n;
    runScanRange(b, e, simfile, range, live, needEnd, nullptr);
}

}  // namespace enzolt
