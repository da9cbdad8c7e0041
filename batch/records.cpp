/*
 * Turns slice records and merge journals into lines of text and back, and checks a record's pieces
 * against the files on disk. On the writing side provePieces first measures the pieces, then the
 * record becomes text that ends in a checksum of itself, and writeFileAtomically puts it in place
 * by a rename. On the reading side the text is split at its line feeds, an order check decides
 * whether a line may stand where it does, and Fields takes it apart strictly; counts and checksum
 * are compared only after the end line was reached. checkPieces then compares the record read with
 * the piece files. The writers and the readers must agree byte for byte, so a change of layout has
 * to be made in both.
 */
#include "batch/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <map>
#include <string_view>

#include "base/filename.h"
#include "base/textfile.h"

namespace enzolt {

namespace {

const char* const HEADER = "enzolt slice record 2";

// Zero padding gives the fixed width that Fields::sum demands: 255 becomes "00000000000000ff". The
// buffer holds those 16 digits and the terminating null.
std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

std::string recordText(const SliceRecord& r) {
    std::string t = std::string(HEADER) + "\nseed " + r.seed + "\nslice " + std::to_string(r.k) + " " +
                    std::to_string(r.n) + "\nlist " + r.list + "\nnames " + hex(r.names) + "\n";
    // Operations per simulation file, written into the sim lines so that the reader can tell which
    // file's out lines do not add up. An index outside the sims is passed over here instead of
    // being used as a subscript.
    std::vector<size_t> outs(r.sims.size(), 0);
    for (const auto& s : r.segments)
        if (s.fileIndex >= 0 && static_cast<size_t>(s.fileIndex) < outs.size())
            ++outs[static_cast<size_t>(s.fileIndex)];
    for (size_t i = 0; i < r.sims.size(); ++i)
        t += "sim " + hex(r.sims[i].first) + " " + std::to_string(outs[i]) + " " + r.sims[i].second + "\n";
    for (const auto& s : r.segments)
        t += "out " + std::to_string(s.fileIndex) + " " + s.op + " " + std::to_string(s.start) + " " +
             std::to_string(s.length) + " " + s.name + "\n";
    for (const auto& p : r.pieces) t += "piece " + std::to_string(p.size) + " " + hex(p.sum) + " " + p.name + "\n";
    t += "counts " + std::to_string(r.sims.size()) + " " + std::to_string(r.segments.size()) + " " +
         std::to_string(r.pieces.size()) + "\n";
    // The checksum is taken while t ends with the counts line, so it covers everything before the
    // end line and nothing of the end line itself.
    return t + "end " + hex(checksumText(t)) + "\n";
}

// Writes text to fd in full; 0 or the error number.
int writeAll(int fd, const std::string& text) {
    size_t done = 0;
    // A write may take only part of the text, so the loop goes on from the bytes done. An
    // interrupted call is repeated; a write of zero bytes counts as EIO, since repeating it could
    // loop forever.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// ---- reading: one line's fields, strictly ---------------------------------

// The fields of one line, taken from the front.
class Fields {
  public:
    // Holds only a view, so the text behind the line must outlive this object and the words taken
    // from it.
    explicit Fields(std::string_view line) : rest_(line) {}
    // The next field up to a blank (which must follow unless last).
    bool word(std::string_view& w, bool last = false) {
        // With last set, a remaining blank is an error, which refuses extra fields and trailing
        // blanks; otherwise a blank must follow a non-empty word, which refuses doubled blanks. In
        // "slice 2 5" the 5 is read as last, so "slice 2 5 " fails.
        const size_t blank = rest_.find(' ');
        if (last) {
            if (blank != std::string_view::npos) return false;
            w = rest_;
            rest_ = {};
            return !w.empty();
        }
        if (blank == std::string_view::npos || blank == 0) return false;
        w = rest_.substr(0, blank);
        rest_.remove_prefix(blank + 1);
        return true;
    }
    // The blank after the word is required too: "list " with an empty name passes, a bare "list"
    // does not.
    bool literal(std::string_view want) {
        std::string_view w;
        return word(w) && w == want;
    }
    template <typename T>
    bool number(T& v, bool last = false) {
        std::string_view w;
        // Keeps one spelling per number: "0" passes, "007" does not.
        if (!word(w, last) || (w.size() > 1 && w[0] == '0')) return false;
        const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        // from_chars reports a value too large for T and stops at the first character that is no
        // digit, hence the test that it reached the end. It accepts a minus sign for signed types,
        // so the first character is tested as well.
        return ec == std::errc() && ptr == w.data() + w.size() && (w[0] >= '0' && w[0] <= '9');
    }
    bool sum(uint64_t& v, bool last = false) {
        std::string_view w;
        if (!word(w, last) || w.size() != 16) return false;
        // from_chars would also take upper-case digits in base 16; this loop refuses them, so that
        // a checksum has a single spelling.
        for (char c : w)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), v, 16);
        return ec == std::errc() && ptr == w.data() + w.size();
    }
    // The rest of the line as a name (may be empty only when allowed).
    bool name(std::string& n, bool mayBeEmpty = false) {
        // Takes everything left, blanks included, so a name can only be the last field of its
        // line.
        n.assign(rest_.data(), rest_.size());
        rest_ = {};
        return mayBeEmpty || !n.empty();
    }

  private:
    std::string_view rest_;
};

// The kinds of line, in the order a record holds them.
enum Kind { HEAD, SEED, SLICE, LIST, NAMES, SIM, OUT, PIECE, COUNTS, END, AFTER };

bool readSeed(Fields& f, SliceRecord& r) {
    std::string s;
    // The seed is kept as text because it may be "none". Otherwise a second Fields over the same
    // string checks it as one number; "12 3" and "65536" both fail.
    f.name(s);
    if (s == "none") return (r.seed = s), true;
    Fields n(s);
    long v = -1;
    if (!n.number(v, true) || v > 65535) return false;
    r.seed = s;
    return true;
}

bool readOut(Fields& f, SliceRecord& r) {
    PieceSegment s;
    std::string_view op;
    if (!f.number(s.fileIndex) || !f.word(op) || op.size() != 1 || !f.number(s.start) || !f.number(s.length) ||
        !f.name(s.name))
        return false;
    // Relies on the sim lines being read before the out lines, which mayFollow ensures. Later code
    // uses fileIndex as a subscript without testing it again.
    if (s.fileIndex < 0 || static_cast<size_t>(s.fileIndex) >= r.sims.size()) return false;
    if (!r.segments.empty() && s.fileIndex < r.segments.back().fileIndex) return false;  // files run in list order
    if (op[0] != 'w' && op[0] != 'a' && op[0] != 'r') return false;
    // Written as a subtraction because start + length could itself wrap. With start at 2^64 - 1, a
    // length of 0 passes and a length of 1 fails.
    if (s.length > UINT64_MAX - s.start) return false;
    s.op = op[0];
    if (s.op == 'r') {
        // The only removal accepted is that of the simulation file's own name with its extension
        // replaced by ".dyn". The slice line has been read by now, so r.k is known.
        std::string dyn = r.sims[static_cast<size_t>(s.fileIndex)].second;
        replaceExtension(dyn, '.', ".dyn");
        if (s.name != dyn || s.start != 0 || s.length != 0 || r.k != 1) return false;  // a file's start is part 1's
    }
    r.segments.push_back(s);
    return true;
}

// One line of kind k into r; false when it is out of form.
bool readLine(Kind k, Fields& f, SliceRecord& r, size_t counts[3], std::vector<size_t>& simOuts) {
    switch (k) {
        case SEED: return f.literal("seed") && readSeed(f, r);
        case SLICE:
            return f.literal("slice") && f.number(r.k) && f.number(r.n, true) && r.k >= 1 && r.k <= r.n &&
                   r.n <= 1000000;
        case LIST: return f.literal("list") && f.name(r.list, true);
        case NAMES: return f.literal("names") && f.sum(r.names, true);
        case SIM: {
            uint64_t sum = 0;
            size_t outs = 0;
            std::string name;
            if (!f.literal("sim") || !f.sum(sum) || !f.number(outs) || !f.name(name)) return false;
            // sims and simOuts grow together, so the same index in both means the same sim line.
            r.sims.emplace_back(sum, name);
            simOuts.push_back(outs);
            return true;
        }
        case OUT: return f.literal("out") && readOut(f, r);
        case PIECE: {
            PieceProof p;
            if (!f.literal("piece") || !f.number(p.size) || !f.sum(p.sum) || !f.name(p.name)) return false;
            r.pieces.push_back(p);
            return true;
        }
        case COUNTS:
            return f.literal("counts") && f.number(counts[0]) && f.number(counts[1]) && f.number(counts[2], true);
        // An end line is handled by the caller, which also needs its position in the text; the
        // remaining kinds have no form to read.
        default: return false;
    }
}

// The kind of a line by its first word.
Kind kindOf(std::string_view line) {
    // Without a blank, find gives npos and the whole line is the key. The word is only looked up
    // here; readLine consumes it again and checks the blank after it.
    const std::string_view key = line.substr(0, line.find(' '));
    struct Key {
        char word[8];
        Kind kind;
    };
    static constexpr Key keys[] = {{"seed", SEED}, {"slice", SLICE}, {"list", LIST},     {"names", NAMES}, {"sim", SIM},
                                   {"out", OUT},   {"piece", PIECE}, {"counts", COUNTS}, {"end", END}};
    for (const auto& [word, kind] : keys)
        if (key == word) return kind;
    return AFTER;
}

// Whether a line of kind next may follow one of kind current: the head
// lines one after another, then any number of sim, out and piece lines in
// that order, the counts, the end.
bool mayFollow(Kind current, Kind next) {
    // Compares enumerators by value, so the order of Kind is part of this rule. Up to the names
    // line each step must be exactly one further; after it, kinds may be skipped, so names may be
    // followed directly by counts. The end is accepted only right after the counts.
    if (next == AFTER || current == END) return false;
    if (next == current) return current == SIM || current == OUT || current == PIECE;
    if (current < NAMES) return next == current + 1;
    return next > current && (next != END || current == COUNTS);
}

}  // namespace

namespace {

// The size of the regular file at path: 0, or the error number.
int sizeOfFile(const std::string& path, uint64_t& size) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    // stat succeeds on folders and devices, so an error number is chosen for them that the caller
    // can put into words.
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

}  // namespace

std::string sliceSuffix(int k, int n) { return "." + std::to_string(k) + "-of-" + std::to_string(n); }

std::string sliceRecordName(const std::string& list, int k, int n) { return list + sliceSuffix(k, n) + ".slice"; }

uint64_t nameListChecksum(const std::vector<std::string>& names) {
    std::string all;
    // The line feed keeps the borders between names: without it, "ab", "c" and "a", "bc" would
    // give the same text.
    for (const auto& name : names) all += name + '\n';
    return checksumText(all);
}

std::string provePieces(SliceRecord& r, const std::string& folder, const std::string& suffix) {
    // Measures the files as they stand, so the pieces must be fully written before this call. On a
    // failure r.pieces holds the proofs made up to then.
    r.pieces.clear();
    std::map<std::string, bool> done;
    for (const auto& s : r.segments) {
        // An output gets one proof however many operations it has, and a removal holds no bytes;
        // an output that was only removed therefore gets none.
        if (s.op == 'r' || done[s.name]) continue;
        done[s.name] = true;
        PieceProof p;
        p.name = s.name;
        const std::string piece = piecePath(folder, s.name, suffix);
        const int error = checksumFile(piece, p.size, p.sum);
        if (error != 0) return "cannot read " + piece + ": " + std::strerror(error);
        r.pieces.push_back(p);
    }
    return "";
}

// Steps: the text to a fresh temporary (this process's number in its name),
// synced; renamed over path; the folder synced.
std::string writeFileAtomically(const std::string& path, const std::string& text, bool synced) {
    // The temporary lies in path's own folder, so the rename stays within one file system and
    // replaces path in one step. The process number keeps two writers apart.
    const std::string temp = besidePath(path, ".writing-" + std::to_string(getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return "cannot write " + temp + ": " + std::strerror(errno);
    int error = writeAll(fd, text);
    // The bytes are synced before the rename; otherwise a crash could leave the new name over
    // incomplete contents. The close below runs even after an error, and the first error is the
    // one reported.
    if (error == 0 && synced && fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + std::strerror(error);
    }
    if (!synced) return "";
    const size_t slash = path.rfind('/');
    // The folder to sync: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The new text is already in place under path, so a folder that cannot be opened does not make
    // the call fail.
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return "";
}

std::string writeSliceRecord(const std::string& path, const SliceRecord& r, bool synced) {
    return writeFileAtomically(path, recordText(r), synced);
}

// Steps: the text; the head line, then each line by its kind, in its place
// and form (the first fault ends the reading); nothing after the end line;
// the counts; the end line's checksum.
int readSliceRecord(const std::string& path, SliceRecord& r, int& line) {
    std::string text;
    if (!readWholeFile(path, text)) return RECORD_MISSING;
    // r and line are reset only once the file was read; after RECORD_MISSING they keep what the
    // caller had in them. After a later failure r may be partly filled.
    r = SliceRecord{};
    line = 0;
    Kind current = HEAD;
    size_t counts[3] = {0, 0, 0};
    std::vector<size_t> simOuts;  // the out lines each sim line counts
    size_t at = 0, endAt = 0;
    uint64_t endSum = 0;
    // Only lines closed by a line feed are read. A tail without one ends the loop with at short of
    // the text's size: before an end line the record is then incomplete, after it damaged.
    for (size_t lf; at < text.size() && (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
        const std::string_view l(text.data() + at, lf - at);
        ++line;
        if (line == 1) {
            if (l != HEADER) return RECORD_DAMAGED;
            continue;
        }
        const Kind k = kindOf(l);
        if (!mayFollow(current, k)) return RECORD_DAMAGED;
        Fields f(l);
        if (k == END) {
            if (!f.literal("end") || !f.sum(endSum, true)) return RECORD_DAMAGED;
            // Where the end line begins, which is also the length of the text its checksum covers.
            endAt = at;
        } else if (!readLine(k, f, r, counts, simOuts)) {
            return RECORD_DAMAGED;
        }
        current = k;
    }
    if (current != END) return RECORD_INCOMPLETE;
    if (at != text.size()) return ++line, RECORD_DAMAGED;
    std::vector<size_t> outs(r.sims.size(), 0);
    for (const auto& s : r.segments) ++outs[static_cast<size_t>(s.fileIndex)];
    if (counts[0] != r.sims.size() || counts[1] != r.segments.size() || counts[2] != r.pieces.size()) {
        // line stands at the end line here, and mayFollow lets only the counts line precede that,
        // so one less names the counts line.
        line -= 1;
        return RECORD_DAMAGED;
    }
    for (size_t i = 0; i < outs.size(); ++i) {
        if (outs[i] == simOuts[i]) continue;
        line = static_cast<int>(6 + i);
        return RECORD_DAMAGED;
    }
    // Compared last, so that a fault in form is reported with its line, and a mismatch here means
    // altered bytes in a record that is otherwise in form.
    if (checksumText(text.substr(0, endAt)) != endSum) return RECORD_ALTERED;
    return RECORD_OK;
}

std::string checkPieces(const SliceRecord& r, const std::string& folder, const std::string& suffix, bool sums) {
    // Points into r.pieces, which stays unchanged during the call.
    std::map<std::string, const PieceProof*> proofs;
    for (const auto& p : r.pieces)
        if (!proofs.emplace(p.name, &p).second) return "the piece of " + p.name + " is listed twice";
    std::map<std::string, uint64_t> covered;  // output -> end of its segments so far
    for (const auto& s : r.segments) {
        if (s.op == 'r') continue;
        const std::string piece = piecePath(folder, s.name, suffix);
        if (proofs.count(s.name) == 0) return "its piece " + piece + " is not listed";
        // A new entry starts at 0, so an output's first segment must begin at byte 0 and each
        // later one where the previous ended. Segments [0, 10) and [10, 25) leave 25, which must
        // equal the size in the piece line; an 'w' does not restart the count, as the piece keeps
        // growing.
        uint64_t& end = covered[s.name];
        if (s.start != end) return "its piece " + piece + " does not hold the bytes of its operations in order";
        end = s.start + s.length;
    }
    for (const auto& p : r.pieces) {
        const std::string piece = piecePath(folder, p.name, suffix);
        const auto it = covered.find(p.name);
        // The loop above found a piece line for every writing segment; this is the other
        // direction, a piece line that no segment writes to.
        if (it == covered.end()) return "its piece " + piece + " belongs to no operation";
        if (it->second != p.size) return "its piece " + piece + " does not hold the bytes of its operations in order";
        uint64_t size = 0, sum = 0;
        // Without sums only the file's size is asked for, so a piece with the right length but
        // other bytes passes here.
        const int error = sums ? checksumFile(piece, size, sum) : sizeOfFile(piece, size);
        if (error == ENOENT) return "its piece " + piece + " is missing";
        if (error != 0) return "its piece " + piece + " cannot be read: " + std::strerror(error);
        if (size != p.size)
            return "its piece " + piece + " holds " + std::to_string(size) + " bytes, not " + std::to_string(p.size);
        if (sums && sum != p.sum) return "its piece " + piece + " does not match its checksum";
    }
    return "";
}

// ---- the journal of a merge ------------------------------------------------

namespace {

const char* const JOURNAL_HEADER = "enzolt merge journal 1";

std::string journalText(const MergeJournal& j) {
    std::string t = std::string(JOURNAL_HEADER) + "\ntemps " + j.tempSuffix + "\n";
    // A removal has no merged file to prove, so its line carries the name alone.
    for (const auto& e : j.entries)
        t += e.remove ? "remove " + e.name + "\n"
                      : "rename " + std::to_string(e.size) + " " + hex(e.sum) + " " + e.name + "\n";
    for (const auto& d : j.drops) t += "drop " + d + "\n";
    t += "counts " + std::to_string(j.entries.size()) + " " + std::to_string(j.drops.size()) + "\n";
    return t + "end " + hex(checksumText(t)) + "\n";
}

// The parts of a journal, in order.
enum JournalStage { J_HEAD, J_TEMPS, J_ENTRIES, J_DROPS, J_COUNTS, J_END };

// One line of the journal after its head into j, moving stage on; false
// when out of form or place (the temporaries' suffix, renames and removals,
// drops, the counts, the end).
bool readJournalLine(std::string_view l, MergeJournal& j, JournalStage& stage, size_t counts[2], uint64_t& endSum) {
    Fields f(l);
    const std::string_view key = l.substr(0, l.find(' '));
    // Drops may start straight after the suffix line or after entries, and either list may be
    // empty. The first drop moves the stage on, so a rename or remove after it is refused.
    const bool listing = stage == J_ENTRIES || stage == J_DROPS;
    if (key == "temps" && stage == J_TEMPS) {
        // The stage moves before the fields are checked; that does no harm, as the caller stops at
        // the first false.
        stage = J_ENTRIES;
        return f.literal("temps") && f.name(j.tempSuffix);
    }
    if ((key == "rename" || key == "remove") && stage == J_ENTRIES) {
        MergeJournal::Entry e;
        e.remove = key == "remove";
        if (!f.literal(key) || (!e.remove && (!f.number(e.size) || !f.sum(e.sum))) || !f.name(e.name)) return false;
        j.entries.push_back(e);
        return true;
    }
    if (key == "drop" && listing) {
        stage = J_DROPS;
        std::string d;
        if (!f.literal("drop") || !f.name(d)) return false;
        j.drops.push_back(d);
        return true;
    }
    if (key == "counts" && listing) {
        stage = J_COUNTS;
        return f.literal("counts") && f.number(counts[0]) && f.number(counts[1], true);
    }
    if (key == "end" && stage == J_COUNTS) {
        stage = J_END;
        return f.literal("end") && f.sum(endSum, true);
    }
    return false;
}

}  // namespace

std::string writeMergeJournal(const std::string& path, const MergeJournal& j) {
    // Uses the default of writeFileAtomically, so the journal is synced before the call returns.
    return writeFileAtomically(path, journalText(j));
}

int readMergeJournal(const std::string& path, MergeJournal& j) {
    std::string text;
    if (!readWholeFile(path, text)) return RECORD_MISSING;
    j = MergeJournal{};
    JournalStage stage = J_HEAD;
    size_t counts[2] = {0, 0}, at = 0, endAt = 0;
    uint64_t endSum = 0;
    for (size_t lf; at < text.size() && (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
        const std::string_view l(text.data() + at, lf - at);
        if (stage == J_END) return RECORD_DAMAGED;
        // The one line accepted after the counts is the end line, so when reading succeeds this is
        // where the end line begins.
        if (stage == J_COUNTS) endAt = at;
        if (stage == J_HEAD) {
            if (l != JOURNAL_HEADER) return RECORD_DAMAGED;
            stage = J_TEMPS;
        } else if (!readJournalLine(l, j, stage, counts, endSum)) {
            return RECORD_DAMAGED;
        }
    }
    if (stage != J_END) return RECORD_INCOMPLETE;
    // A journal has no line number to report, so leftover bytes after the end line and wrong
    // counts share one result. The checksum is again compared last.
    if (at != text.size() || counts[0] != j.entries.size() || counts[1] != j.drops.size()) return RECORD_DAMAGED;
    return checksumText(text.substr(0, endAt)) == endSum ? RECORD_OK : RECORD_ALTERED;
}

}  // namespace enzolt
