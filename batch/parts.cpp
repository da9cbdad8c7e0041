#include "batch/parts.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/filename.h"
#include "base/textfile.h"
#include "engine/core.h"
#include "batch/filelist.h"
#include "batch/pieces.h"
#include "engine/random.h"
#include "engine/scan.h"
#include "batch/slicing.h"
#include "model/model.h"

namespace enzolt {

BatchOptions batchOptions;

namespace {

// ---- records ---------------------------------------------------------------

// What a slice (or a worker) leaves beside its pieces.
struct SliceRecord {
    std::string seed;  // "none" or the number
    int k = 0, n = 0;
    std::string list;
    uint64_t names = 0;                                  // checksum of the list's names
    std::vector<std::pair<uint64_t, std::string>> sims;  // checksum, name
    std::vector<PieceSegment> segments;
    bool complete = false;
    int damagedLine = 0;  // first line that a slice never writes (0: none)
};

uint64_t namesChecksum() {
    std::string all;
    for (const auto& name : fileList) all += name + '\n';
    return checksumText(all);
}

// The name the records go by: the list, or the one simulation file run alone.
std::string batchName() { return listFileName.empty() && !fileList.empty() ? fileList[0] : listFileName; }

std::string seedText() { return batchOptions.seed < 0 ? "none" : std::to_string(batchOptions.seed); }

std::string pieceSuffix(int k, int n) { return "." + std::to_string(k) + "-of-" + std::to_string(n); }

std::string recordName(const std::string& list, int k, int n) { return list + pieceSuffix(k, n) + ".slice"; }

bool writeRecord(const std::string& name, int k, int n, const std::vector<PieceSegment>& segments) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "enzolt slice record 1\nseed %s\nslice %d %d\nlist %s\nnames %016" PRIx64 "\n", seedText().c_str(),
                 k, n, listFileName.c_str(), namesChecksum());
    for (const auto& sim : fileList) {
        uint64_t sum = 0;
        if (!fileChecksum(sim, sum)) sum = 0;
        std::fprintf(f, "sim %016" PRIx64 " %s\n", sum, sim.c_str());
    }
    for (const auto& s : segments)
        std::fprintf(f, "out %d %c %" PRIu64 " %" PRIu64 " %s\n", s.fileIndex, s.op, s.start, s.length, s.name.c_str());
    std::fputs("end\n", f);
    const bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

// A whole number of the record, in full: no sign, nothing after it.
template <typename T>
bool readNumber(std::istringstream& w, T& value) {
    std::string token;
    if (!(w >> token)) return false;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// "out <file index> <w|a|r> <start> <length> <name>" as writeRecord writes it,
// for a simulation file listed above it. A removal is only ever of the
// time-course file of its simulation file (the one deletion a run makes), so
// a damaged record cannot make the merge remove anything else.
bool readSegment(std::istringstream& w, const SliceRecord& r, PieceSegment& s) {
    std::string op;
    if (!readNumber(w, s.fileIndex) || !(w >> op) || !readNumber(w, s.start) || !readNumber(w, s.length)) return false;
    std::getline(w >> std::ws, s.name);
    if (s.fileIndex < 0 || static_cast<size_t>(s.fileIndex) >= r.sims.size()) return false;
    if (op.size() != 1 || (op[0] != 'w' && op[0] != 'a' && op[0] != 'r') || s.name.empty()) return false;
    s.op = op[0];
    if (s.op != 'r') return true;
    std::string dyn = r.sims[static_cast<size_t>(s.fileIndex)].second;
    replaceExtension(dyn, '.', ".dyn");
    return s.name == dyn;
}

// Reads a record; false when it cannot be read at all.
bool readRecord(const std::string& name, SliceRecord& r) {
    std::string text;
    if (!readWholeFile(name, text)) return false;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "seed") {
            w >> r.seed;
        } else if (key == "slice") {
            w >> r.k >> r.n;
        } else if (key == "list") {
            std::getline(w >> std::ws, r.list);
        } else if (key == "names") {
            w >> std::hex >> r.names;
        } else if (key == "sim") {
            uint64_t sum = 0;
            std::string sim;
            w >> std::hex >> sum >> std::dec;
            std::getline(w >> std::ws, sim);
            r.sims.emplace_back(sum, sim);
        } else if (key == "out") {
            PieceSegment s;
            if (readSegment(w, r, s))
                r.segments.push_back(s);
            else if (r.damagedLine == 0)
                r.damagedLine = lineNumber;
        } else if (key == "end") {
            r.complete = true;
        }
    }
    return true;
}

// The segments of records 1..n in a whole run's order: by simulation file,
// then slice, then as each slice wrote them.
std::vector<OrderedSegment> inBatchOrder(const std::vector<SliceRecord>& records,
                                         const std::vector<std::string>& suffixes, const std::string& folder = "") {
    int files = 0;
    for (const auto& r : records)
        for (const auto& s : r.segments) files = std::max(files, s.fileIndex + 1);
    std::vector<OrderedSegment> order;
    for (int f = 0; f < files; ++f)
        for (size_t k = 0; k < records.size(); ++k)
            for (const auto& s : records[k].segments)
                if (s.fileIndex == f) order.push_back({&s, piecePath(folder, s.name, suffixes[k])});
    return order;
}

void removePieces(const std::vector<SliceRecord>& records, const std::vector<std::string>& suffixes) {
    for (size_t k = 0; k < records.size(); ++k) {
        std::set<std::string> done;
        for (const auto& s : records[k].segments) {
            if (s.op == 'r' || !done.insert(s.name).second) continue;
            std::remove((s.name + suffixes[k]).c_str());
        }
    }
}

// ---- one slice of the batch ----------------------------------------------

PieceSink* slicePieces() {
    static PieceSink sink(pieceSuffix(batchOptions.sliceK, batchOptions.sliceN));
    return &sink;
}

// Removes a folder of plain files and the folder.
void removeFolder(const std::string& name) {
    if (DIR* d = opendir(name.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                std::remove((name + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(name.c_str());
}

// ---- workers ----------------------------------------------------------------

constexpr int MAXJOBS = 256;
pid_t runningPid[MAXJOBS];  // per worker slot: the process computing a slice, or 0
volatile sig_atomic_t slotCount = 0;
volatile sig_atomic_t stopSignal = 0;

void onStop(int sig) {
    stopSignal = sig;
    for (int k = 0; k < slotCount; ++k)
        if (runningPid[k] > 0) kill(runningPid[k], SIGTERM);
}

struct Worker {
    pid_t pid = -1;
    std::string out, err, record, suffix;
    bool done = false;
    int status = 0;
};

// Copies what a worker's console file holds beyond offset to stream.
void relay(const std::string& name, long& offset, std::FILE* stream) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) return;
    if (std::fseek(in, offset, SEEK_SET) == 0) {
        char chunk[8192];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            std::fwrite(chunk, 1, n, stream);
            offset += static_cast<long>(n);
        }
    }
    std::fclose(in);
    std::fflush(stream);
}

// In the worker: its console to files, its slice of the scan to pieces, its
// record and (the last slice) the state for the next file; never returns.
[[noreturn]] void runWorker(Engine& e, int i, const std::string& simfile, int k, int n, const Worker& w,
                            const std::string& folder, const std::string& state, const sigset_t& mask) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    std::FILE* out = std::freopen(w.out.c_str(), "w", stdout);
    std::FILE* err = std::freopen(w.err.c_str(), "w", stderr);
    if (!out || !err) _exit(3);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    PieceSink sink(w.suffix, folder);
    sink.setFileIndex(i);
    runTaskPart(e, simfile, k, n, sink, k == n);
    setRunSink(e, nullptr);
    int status = 0;
    if (k == n && !saveCarriedState(e, state)) status = 4;
    if (!writeRecord(w.record, k, n, sink.segments())) status = 4;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// The slices of a scan of count points for n workers: two per worker (at
// most one per point), so that a worker that ends early takes another slice,
// the pieces of the slices that are done are merged while the later ones
// are computed, and only the last slice's merge follows the computation.
// More slices would balance finer, but a slice computes unwritten the points
// back to where the working state was last computed afresh; in a scan whose
// points never leave it so (a trap at every point), each slice replays from
// the file's first point, and m slices on n workers cost about m / (2 n)
// times the whole scan.
int sliceCountFor(uint64_t count, int n) {
    const uint64_t m = 2 * static_cast<uint64_t>(n);
    return static_cast<int>(count < m ? (count > 0 ? count : 1) : m);
}

// A pool of at most n worker processes computing the m slices of one scan
// from the parent's state at the file's start (the parent changes none of
// it meanwhile); the parent relays their consoles in slice order and merges
// each slice's pieces as soon as it and every slice before it are done.
class WorkerPool {
  public:
    WorkerPool(Engine& e, int i, const std::string& simfile, int n, int m, const std::string& folder)
        : e_(e),
          i_(i),
          n_(n),
          m_(m),
          simfile_(simfile),
          folder_(folder),
          state_(folder + "/state"),
          replay_(".enzolt-merge-" + std::to_string(getpid())),
          workers_(static_cast<size_t>(m)) {
        for (int k = 0; k < m; ++k) {
            Worker& w = workers_[static_cast<size_t>(k)];
            const std::string base = folder + "/" + std::to_string(k + 1);
            w.out = base + ".out";
            w.err = base + ".err";
            w.record = base + ".slice";
            w.suffix = pieceSuffix(k + 1, m);
        }
    }

    // Steps: start workers while slots are free; take the ends of those
    // that ended (one that failed ends the run); relay the consoles; merge
    // the next slice in order when it is done; else wait for a worker to end
    // (or a moment, for the console). "" or the failure in words.
    std::string run() {
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child, &entryMask_);
        slotCount = n_;
        for (int s = 0; s < n_; ++s) runningPid[s] = 0;
        std::string failure;
        while (failure.empty() && !stopSignal && merged_ < m_) {
            while (failure.empty() && running_ < n_ && started_ < m_) failure = start();
            if (failure.empty()) failure = reap();
            if (!failure.empty()) break;
            relayConsoles();
            if (merged_ < relayed_) {
                failure = mergeNext();
                continue;
            }
            const timespec moment{0, 50000000};
            sigtimedwait(&child, nullptr, &moment);
        }
        if (failure.empty() && stopSignal) failure = "stopped by signal " + std::to_string(stopSignal);
        if (!failure.empty()) stop();
        slotCount = 0;
        sigprocmask(SIG_SETMASK, &entryMask_, nullptr);
        return failure;
    }

    // After run() succeeded: renames the merged files and takes over the
    // last slice's state. "" or the failure in words.
    std::string finish() {
        std::string failure = replay_.finish();
        if (failure.empty() && !loadCarriedState(e_, state_)) failure = "the state of the last slice cannot be read";
        return failure;
    }

  private:
    Engine& e_;
    int i_, n_, m_;
    std::string simfile_, folder_, state_;
    SegmentReplay replay_;
    std::vector<Worker> workers_;
    sigset_t entryMask_{};
    int started_ = 0, running_ = 0, relayed_ = 0, merged_ = 0;
    long outOffset_ = 0;

    // Forks the worker of the next slice into a free slot, stop signals
    // held so that none arrives before its slot names it.
    std::string start() {
        int slot = 0;
        while (runningPid[slot] > 0) ++slot;
        Worker& w = workers_[static_cast<size_t>(started_)];
        sigset_t stops, before;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        std::fflush(stdout);
        std::fflush(stderr);
        sigprocmask(SIG_BLOCK, &stops, &before);
        const pid_t pid = fork();
        if (pid == 0) runWorker(e_, i_, simfile_, started_ + 1, m_, w, folder_, state_, entryMask_);
        if (pid > 0) {
            w.pid = pid;
            runningPid[slot] = pid;
            ++running_;
            ++started_;
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (pid < 0) return std::string("cannot start a worker: ") + std::strerror(errno);
        return "";
    }

    std::string reap() {
        for (int s = 0; s < n_; ++s) {
            if (runningPid[s] <= 0) continue;
            int status = 0;
            if (waitpid(runningPid[s], &status, WNOHANG) != runningPid[s]) continue;
            const pid_t pid = runningPid[s];
            runningPid[s] = 0;
            --running_;
            for (int k = 0; k < started_; ++k) {
                Worker& w = workers_[static_cast<size_t>(k)];
                if (w.pid != pid || w.done) continue;
                w.done = true;
                w.status = status;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    return "the worker of slice " + std::to_string(k + 1) + " of " + std::to_string(m_) + " " +
                           describeEnd(status);
            }
        }
        return "";
    }

    // The console of the first slice not yet relayed so far; a slice that is
    // done in full (then its error stream), and on to the next.
    void relayConsoles() {
        while (relayed_ < started_) {
            Worker& w = workers_[static_cast<size_t>(relayed_)];
            relay(w.out, outOffset_, stdout);
            if (!w.done) return;
            long errOffset = 0;
            relay(w.err, errOffset, stderr);
            std::remove(w.out.c_str());
            std::remove(w.err.c_str());
            ++relayed_;
            outOffset_ = 0;
        }
    }

    // Replays the next slice's segments onto the temporaries and removes its
    // pieces and record.
    std::string mergeNext() {
        Worker& w = workers_[static_cast<size_t>(merged_)];
        SliceRecord r;
        if (!readRecord(w.record, r) || !r.complete)
            return "the record of slice " + std::to_string(merged_ + 1) + " of " + std::to_string(m_) +
                   " cannot be read";
        for (const auto& s : r.segments)
            if (!replay_.add(s, piecePath(folder_, s.name, w.suffix))) break;
        if (!replay_.flush()) return replay_.failure();
        std::set<std::string> done;
        for (const auto& s : r.segments)
            if (s.op != 'r' && done.insert(s.name).second) std::remove(piecePath(folder_, s.name, w.suffix).c_str());
        std::remove(w.record.c_str());
        ++merged_;
        return "";
    }

    // Stops the workers still running and drops the merge so far.
    void stop() {
        for (int s = 0; s < n_; ++s)
            if (runningPid[s] > 0) kill(runningPid[s], SIGTERM);
        for (int s = 0; s < n_; ++s)
            if (runningPid[s] > 0) waitpid(runningPid[s], nullptr, 0);
        for (int s = 0; s < n_; ++s) runningPid[s] = 0;
        replay_.abandon();
    }
};

// Steps: the clock's seed shown once for a random scan; every stream
// flushed; the slices computed by the pool and merged as they are done; a
// worker that fails, or a stop signal, ends the batch after the workers and
// temporaries are gone; the merged files renamed over the real ones (stop
// signals held off meanwhile, a stop then ending the batch after it); the
// state of the last slice taken over; the generator moved past the scan.
void runWorkers(Engine& e, int i, const std::string& simfile) {
    static bool seedShown = false;
    if (e.model.scan_mode == 2 && batchOptions.seed < 0 && !seedShown) {
        std::printf("\n  - random seed %u", batchOptions.clockSeed);
        seedShown = true;
    }
    const int n = batchOptions.jobs;
    const char* tmp = std::getenv("TMPDIR");
    std::string dirName = std::string(tmp && *tmp ? tmp : "/tmp") + "/enzolt-jobs-XXXXXX";
    if (!mkdtemp(dirName.data())) {
        std::printf("\n  * cannot make a folder for the workers: %s\n", std::strerror(errno));
        abortProgram(e);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction stop {
    }, oldInt{}, oldTerm{};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    stopSignal = 0;
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);
    std::string failure;
    {
        WorkerPool pool(e, i, simfile, n, sliceCountFor(scanPointCount(e.model), n), dirName);
        failure = pool.run();
        if (failure.empty()) {
            sigset_t hold, old;
            sigemptyset(&hold);
            sigaddset(&hold, SIGINT);
            sigaddset(&hold, SIGTERM);
            sigprocmask(SIG_BLOCK, &hold, &old);
            failure = pool.finish();
            sigprocmask(SIG_SETMASK, &old, nullptr);
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (failure.empty() && stopSignal) failure = "stopped by signal " + std::to_string(stopSignal);
    removeFolder(dirName);
    if (!failure.empty()) {
        std::printf("\n  * %s (%s)\n", failure.c_str(), simfile.c_str());
        abortProgram(e);
    }
    if (e.model.scan_mode == 2) {
        for (uint64_t k = 0; k < scanPointCount(e.model) * static_cast<uint64_t>(e.model.nscan); ++k)
            randomNext(e.random);
    }
}

}  // namespace

// Steps: slices refuse a random scan without a seed; then one slice of the
// file, the file by workers (a scan under -j), or the file whole.
void runListedTask(Engine& e, int i, const std::string& simfile) {
    if (batchOptions.sliceN > 0) {
        if (e.model.scan_mode == 2 && batchOptions.seed < 0) {
            std::printf("\n  * a random scan is run in slices only with --seed\n");
            abortProgram(e);
        }
        if (!gridPointCountFits(e.model)) {
            std::printf("\n  * a grid of 2^64 points or more cannot be run in slices\n");
            abortProgram(e);
        }
        PieceSink* sink = slicePieces();
        sink->setFileIndex(i);
        runTaskPart(e, simfile, batchOptions.sliceK, batchOptions.sliceN, *sink, i + 1 < simulationCount);
        return;
    }
    if (batchOptions.jobs > 1 && taskIsScan(e.model) && gridPointCountFits(e.model)) {
        runWorkers(e, i, simfile);
        return;
    }
    runTask(e, simfile);
}

int finishSliceRecord(Engine& e) {
    if (batchOptions.sliceN == 0) return 0;
    setRunSink(e, nullptr);
    const std::string name = recordName(batchName(), batchOptions.sliceK, batchOptions.sliceN);
    if (!writeRecord(name, batchOptions.sliceK, batchOptions.sliceN, slicePieces()->segments())) {
        std::printf("\n  * cannot write %s: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

// Steps: read the N records, refusing a missing or incomplete one, one that
// holds another slice (a duplicate), another N, seed, list or model, and a
// missing piece; replay the segments in a whole run's order; remove the
// records and pieces.
int mergeSlices(int n, const std::string& list) {
    auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "enzolt --merge: %s\n", why.c_str());
        return 1;
    };
    std::vector<SliceRecord> records(static_cast<size_t>(n));
    std::vector<std::string> suffixes;
    for (int k = 1; k <= n; ++k) {
        const std::string name = recordName(list, k, n);
        SliceRecord& r = records[static_cast<size_t>(k - 1)];
        const std::string slice = "slice " + std::to_string(k) + " of " + std::to_string(n);
        if (!readRecord(name, r)) return refuse(slice + " is missing (no " + name + ")");
        if (!r.complete) return refuse(slice + " is incomplete (" + name + " has no end)");
        if (r.damagedLine > 0)
            return refuse(slice + " is damaged (" + name + ", line " + std::to_string(r.damagedLine) +
                          " is not one a slice writes)");
        if (r.n != n) return refuse(name + " belongs to a run in " + std::to_string(r.n) + " slices");
        if (r.k != k)
            return refuse("slice " + std::to_string(r.k) + " of " + std::to_string(n) + " is duplicated (" + name +
                          " holds it)");
        suffixes.push_back(pieceSuffix(k, n));
        const SliceRecord& first = records[0];
        if (r.seed != first.seed)
            return refuse(slice + " was run with seed " + r.seed + ", slice 1 with seed " + first.seed);
        if (r.names != first.names || r.list != first.list || r.sims.size() != first.sims.size())
            return refuse(slice + " was run from another list than slice 1");
        for (size_t s = 0; s < r.sims.size(); ++s) {
            uint64_t now = 0;
            if (r.sims[s].first != first.sims[s].first || r.sims[s].second != first.sims[s].second)
                return refuse(slice + " was run with another " + r.sims[s].second + " than slice 1");
            if (!fileChecksum(r.sims[s].second, now) || now != r.sims[s].first)
                return refuse(r.sims[s].second + " has changed since the slices were run");
        }
        for (const auto& s : r.segments) {
            struct stat st;
            if (s.op != 'r' && stat((s.name + suffixes.back()).c_str(), &st) != 0)
                return refuse(slice + ": its piece " + s.name + suffixes.back() + " is missing");
        }
    }
    const std::string failure =
        replaySegments(inBatchOrder(records, suffixes), ".enzolt-merge-" + std::to_string(getpid()));
    if (!failure.empty()) return refuse(failure);
    removePieces(records, suffixes);
    for (int k = 1; k <= n; ++k) std::remove(recordName(list, k, n).c_str());
    return 0;
}

}  // namespace enzolt
