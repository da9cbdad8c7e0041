#include "batch/parts.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "batch/core.h"
#include "batch/filelist.h"
#include "batch/pieces.h"
#include "batch/random.h"
#include "batch/scan.h"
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
};

uint64_t checksumText(const std::string& text) {
    uint64_t sum = 14695981039346656037ull;
    for (unsigned char c : text) {
        sum ^= c;
        sum *= 1099511628211ull;
    }
    return sum;
}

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

// Reads a record; false when it cannot be read at all.
bool readRecord(const std::string& name, SliceRecord& r) {
    std::string text;
    if (!readWholeFile(name, text)) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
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
            w >> s.fileIndex >> s.op >> s.start >> s.length;
            std::getline(w >> std::ws, s.name);
            r.segments.push_back(s);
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
pid_t workerPid[MAXJOBS];
volatile sig_atomic_t workerCount = 0;
volatile sig_atomic_t stopSignal = 0;

void onStop(int sig) {
    stopSignal = sig;
    for (int k = 0; k < workerCount; ++k)
        if (workerPid[k] > 0) kill(workerPid[k], SIGTERM);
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
[[noreturn]] void runWorker(int i, const std::string& simfile, int k, int n, const Worker& w, const std::string& folder,
                            const std::string& state) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    std::FILE* out = std::freopen(w.out.c_str(), "w", stdout);
    std::FILE* err = std::freopen(w.err.c_str(), "w", stderr);
    if (!out || !err) _exit(3);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    PieceSink sink(w.suffix, folder);
    sink.setFileIndex(i);
    runTaskPart(simfile, k, n, sink, k == n);
    setRunSink(nullptr);
    int status = 0;
    if (k == n && !saveCarriedState(state)) status = 4;
    if (!writeRecord(w.record, k, n, sink.segments())) status = 4;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Steps: the clock's seed shown once for a random scan; every stream
// flushed; N workers forked; their consoles relayed in slice order while
// they run; a worker that fails, or a stop signal, ends the batch after the
// workers and pieces are gone; the pieces merged into the real files (stop
// signals held off meanwhile); the state of the last slice taken over; the
// generator moved past the scan.
void runWorkers(int i, const std::string& simfile) {
    static bool seedShown = false;
    if (model.scan_mode == 2 && batchOptions.seed < 0 && !seedShown) {
        std::printf("\n  - random seed %u", batchOptions.clockSeed);
        seedShown = true;
    }
    const int n = batchOptions.jobs;
    const char* tmp = std::getenv("TMPDIR");
    std::string dirName = std::string(tmp && *tmp ? tmp : "/tmp") + "/enzolt-jobs-XXXXXX";
    if (!mkdtemp(dirName.data())) {
        std::printf("\n  * cannot make a folder for the workers: %s\n", std::strerror(errno));
        abortProgram();
    }
    const std::string state = dirName + "/state";
    std::vector<Worker> workers(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        Worker& w = workers[static_cast<size_t>(k)];
        const std::string base = dirName + "/" + std::to_string(k + 1);
        w.out = base + ".out";
        w.err = base + ".err";
        w.record = base + ".slice";
        w.suffix = pieceSuffix(k + 1, n);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction stop {
    }, oldInt{}, oldTerm{};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);
    stopSignal = 0;
    workerCount = 0;
    std::string failure;
    for (int k = 0; k < n && failure.empty(); ++k) {
        const pid_t pid = fork();
        if (pid == 0) runWorker(i, simfile, k + 1, n, workers[static_cast<size_t>(k)], dirName, state);
        if (pid < 0) {
            failure = std::string("cannot start a worker: ") + std::strerror(errno);
            break;
        }
        workers[static_cast<size_t>(k)].pid = pid;
        workerPid[k] = pid;
        workerCount = k + 1;
    }
    int relayed = 0;
    long outOffset = 0;
    while (failure.empty() && !stopSignal && relayed < n) {
        for (int k = 0; k < n; ++k) {
            Worker& w = workers[static_cast<size_t>(k)];
            if (w.done) continue;
            const pid_t r = waitpid(w.pid, &w.status, WNOHANG);
            if (r == w.pid) {
                w.done = true;
                if (!WIFEXITED(w.status) || WEXITSTATUS(w.status) != 0)
                    failure = "the worker of slice " + std::to_string(k + 1) + " of " + std::to_string(n) + " " +
                              describeEnd(w.status);
            }
        }
        Worker& cur = workers[static_cast<size_t>(relayed)];
        relay(cur.out, outOffset, stdout);
        if (cur.done) {
            long errOffset = 0;
            relay(cur.err, errOffset, stderr);
            ++relayed;
            outOffset = 0;
            continue;
        }
        usleep(20000);
    }
    std::vector<SliceRecord> records(static_cast<size_t>(n));
    std::vector<std::string> suffixes;
    for (const auto& w : workers) suffixes.push_back(w.suffix);
    for (int k = 0; k < n; ++k) readRecord(workers[static_cast<size_t>(k)].record, records[static_cast<size_t>(k)]);
    if (failure.empty() && stopSignal) failure = "stopped by signal " + std::to_string(stopSignal);
    if (failure.empty()) {
        sigset_t hold, old;
        sigemptyset(&hold);
        sigaddset(&hold, SIGINT);
        sigaddset(&hold, SIGTERM);
        sigprocmask(SIG_BLOCK, &hold, &old);
        failure = replaySegments(inBatchOrder(records, suffixes, dirName), ".enzolt-merge-" + std::to_string(getpid()));
        if (failure.empty() && !loadCarriedState(state)) failure = "the state of the last slice cannot be read";
        sigprocmask(SIG_SETMASK, &old, nullptr);
    } else {
        for (int k = 0; k < workerCount; ++k)
            if (!workers[static_cast<size_t>(k)].done) kill(workers[static_cast<size_t>(k)].pid, SIGTERM);
        for (int k = 0; k < workerCount; ++k)
            if (!workers[static_cast<size_t>(k)].done) waitpid(workers[static_cast<size_t>(k)].pid, nullptr, 0);
    }
    workerCount = 0;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    removeFolder(dirName);
    if (!failure.empty()) {
        std::printf("\n  * %s (%s)\n", failure.c_str(), simfile.c_str());
        abortProgram();
    }
    if (model.scan_mode == 2) {
        for (uint64_t k = 0; k < scanPointCount() * static_cast<uint64_t>(model.nscan); ++k) randomNext();
    }
}

}  // namespace

// Steps: slices refuse a random scan without a seed; then one slice of the
// file, the file by workers (a scan under -j), or the file whole.
void runListedTask(int i, const std::string& simfile) {
    if (batchOptions.sliceN > 0) {
        if (model.scan_mode == 2 && batchOptions.seed < 0) {
            std::printf("\n  * a random scan is run in slices only with --seed\n");
            abortProgram();
        }
        if (!gridPointCountFits()) {
            std::printf("\n  * a grid of 2^64 points or more cannot be run in slices\n");
            abortProgram();
        }
        PieceSink* sink = slicePieces();
        sink->setFileIndex(i);
        runTaskPart(simfile, batchOptions.sliceK, batchOptions.sliceN, *sink, i + 1 < simulationCount);
        return;
    }
    if (batchOptions.jobs > 1 && taskIsScan() && gridPointCountFits()) {
        runWorkers(i, simfile);
        return;
    }
    runTask(simfile);
}

int finishSliceRecord() {
    if (batchOptions.sliceN == 0) return 0;
    setRunSink(nullptr);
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
