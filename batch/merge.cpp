#include "batch/merge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/filename.h"
#include "base/textfile.h"
#include "engine/core.h"
#include "batch/filelist.h"
#include "batch/pieces.h"
#include "batch/records.h"
#include "model/model.h"

namespace enzolt {

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "enzolt --merge: %s\n", why.c_str());
    return 1;
}

// The line of a record that holds segment j.
int segmentLine(const SliceRecord& r, size_t j) { return static_cast<int>(6 + r.sims.size() + j); }

// The names the list gives, as the batch reads them (LIST.sim alone is a
// batch of one); false when the list cannot be read.
bool listedNames(const std::string& list, std::vector<std::string>& names) {
    if (list.size() > 4 && list.compare(list.size() - 4, 4, ".sim") == 0) {
        names.assign(1, list);
        return true;
    }
    std::FILE* in = std::fopen(list.c_str(), "r");
    if (!in) return false;
    ListNames read;
    const bool folder = isFolderStream(in);
    if (!folder) readListNames(in, false, read);
    std::fclose(in);
    names = read.names;
    if (folder) errno = EISDIR;
    return !folder;
}

// Reads and checks record k of n: its form, the slice it holds, and that it
// agrees with the first record and the simulation files as they are now.
// "" or the refusal.
std::string checkRecord(const std::string& list, int k, int n, std::vector<SliceRecord>& records) {
    const std::string name = sliceRecordName(list, k, n);
    const std::string slice = "slice " + std::to_string(k) + " of " + std::to_string(n);
    SliceRecord& r = records[static_cast<size_t>(k - 1)];
    int line = 0;
    switch (readSliceRecord(name, r, line)) {
        case RECORD_MISSING: return slice + " is missing (no " + name + ")";
        case RECORD_INCOMPLETE: return slice + " is incomplete (" + name + " has no end)";
        case RECORD_DAMAGED:
            return slice + " is damaged (" + name + ", line " + std::to_string(line) + " is not one a slice writes)";
        case RECORD_ALTERED: return slice + " is damaged (" + name + " does not match its checksum)";
        default: break;
    }
    if (r.n != n) return name + " belongs to a run in " + std::to_string(r.n) + " slices";
    if (r.k != k)
        return "slice " + std::to_string(r.k) + " of " + std::to_string(n) + " is duplicated (" + name + " holds it)";
    const SliceRecord& first = records[0];
    if (r.seed != first.seed) return slice + " was run with seed " + r.seed + ", slice 1 with seed " + first.seed;
    std::vector<std::string> sims;
    for (const auto& s : r.sims) sims.push_back(s.second);
    if (r.names != first.names || r.list != first.list || r.sims.size() != first.sims.size() ||
        nameListChecksum(sims) != r.names)
        return slice + " was run from another list than slice 1";
    for (size_t s = 0; s < r.sims.size(); ++s) {
        uint64_t now = 0;
        if (r.sims[s] != first.sims[s]) return slice + " was run with another " + r.sims[s].second + " than slice 1";
        if (!fileChecksum(r.sims[s].second, now) || now != r.sims[s].first)
            return r.sims[s].second + " has changed since the slices were run";
    }
    const std::string pieces = checkPieces(r, "", sliceSuffix(k, n));
    return pieces.empty() ? "" : slice + ": " + pieces;
}

// The outputs one simulation file writes, by its options: the report (its
// name with ".txt"), opened afresh ('w') at each run's start unless
// appended to; the time course (".dyn"), removed at the file's start and
// appended to; the data file it names, emptied at the file's start (in
// part 1, with no bytes) unless appended to.
struct Outputs {
    std::string report, dyn, data;
    bool hasReport = false, hasDyn = false, hasData = false, append = false;

    // Whether part k may have done segment s.
    bool allow(const PieceSegment& s, int k) const {
        const bool fresh = s.op == 'w' && !append;
        if (hasDyn && s.name == dyn && (s.op == 'a' || s.op == 'r')) return true;
        if (hasReport && s.name == report && (s.op == 'a' || fresh)) return true;
        return hasData && s.name == data && (s.op == 'a' || (fresh && k == 1 && s.length == 0));
    }

    // The operation that part 1 must begin each output with that the file
    // starts afresh ('r' its time course, 'w' its data file unless appended
    // to), when that output has no other role; 0 for none.
    char firstOf(const std::string& name) const {
        if (hasDyn && name == dyn && !(hasReport && name == report) && !(hasData && name == data)) return 'r';
        if (hasData && !append && name == data && !(hasReport && name == report)) return 'w';
        return 0;
    }
    std::vector<std::string> started() const {
        std::vector<std::string> v;
        for (const std::string* name : {&dyn, &data})
            if (firstOf(*name) != 0) v.push_back(*name);
        return v;
    }
};

// The line of part 1's record at which one of its simulation files does not
// start an output as it must (see Outputs::firstOf), or 0.
int unstartedLine(const SliceRecord& r, const std::vector<Outputs>& outputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const std::string& name : outputs[i].started()) {
            size_t j = 0;
            while (j < r.segments.size() &&
                   !(r.segments[j].fileIndex == static_cast<int>(i) && r.segments[j].name == name))
                ++j;
            if (j == r.segments.size()) return static_cast<int>(6 + i);  // the sim line
            if (r.segments[j].op != outputs[i].firstOf(name)) return segmentLine(r, j);
        }
    }
    return 0;
}

// The outputs of every simulation file, each loaded as the batch loads it.
// "" or the refusal.
std::string outputsOf(const std::vector<std::pair<uint64_t, std::string>>& sims, std::vector<Outputs>& outputs) {
    const std::unique_ptr<Engine> engine = newEngine();
    if (!engine || startEngine(*engine) != 0) return "the model storage cannot be made";
    const Model& model = engine->model;
    for (const auto& sim : sims) {
        LoadDiagnostic diag;
        if (loadModelFile(*engine, sim.second, diag) != 0) return sim.second + " cannot be loaded";
        Outputs o;
        o.report = o.dyn = sim.second;
        replaceExtension(o.report, '.', ".txt");
        replaceExtension(o.dyn, '.', ".dyn");
        o.data = model.datfile;
        o.hasReport = model.opt_report != 0;
        o.hasDyn = model.opt_dyn != 0;
        o.hasData = model.opt_dat != 0;
        o.append = model.opt_append != 0;
        outputs.push_back(o);
    }
    return "";
}

// Every segment of every record is one that its simulation file's outputs
// allow in its part, and part 1 starts the outputs each file starts afresh.
std::string checkOutputs(const std::string& list, int n, const std::vector<SliceRecord>& records,
                         const std::vector<Outputs>& outputs) {
    for (size_t k = 0; k < records.size(); ++k) {
        const SliceRecord& r = records[k];
        const int part = static_cast<int>(k) + 1;
        for (size_t j = 0; j < r.segments.size(); ++j) {
            const PieceSegment& s = r.segments[j];
            if (outputs[static_cast<size_t>(s.fileIndex)].allow(s, part)) continue;
            return "slice " + std::to_string(part) + " of " + std::to_string(n) + " is damaged (" +
                   sliceRecordName(list, part, n) + ", line " + std::to_string(segmentLine(r, j)) +
                   " is not one a slice writes)";
        }
    }
    const int line = records.empty() ? 0 : unstartedLine(records[0], outputs);
    if (line == 0) return "";
    return "slice 1 of " + std::to_string(n) + " is damaged (" + sliceRecordName(list, 1, n) + ", line " +
           std::to_string(line) + " is not one a slice writes)";
}

// Steps: per output in the journal's order, unless already in place: the
// removal, or the rename of its temporary (on a retry, only a temporary of
// the journal's size and checksum; a file already holding them counts as
// done); then the pieces and records; the journal last. verify is false
// straight after the temporaries were made. "" or the failure in words.
std::string applyJournal(const std::string& path, const MergeJournal& j, bool verify) {
    size_t done = 0;
    const size_t total = j.entries.size();
    auto unfinished = [&](const std::string& why) {
        return why + " (" + std::to_string(done) + " of " + std::to_string(total) +
               " files are in place; merge again to finish)";
    };
    for (const auto& e : j.entries) {
        const std::string temp = besidePath(e.name, j.tempSuffix);
        struct stat st;
        if (e.remove) {
            std::remove(temp.c_str());
            if (lstat(e.name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && std::remove(e.name.c_str()) != 0)
                return unfinished("cannot remove " + e.name + ": " + std::strerror(errno));
            ++done;
            continue;
        }
        uint64_t size = 0, sum = 0;
        const int error = verify ? checksumFile(temp, size, sum) : 0;
        if (error == ENOENT) {
            if (checksumFile(e.name, size, sum) != 0 || size != e.size || sum != e.sum)
                return unfinished("neither " + temp + " nor " + e.name + " holds the merged " + e.name);
            ++done;
            continue;
        }
        if (error != 0) return unfinished("cannot read " + temp + ": " + std::strerror(error));
        if (verify && (size != e.size || sum != e.sum))
            return unfinished(temp + " is not the merged file that " + path + " holds");
        if (std::rename(temp.c_str(), e.name.c_str()) != 0)
            return unfinished("cannot rename " + temp + " to " + e.name + ": " + std::strerror(errno));
        ++done;
    }
    for (const auto& d : j.drops)
        if (std::remove(d.c_str()) != 0 && errno != ENOENT)
            return "cannot remove " + d + ": " + std::strerror(errno) + " (merge again to finish)";
    if (std::remove(path.c_str()) != 0) return "cannot remove " + path + ": " + std::strerror(errno);
    return "";
}

// Steps: the segments in a whole run's order (by simulation file, then
// slice, then as each slice wrote them) onto synced temporaries; the
// journal (sizes and checksums of the temporaries, then the pieces and
// records to remove); the journal applied.
std::string replayAndPlace(const std::string& list, int n, const std::vector<SliceRecord>& records) {
    SegmentReplay replay(".enzolt-merge-" + std::to_string(getpid()));
    size_t files = 0;
    for (const auto& r : records)
        for (const auto& s : r.segments) files = std::max(files, static_cast<size_t>(s.fileIndex) + 1);
    for (size_t f = 0; f < files; ++f)
        for (size_t k = 0; k < records.size(); ++k)
            for (const auto& s : records[k].segments)
                if (static_cast<size_t>(s.fileIndex) == f &&
                    !replay.add(s, piecePath("", s.name, sliceSuffix(static_cast<int>(k) + 1, n)))) {
                    replay.abandon();
                    return replay.failure();
                }
    for (const auto& stale : replay.staleRemoved())
        std::fprintf(stderr, "enzolt --merge: removed %s, left by a merge that did not end\n", stale.c_str());
    std::string failure = replay.seal();
    if (!failure.empty()) return failure;
    MergeJournal j;
    j.tempSuffix = ".enzolt-merge-" + std::to_string(getpid());
    for (const auto& p : replay.placed()) {
        MergeJournal::Entry e;
        e.remove = p.removed;
        e.name = p.name;
        if (!e.remove) {
            const int error = checksumFile(p.temp, e.size, e.sum);
            if (error != 0) failure = "cannot read " + p.temp + ": " + std::strerror(error);
        }
        j.entries.push_back(e);
    }
    for (size_t k = 0; k < records.size(); ++k) {
        std::set<std::string> pieces;
        for (const auto& p : records[k].pieces)
            pieces.insert(piecePath("", p.name, sliceSuffix(static_cast<int>(k) + 1, n)));
        j.drops.insert(j.drops.end(), pieces.begin(), pieces.end());
    }
    for (int k = 1; k <= n; ++k) j.drops.push_back(sliceRecordName(list, k, n));
    for (int k = 1; k <= n; ++k)
        j.drops.push_back(sliceRecordName(list, k, n) + ".lock");  // left by a slice that failed
    const std::string journal = mergeJournalName(list, n);
    if (failure.empty()) failure = writeMergeJournal(journal, j);
    if (!failure.empty()) {
        replay.abandon();
        return failure;
    }
    replay.release();
    return applyJournal(journal, j, false);
}

}  // namespace

std::string mergeJournalName(const std::string& list, int n) { return list + ".of-" + std::to_string(n) + ".merge"; }

// Steps: a journal left by an earlier merge is finished; else every record
// read and checked (form, slice, seed, list, simulation files, pieces), the
// list as it stands against them, every output derived from the simulation
// files; then the files replayed, journalled and put in place.
int mergeSlices(int n, const std::string& list) {
    const std::string journal = mergeJournalName(list, n);
    MergeJournal j;
    switch (readMergeJournal(journal, j)) {
        case RECORD_MISSING: break;
        case RECORD_OK: {
            const std::string failure = applyJournal(journal, j, true);
            return failure.empty() ? 0 : refuse(failure);
        }
        default: return refuse(journal + " is damaged: the merge it journals cannot be finished");
    }
    std::vector<SliceRecord> records(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const std::string why = checkRecord(list, k, n, records);
        if (!why.empty()) return refuse(why);
    }
    std::vector<std::string> names;
    if (!listedNames(list, names)) return refuse("cannot read the list " + list + ": " + std::strerror(errno));
    std::vector<std::string> sims;
    for (const auto& s : records[0].sims) sims.push_back(s.second);
    if (names != sims) return refuse(list + " has changed since the slices were run");
    std::vector<Outputs> outputs;
    std::string failure = outputsOf(records[0].sims, outputs);
    if (failure.empty()) failure = checkOutputs(list, n, records, outputs);
    if (failure.empty()) failure = replayAndPlace(list, n, records);
    return failure.empty() ? 0 : refuse(failure);
}

}  // namespace enzolt
