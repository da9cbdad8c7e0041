#include "batch/parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "base/runstate.h"
#include "base/textfile.h"
#include "engine/core.h"
#include "batch/filelist.h"
#include "batch/merge.h"
#include "batch/pieces.h"
#include "batch/records.h"
#include "engine/random.h"
#include "engine/scan.h"
#include "batch/slicing.h"
#include "model/model.h"

namespace enzolt {

namespace {

// ---- records ---------------------------------------------------------------

// The name the records go by: the list, or the one simulation file run alone.
std::string batchName(Batch& b) {
    return b.listFileName.empty() && !b.fileList.empty() ? b.fileList[0] : b.listFileName;
}

std::string seedText(Batch& b) { return b.options.seed < 0 ? "none" : std::to_string(b.options.seed); }

// The record of part k of n of the batch with these segments and the
// pieces that hold them (piecePath(folder, output, suffix)), written last
// and atomically. "" or the failure in words.
std::string writeRecord(Batch& b, const std::string& name, int k, int n, const std::vector<PieceSegment>& segments,
                        const std::string& folder, const std::string& suffix) {
    SliceRecord r;
    r.seed = seedText(b);
    r.k = k;
    r.n = n;
    r.list = b.listFileName;
    r.names = nameListChecksum(b.fileList);
    for (const auto& sim : b.fileList) {
        uint64_t sum = 0;
        if (!fileChecksum(sim, sum)) sum = 0;
        r.sims.emplace_back(sum, sim);
    }
    r.segments = segments;
    const std::string failure = provePieces(r, folder, suffix);
    return failure.empty() ? writeSliceRecord(name, r) : failure;
}

// ---- one slice of the batch ----------------------------------------------

PieceSink* slicePieces(Batch& b) {
    if (!b.pieces) b.pieces = std::make_unique<PieceSink>(sliceSuffix(b.options.sliceK, b.options.sliceN));
    return b.pieces.get();
}

std::string sliceLockName(Batch& b) {
    return sliceRecordName(batchName(b), b.options.sliceK, b.options.sliceN) + ".lock";
}

// An exclusive lock on the file name, held while the descriptor stays open.
// A lock taken on a file that its holder removed meanwhile is given up and
// taken again on the new one. Returns the descriptor, or -1 with the reason
// in failure (held: "held").
int lockFile(const std::string& name, std::string& failure) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            failure = std::strerror(errno);
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            failure = errno == EWOULDBLOCK ? "held" : std::strerror(errno);
            ::close(fd);
            return -1;
        }
        struct stat held, now;
        if (fstat(fd, &held) == 0 && stat(name.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return fd;
        ::close(fd);
    }
    failure = "held";
    return -1;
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
// What the stop signal's handler reads and writes, in one record: a handler
// can reach nothing but file scope.
struct StopState {
    pid_t runningPid[MAXJOBS];  // per worker slot: the process computing a slice, or 0
    volatile sig_atomic_t slotCount;
    volatile sig_atomic_t stopSignal;
};
StopState stopState{};

void onStop(int sig) {
    stopState.stopSignal = sig;
    for (int k = 0; k < stopState.slotCount; ++k)
        if (stopState.runningPid[k] > 0) kill(stopState.runningPid[k], SIGTERM);
}

struct Worker {
    pid_t pid = -1;
    std::string out, err, record, unopened, suffix;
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

// A worker's answer to a failed write of a piece: the batch's message on its
// console, then its end (the parent relays both).
[[noreturn]] void workerWriteFailure(const char* name, int error, void*) {
    std::printf("\n  * Error writing file %s: %s\n", name, std::strerror(error));
    std::fflush(stdout);
    _exit(1);
}

// The output files a worker could not write, one a line, for the parent.
bool saveUnopened(const Engine& e, const std::string& name) {
    std::string text;
    for (const auto& u : unopenedRunFiles(e.files)) text += u + "\n";
    return writeFileAtomically(name, text).empty();
}

// In the worker: it dies with the parent; its console to files, its slice of
// the scan to pieces, its record (with the outputs it could not write) and
// (the last slice) the state for the next file; never returns.
[[noreturn]] void runWorker(Batch& b, Engine& e, int i, const std::string& simfile, int k, int n, const Worker& w,
                            const std::string& folder, const std::string& state, const sigset_t& mask, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    std::FILE* out = std::freopen(w.out.c_str(), "w", stdout);
    std::FILE* err = std::freopen(w.err.c_str(), "w", stderr);
    if (!out || !err) _exit(3);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    setWriteFailureHandler(e.files, workerWriteFailure, nullptr);
    PieceSink sink(w.suffix, folder);
    sink.setFileIndex(i);
    runTaskPart(b, e, simfile, k, n, sink, k == n);
    setRunSink(e, nullptr);
    int status = 0;
    if (k == n && !saveCarriedState(e, state)) {
        std::printf("\n  * cannot write %s: %s\n", state.c_str(), std::strerror(errno));
        status = 4;
    }
    if (!saveUnopened(e, w.unopened)) {
        std::printf("\n  * cannot write %s: %s\n", w.unopened.c_str(), std::strerror(errno));
        status = 4;
    }
    const std::string failure = writeRecord(b, w.record, k, n, sink.segments(), folder, w.suffix);
    if (!failure.empty()) {
        std::printf("\n  * %s\n", failure.c_str());
        status = 4;
    }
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
    WorkerPool(Batch& batch, Engine& e, int i, const std::string& simfile, int n, int m, const std::string& folder)
        : b(batch),
          e_(e),
          i_(i),
          n_(n),
          m_(m),
          simfile_(simfile),
          folder_(folder),
          state_(folder + "/state"),
          replay_(".enzolt-merge-" + std::to_string(getpid()), &e.files),
          workers_(static_cast<size_t>(m)) {
        for (int k = 0; k < m; ++k) {
            Worker& w = workers_[static_cast<size_t>(k)];
            const std::string base = folder + "/" + std::to_string(k + 1);
            w.out = base + ".out";
            w.err = base + ".err";
            w.record = base + ".slice";
            w.unopened = base + ".unopened";
            w.suffix = sliceSuffix(k + 1, m);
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
        stopState.slotCount = n_;
        for (int s = 0; s < n_; ++s) stopState.runningPid[s] = 0;
        std::string failure;
        while (failure.empty() && !stopState.stopSignal && merged_ < m_) {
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
        if (failure.empty() && stopState.stopSignal)
            failure = "stopped by signal " + std::to_string(stopState.stopSignal);
        if (!failure.empty()) stop();
        stopState.slotCount = 0;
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
    Batch& b;
    Engine& e_;
    int i_, n_, m_;
    std::string simfile_, folder_, state_;
    SegmentReplay replay_;
    std::vector<Worker> workers_;
    sigset_t entryMask_{};
    int started_ = 0, running_ = 0, relayed_ = 0, merged_ = 0;
    long outOffset_ = 0;
    size_t staleShown_ = 0;

    // Forks the worker of the next slice into a free slot, stop signals
    // held so that none arrives before its slot names it.
    std::string start() {
        int slot = 0;
        while (stopState.runningPid[slot] > 0) ++slot;
        Worker& w = workers_[static_cast<size_t>(started_)];
        sigset_t stops, before;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        std::fflush(stdout);
        std::fflush(stderr);
        sigprocmask(SIG_BLOCK, &stops, &before);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) runWorker(b, e_, i_, simfile_, started_ + 1, m_, w, folder_, state_, entryMask_, parent);
        if (pid > 0) {
            w.pid = pid;
            stopState.runningPid[slot] = pid;
            ++running_;
            ++started_;
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (pid < 0) return std::string("cannot start a worker: ") + std::strerror(errno);
        return "";
    }

    std::string reap() {
        for (int s = 0; s < n_; ++s) {
            if (stopState.runningPid[s] <= 0) continue;
            int status = 0;
            if (waitpid(stopState.runningPid[s], &status, WNOHANG) != stopState.runningPid[s]) continue;
            const pid_t pid = stopState.runningPid[s];
            stopState.runningPid[s] = 0;
            --running_;
            for (int k = 0; k < started_; ++k) {
                Worker& w = workers_[static_cast<size_t>(k)];
                if (w.pid != pid || w.done) continue;
                w.done = true;
                w.status = status;
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
                relayFailed(k);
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

    // What the console of failed slice k holds that was not relayed yet:
    // what it wrote (the reason it gives) and its error stream.
    void relayFailed(int k) {
        if (k < relayed_) return;
        Worker& w = workers_[static_cast<size_t>(k)];
        long outOffset = k == relayed_ ? outOffset_ : 0, errOffset = 0;
        relay(w.out, outOffset, stdout);
        relay(w.err, errOffset, stderr);
        if (k == relayed_) outOffset_ = outOffset;
    }

    // Replays the next slice's segments onto the temporaries (its record and
    // pieces checked first) and removes its pieces and record; the outputs
    // its worker could not write become the batch's.
    std::string mergeNext() {
        Worker& w = workers_[static_cast<size_t>(merged_)];
        const std::string slice = "slice " + std::to_string(merged_ + 1) + " of " + std::to_string(m_);
        SliceRecord r;
        int line = 0;
        if (readSliceRecord(w.record, r, line) != RECORD_OK) return "the record of " + slice + " cannot be read";
        const std::string pieces = checkPieces(r, folder_, w.suffix);
        if (!pieces.empty()) return slice + ": " + pieces;
        std::string unopened;
        if (readWholeFile(w.unopened, unopened)) {
            for (size_t at = 0, lf; (lf = unopened.find('\n', at)) != std::string::npos; at = lf + 1)
                noteUnopenedRunFile(e_.files, unopened.substr(at, lf - at));
        }
        for (const auto& s : r.segments)
            if (!replay_.add(s, piecePath(folder_, s.name, w.suffix))) break;
        for (; staleShown_ < replay_.staleRemoved().size(); ++staleShown_)
            std::printf("\n  - removed %s, left by a run that did not end",
                        replay_.staleRemoved()[staleShown_].c_str());
        if (!replay_.flush()) return replay_.failure();
        std::set<std::string> done;
        for (const auto& s : r.segments)
            if (s.op != 'r' && done.insert(s.name).second) std::remove(piecePath(folder_, s.name, w.suffix).c_str());
        std::remove(w.record.c_str());
        std::remove(w.unopened.c_str());
        ++merged_;
        return "";
    }

    // Stops the workers still running and drops the merge so far.
    void stop() {
        for (int s = 0; s < n_; ++s)
            if (stopState.runningPid[s] > 0) kill(stopState.runningPid[s], SIGTERM);
        for (int s = 0; s < n_; ++s)
            if (stopState.runningPid[s] > 0) waitpid(stopState.runningPid[s], nullptr, 0);
        for (int s = 0; s < n_; ++s) stopState.runningPid[s] = 0;
        replay_.abandon();
    }
};

// The folders of workers ("enzolt-jobs-PID-XXXXXX") in tmpDir whose batch
// process PID no longer runs (or is a zombie) are removed and named.
void removeStaleJobFolders(const std::string& tmpDir) {
    DIR* d = opendir(tmpDir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    const std::string prefix = "enzolt-jobs-";
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t dash = name.find('-', prefix.size());
        long pid = 0;
        if (dash == std::string::npos || !numberAfter(name.substr(0, dash), prefix, pid)) continue;
        if (pid == static_cast<long>(getpid()) || processRuns(static_cast<pid_t>(pid))) continue;
        stale.push_back(tmpDir + "/" + name);
    }
    closedir(d);
    for (const auto& folder : stale) {
        removeFolder(folder);
        std::printf("\n  - removed %s, left by a run that did not end", folder.c_str());
    }
}

// Steps: the clock's seed shown once for a random scan; every stream
// flushed; the slices computed by the pool and merged as they are done; a
// worker that fails, or a stop signal, ends the batch after the workers and
// temporaries are gone; the merged files renamed over the real ones (stop
// signals held off meanwhile, a stop then ending the batch after it); the
// state of the last slice taken over; the generator moved past the scan.
void runWorkers(Batch& b, Engine& e, int i, const std::string& simfile) {
    if (e.model.scan_mode == 2 && b.options.seed < 0 && !b.seedShown) {
        std::printf("\n  - random seed %u", b.options.clockSeed);
        b.seedShown = true;
    }
    const int n = b.options.jobs;
    const char* tmp = std::getenv("TMPDIR");
    const std::string tmpDir = tmp && *tmp ? tmp : "/tmp";
    removeStaleJobFolders(tmpDir);
    std::string dirName = tmpDir + "/enzolt-jobs-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(dirName.data())) {
        std::printf("\n  * cannot make a folder for the workers: %s\n", std::strerror(errno));
        abortProgram(b, e);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction stop {
    }, oldInt{}, oldTerm{};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    stopState.stopSignal = 0;
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);
    std::string failure;
    {
        WorkerPool pool(b, e, i, simfile, n, sliceCountFor(scanPointCount(e.model), n), dirName);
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
    if (failure.empty() && stopState.stopSignal) failure = "stopped by signal " + std::to_string(stopState.stopSignal);
    removeFolder(dirName);
    if (!failure.empty()) {
        std::printf("\n  * %s (%s)\n", failure.c_str(), simfile.c_str());
        abortProgram(b, e);
    }
    if (e.model.scan_mode == 2) {
        for (uint64_t k = 0; k < scanPointCount(e.model) * static_cast<uint64_t>(e.model.nscan); ++k)
            randomNext(e.random);
    }
}

}  // namespace

// Steps: slices refuse a random scan without a seed; then one slice of the
// file, the file by workers (a scan under -j), or the file whole.
void runListedTask(Batch& b, Engine& e, int i, const std::string& simfile) {
    if (b.options.sliceN > 0) {
        if (e.model.scan_mode == 2 && b.options.seed < 0) {
            std::printf("\n  * a random scan is run in slices only with --seed\n");
            abortProgram(b, e);
        }
        if (!gridPointCountFits(e.model)) {
            std::printf("\n  * a grid of 2^64 points or more cannot be run in slices\n");
            abortProgram(b, e);
        }
        PieceSink* sink = slicePieces(b);
        sink->setFileIndex(i);
        runTaskPart(b, e, simfile, b.options.sliceK, b.options.sliceN, *sink, i + 1 < b.simulationCount);
        return;
    }
    if (b.options.jobs > 1 && taskIsScan(e.model) && gridPointCountFits(e.model)) {
        runWorkers(b, e, i, simfile);
        return;
    }
    runTask(e, simfile);
}

namespace {

// The lock file removed while the lock is still held, then the lock given up.
void releaseSliceLock(Batch& b) {
    if (b.options.sliceLock < 0) return;
    std::remove(sliceLockName(b).c_str());
    ::close(b.options.sliceLock);
    b.options.sliceLock = -1;
}

}  // namespace

// Steps: the slice's lock (a second attempt at the same slice refuses); no
// slice while a merge of these slices is unfinished; the record of an
// earlier attempt removed before any piece is touched.
int startSlice(Batch& b) {
    if (b.options.sliceN == 0) return 0;
    const int k = b.options.sliceK, n = b.options.sliceN;
    const std::string slice = "slice " + std::to_string(k) + " of " + std::to_string(n);
    std::string failure;
    b.options.sliceLock = lockFile(sliceLockName(b), failure);
    if (b.options.sliceLock < 0) {
        if (failure == "held")
            std::printf("\n  * %s is running already (%s is locked by it)\n", slice.c_str(), sliceLockName(b).c_str());
        else
            std::printf("\n  * cannot lock %s: %s\n", sliceLockName(b).c_str(), failure.c_str());
        return 1;
    }
    const std::string journal = mergeJournalName(batchName(b), n);
    const std::string record = sliceRecordName(batchName(b), k, n);
    if (access(journal.c_str(), F_OK) == 0) {
        std::printf("\n  * a merge of these slices is unfinished (%s): run enzolt --merge %d %s first\n",
                    journal.c_str(), n, batchName(b).c_str());
    } else if (std::remove(record.c_str()) != 0 && errno != ENOENT) {
        std::printf("\n  * cannot remove %s: %s\n", record.c_str(), std::strerror(errno));
    } else {
        return 0;
    }
    releaseSliceLock(b);
    return 1;
}

// Steps: a slice that could not write an output leaves no record (its merge
// would lack that output); else the record; the lock released.
int finishSliceRecord(Batch& b, Engine& e) {
    if (b.options.sliceN == 0) return 0;
    setRunSink(e, nullptr);
    const int k = b.options.sliceK, n = b.options.sliceN;
    int status = 0;
    if (unopenedRunFiles(e.files).empty()) {
        const std::string failure = writeRecord(b, sliceRecordName(batchName(b), k, n), k, n,
                                                slicePieces(b)->segments(), "", sliceSuffix(k, n));
        if (!failure.empty()) {
            std::printf("\n  * %s\n", failure.c_str());
            status = 1;
        }
    }
    releaseSliceLock(b);
    return status;
}

}  // namespace enzolt
