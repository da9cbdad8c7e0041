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
#include "batch/copies.h"
#include "batch/filelist.h"
#include "batch/merge.h"
#include "batch/pieces.h"
#include "batch/records.h"
#include "engine/random.h"
#include "engine/scan.h"
#include "batch/sliceplan.h"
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
// and atomically (synced to the disk when asked). "" or the failure in words.
std::string writeRecord(Batch& b, const std::string& name, int k, int n, const std::vector<PieceSegment>& segments,
                        const std::string& folder, const std::string& suffix, bool synced) {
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
    return failure.empty() ? writeSliceRecord(name, r, synced) : failure;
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
    pid_t runningPid[2 * MAXJOBS];  // per slot: the process computing or copying a slice, or 0
    volatile sig_atomic_t slotCount;
    volatile sig_atomic_t stopSignal;
};
StopState stopState{};

void onStop(int sig) {
    stopState.stopSignal = sig;
    for (int k = 0; k < stopState.slotCount; ++k)
        if (stopState.runningPid[k] > 0) kill(stopState.runningPid[k], SIGTERM);
}

// One slice of the scan and the process computing it; its files in the
// workers' folder are named by its number.
struct Worker {
    pid_t pid = -1;
    PartRange range;
    std::string out, err, record, unopened, suffix;
    bool done = false;
    int status = 0;
};

// What a worker tells the parent on the pipe they share once the state
// before its slice's first point is reached (one write, atomic on a pipe).
struct ReachedNote {
    int32_t slice = 0;
    uint32_t unused = 0;
    uint64_t replayed = 0;
};

// The worker's side: one note of its slice on the pipe.
struct NotePipe {
    int fd, slice;

    static void reached(void* self, uint64_t replayed) {
        const NotePipe& p = *static_cast<const NotePipe*>(self);
        ReachedNote note;
        note.slice = p.slice;
        note.replayed = replayed;
        while (::write(p.fd, &note, sizeof note) < 0 && errno == EINTR) {}
    }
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
    return writeFileAtomically(name, text, false).empty();
}

// Where a worker computes: the scan's file, its workers' folder, the state
// file of the last slice, the pipe of notes, the signal mask to restore, the
// parent's process number.
struct WorkerPlace {
    int i;
    std::string simfile, folder, state;
    int notes;
    sigset_t mask;
    pid_t parent;
};

// In a child of the pool: it dies with the parent (and ends at once when
// that is gone already); stop signals as by default, the signal mask as
// before the pool.
void becomeChild(const WorkerPlace& at) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != at.parent) _exit(1);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &at.mask, nullptr);
}

// Stop signals held while one lives (a child forked meanwhile is named in
// its slot before one can arrive); the console flushed first, so that no
// child inherits what the parent has not written yet.
class HeldStops {
  public:
    HeldStops() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        std::fflush(stdout);
        std::fflush(stderr);
        sigprocmask(SIG_BLOCK, &stops, &before_);
    }
    ~HeldStops() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    HeldStops(const HeldStops&) = delete;
    HeldStops& operator=(const HeldStops&) = delete;

  private:
    sigset_t before_{};
};

// In the copier of slice k: its copies made and its pieces proven; the
// failure in words to the file failure; never returns.
[[noreturn]] void runCopier(const WorkerPlace& at, const SliceRecord& r, const std::string& suffix,
                            const std::vector<SegmentReplay::Copy>& copies, const std::string& failure) {
    becomeChild(at);
    const std::string why = copyProvenPieces(r.pieces, at.folder, suffix, copies);
    if (why.empty()) _exit(0);
    writeFileAtomically(failure, why, false);
    _exit(1);
}

// In the worker: it dies with the parent; its console to files, its slice of
// the scan to pieces (telling the parent how far it replayed), its record
// (with the outputs it could not write) and (the last slice) the state for
// the next file; never returns. Its files live in the private folder of the
// workers and outlive no crash of the batch: they are not synced.
[[noreturn]] void runWorker(Batch& b, Engine& e, const WorkerPlace& at, int k, const Worker& w) {
    becomeChild(at);
    std::FILE* out = std::freopen(w.out.c_str(), "w", stdout);
    std::FILE* err = std::freopen(w.err.c_str(), "w", stderr);
    if (!out || !err) _exit(3);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    setWriteFailureHandler(e.files, workerWriteFailure, nullptr);
    PieceSink sink(w.suffix, at.folder);
    sink.setFileIndex(at.i);
    NotePipe pipe{at.notes, k};
    PartWatcher watcher{NotePipe::reached, &pipe};
    runScanRange(b, e, at.simfile, w.range, sink, w.range.closes, &watcher);
    setRunSink(e, nullptr);
    int status = 0;
    if (w.range.closes && !saveCarriedState(e, at.state)) {
        std::printf("\n  * cannot write %s: %s\n", at.state.c_str(), std::strerror(errno));
        status = 4;
    }
    if (!saveUnopened(e, w.unopened)) {
        std::printf("\n  * cannot write %s: %s\n", w.unopened.c_str(), std::strerror(errno));
        status = 4;
    }
    const std::string failure = writeRecord(b, w.record, k, k, sink.segments(), at.folder, w.suffix, false);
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

// A pool of at most n worker processes computing the slices of one scan
// (made by a SlicePlan as workers free up) from the parent's state at the
// file's start (the parent changes none of it meanwhile); the parent relays
// their consoles in slice order and merges each slice's pieces as soon as it
// and every slice before it are done.
class WorkerPool {
  public:
    WorkerPool(Batch& batch, Engine& e, int i, const std::string& simfile, int n, uint64_t count,
               const std::string& folder)
        : b(batch),
          e_(e),
          n_(n),
          count_(count),
          plan_(count, n),
          replay_(".enzolt-merge-" + std::to_string(getpid()), &e.files) {
        replay_.deferCopies();
        place_.i = i;
        place_.simfile = simfile;
        place_.folder = folder;
        place_.state = folder + "/state";
        place_.notes = -1;
    }
    ~WorkerPool() {
        for (int fd : notes_)
            if (fd >= 0) ::close(fd);
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Steps: take the ends of workers and copiers that ended (one that
    // failed ends the run); start workers on the next slices while slots are
    // free; relay the consoles; merge the next slice in order when it is
    // done (its copies handed to a copier); else wait for a process to end
    // (or a moment, for the console). "" or the failure in words.
    std::string run() {
        if (pipe2(notes_, O_CLOEXEC | O_NONBLOCK) != 0)
            return std::string("cannot make a pipe: ") + std::strerror(errno);
        place_.notes = notes_[1];
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child, &place_.mask);
        stopState.slotCount = 2 * n_;
        for (int s = 0; s < 2 * n_; ++s) stopState.runningPid[s] = 0;
        std::string failure;
        while (failure.empty() && !stopState.stopSignal && !finished()) {
            failure = reap();
            while (failure.empty() && running_ < n_ && !plan_.done()) failure = start();
            if (!failure.empty()) break;
            relayConsoles();
            if (merged_ < relayed_ && mayMerge()) {
                failure = mergeNext();
                continue;
            }
            if (finished()) break;
            const timespec moment{0, 50000000};
            sigtimedwait(&child, nullptr, &moment);
        }
        if (failure.empty() && stopState.stopSignal)
            failure = "stopped by signal " + std::to_string(stopState.stopSignal);
        if (!failure.empty()) stop();
        stopState.slotCount = 0;
        sigprocmask(SIG_SETMASK, &place_.mask, nullptr);
        return failure;
    }

    // After run() succeeded: renames the merged files and takes over the
    // last slice's state. "" or the failure in words.
    std::string finish() {
        std::string failure = replay_.finish();
        if (failure.empty() && !loadCarriedState(e_, place_.state))
            failure = "the state of the last slice cannot be read";
        return failure;
    }

  private:
    Batch& b;
    Engine& e_;
    int n_;
    uint64_t count_;
    SlicePlan plan_;
    WorkerPlace place_{};
    int notes_[2] = {-1, -1};
    SegmentReplay replay_;
    std::vector<Worker> workers_;
    // A process copying a merged slice's pieces into the temporaries.
    struct Copier {
        pid_t pid = 0;
        int slice = 0;
        std::string failure;  // the file its failure is told in
    };
    std::vector<Copier> copiers_;  // running, one per copier slot at most
    SliceRecord next_;             // the record of slice merged_, once read
    int nextRead_ = -1;            // which slice next_ holds
    int running_ = 0, relayed_ = 0, merged_ = 0;
    long outOffset_ = 0;
    size_t staleShown_ = 0;

    bool finished() const { return plan_.done() && merged_ == plan_.made() && copiers_.empty(); }

    // Whether the next slice may be merged now: a copier slot is free, and
    // when it empties an output, no copy is still being made.
    bool mayMerge() {
        if (static_cast<int>(copiers_.size()) >= n_) return false;
        if (copiers_.empty()) return true;
        if (nextRead_ != merged_) {
            int line = 0;
            if (readSliceRecord(workers_[static_cast<size_t>(merged_)].record, next_, line) != RECORD_OK)
                return true;  // mergeNext names the fault
            nextRead_ = merged_;
        }
        for (const auto& s : next_.segments)
            if (s.op != 'a') return false;
        return true;
    }

    // The notes of replays that arrived, for the sizes of the next slices.
    void readNotes() {
        ReachedNote note;
        while (::read(notes_[0], &note, sizeof note) == static_cast<ssize_t>(sizeof note))
            plan_.replayed(note.slice - 1, note.replayed);
    }

    // The next slice and the names of its worker's files.
    Worker& nextSlice() {
        readNotes();
        const int k = plan_.made() + 1;
        const PointRange r = plan_.next();
        Worker w;
        w.range.first = r.first;
        w.range.last = r.last;
        w.range.opens = k == 1;
        w.range.closes = plan_.done();
        const std::string base = place_.folder + "/" + std::to_string(k);
        w.out = base + ".out";
        w.err = base + ".err";
        w.record = base + ".slice";
        w.unopened = base + ".unopened";
        w.suffix = "." + std::to_string(k);
        workers_.push_back(std::move(w));
        return workers_.back();
    }

    // Forks the worker of the next slice into a free slot, stop signals
    // held so that none arrives before its slot names it.
    std::string start() {
        int slot = 0;
        while (stopState.runningPid[slot] > 0) ++slot;
        Worker& w = nextSlice();
        const int k = plan_.made();
        HeldStops held;
        place_.parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) runWorker(b, e_, place_, k, w);
        if (pid > 0) {
            w.pid = pid;
            stopState.runningPid[slot] = pid;
            ++running_;
        }
        if (pid < 0) return std::string("cannot start a worker: ") + std::strerror(errno);
        return "";
    }

    // Slice k's name in messages: its number and its points (counted from 1).
    std::string sliceName(int k) const {
        const PartRange& r = workers_[static_cast<size_t>(k)].range;
        return "slice " + std::to_string(k + 1) + " (points " + std::to_string(r.first + 1) + " to " +
               std::to_string(r.last) + " of " + std::to_string(count_) + ")";
    }

    // Takes the ends of the processes in every slot: a worker's, or a
    // copier's (then its slice's pieces and record go). "" or the failure of
    // the first that failed.
    std::string reap() {
        for (int s = 0; s < 2 * n_; ++s) {
            if (stopState.runningPid[s] <= 0) continue;
            int status = 0;
            if (waitpid(stopState.runningPid[s], &status, WNOHANG) != stopState.runningPid[s]) continue;
            const pid_t pid = stopState.runningPid[s];
            stopState.runningPid[s] = 0;
            std::string failure = s < n_ ? workerEnded(pid, status) : copierEnded(pid, status);
            if (!failure.empty()) return failure;
        }
        return "";
    }

    std::string workerEnded(pid_t pid, int status) {
        --running_;
        for (size_t k = 0; k < workers_.size(); ++k) {
            Worker& w = workers_[k];
            if (w.pid != pid || w.done) continue;
            w.done = true;
            w.status = status;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
            relayFailed(static_cast<int>(k));
            return "the worker of " + sliceName(static_cast<int>(k)) + " " + describeEnd(status);
        }
        return "";
    }

    std::string copierEnded(pid_t pid, int status) {
        for (size_t c = 0; c < copiers_.size(); ++c) {
            if (copiers_[c].pid != pid) continue;
            const Copier done = copiers_[c];
            copiers_.erase(copiers_.begin() + static_cast<long>(c));
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                dropSlice(done.slice);
                return "";
            }
            std::string why;
            if (!readWholeFile(done.failure, why) || why.empty()) why = "its copier " + describeEnd(status);
            return sliceName(done.slice) + ": " + why;
        }
        return "";
    }

    // Removes the pieces, record and note of slice k, merged in full.
    void dropSlice(int k) {
        const Worker& w = workers_[static_cast<size_t>(k)];
        SliceRecord r;
        int line = 0;
        if (readSliceRecord(w.record, r, line) == RECORD_OK)
            for (const auto& p : r.pieces) std::remove(piecePath(place_.folder, p.name, w.suffix).c_str());
        std::remove(w.record.c_str());
        std::remove(w.unopened.c_str());
    }

    // The console of the first slice not yet relayed so far; a slice that is
    // done in full (then its error stream), and on to the next.
    void relayConsoles() {
        while (relayed_ < static_cast<int>(workers_.size())) {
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
    // the structure and sizes of its pieces checked first); the outputs its
    // worker could not write become the batch's; the copies of its pieces'
    // bytes go to a copier of their own, which proves each piece's checksum
    // as the bytes pass (its end removes the pieces).
    std::string mergeNext() {
        Worker& w = workers_[static_cast<size_t>(merged_)];
        const std::string slice = sliceName(merged_);
        SliceRecord r;
        int line = 0;
        if (readSliceRecord(w.record, r, line) != RECORD_OK) return "the record of " + slice + " cannot be read";
        const std::string pieces = checkPieces(r, place_.folder, w.suffix, false);
        if (!pieces.empty()) return slice + ": " + pieces;
        std::string unopened;
        if (readWholeFile(w.unopened, unopened)) {
            for (size_t at = 0, lf; (lf = unopened.find('\n', at)) != std::string::npos; at = lf + 1)
                noteUnopenedRunFile(e_.files, unopened.substr(at, lf - at));
        }
        for (const auto& s : r.segments)
            if (!replay_.add(s, piecePath(place_.folder, s.name, w.suffix))) break;
        for (; staleShown_ < replay_.staleRemoved().size(); ++staleShown_)
            std::printf("\n  - removed %s, left by a run that did not end",
                        replay_.staleRemoved()[staleShown_].c_str());
        if (!replay_.flush()) return replay_.failure();
        std::string failure = startCopier(merged_, r, replay_.takeCopies());
        if (!failure.empty()) return failure;
        ++merged_;
        return "";
    }

    // Forks the copier of slice k into a free copier slot (stop signals
    // held as for a worker). Its failure in words goes to a file of the
    // workers' folder, its end status says whether there is one.
    std::string startCopier(int k, const SliceRecord& r, const std::vector<SegmentReplay::Copy>& copies) {
        int slot = n_;
        while (stopState.runningPid[slot] > 0) ++slot;
        const Worker& w = workers_[static_cast<size_t>(k)];
        Copier c;
        c.slice = k;
        c.failure = place_.folder + "/" + std::to_string(k + 1) + ".copy";
        HeldStops held;
        place_.parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) runCopier(place_, r, w.suffix, copies, c.failure);
        if (pid > 0) {
            c.pid = pid;
            stopState.runningPid[slot] = pid;
            copiers_.push_back(c);
        }
        if (pid < 0) return std::string("cannot start a copier: ") + std::strerror(errno);
        return "";
    }

    // Stops the workers and copiers still running and drops the merge so far.
    void stop() {
        for (int s = 0; s < 2 * n_; ++s)
            if (stopState.runningPid[s] > 0) kill(stopState.runningPid[s], SIGTERM);
        for (int s = 0; s < 2 * n_; ++s)
            if (stopState.runningPid[s] > 0) waitpid(stopState.runningPid[s], nullptr, 0);
        for (int s = 0; s < 2 * n_; ++s) stopState.runningPid[s] = 0;
        copiers_.clear();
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
        WorkerPool pool(b, e, i, simfile, n, scanPointCount(e.model), dirName);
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
                                                slicePieces(b)->segments(), "", sliceSuffix(k, n), true);
        if (!failure.empty()) {
            std::printf("\n  * %s\n", failure.c_str());
            status = 1;
        }
    }
    releaseSliceLock(b);
    return status;
}

}  // namespace enzolt
