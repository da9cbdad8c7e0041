#pragma once
// The batch that every way of running a batch in parts must reproduce: a
// single run, a grid scan, a random scan and a grid with events, all writing one data
// file (the scans append to it), reports appended point after point,
// time-course blocks, a parameter link, data lines written after the time
// course (so each shows the previous point's control coefficients) and
// floating-point traps at three points of the grid.
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <map>
#include <cctype>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace partsfixture {

// Runs enzolt in the background with its console in files of cwd; env
// entries ("NAME=value") are set for it.
inline pid_t startEnzolt(const std::vector<std::string>& args, const std::string& cwd, const std::string& console,
                         const std::vector<std::string>& env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        if (!std::freopen((console + ".out").c_str(), "w", stdout) ||
            !std::freopen((console + ".err").c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(ENZOLT_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ENZOLT_EXE, argv.data());
        _exit(127);
    }
    return pid;
}

// Steps A (internal) -> supply -> A -> removal (Michaelis-Menten) -> Z.
// Parameters: 0 x0 A, 1 x0 Z, 2 supply k, 3 Km, 4 V. Columns: A, J(removal),
// the removal's elasticity to A, the flux control coefficient of removal
// over supply, tend.
inline std::string simText(const std::string& title, const std::string& append, const std::string& scanLines,
                           const std::string& npoints = "2") {
    return "version 2.05\n" + title +
           "\n2 2\n1 -1\n0 1\n1 0 supply\n21 0 removal\n"
           "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "0 0\n0 0\n1 A\n0 Z\nsupply 1.0\nremoval 1.0 1.0\n0.0\n0.0\nmM s\n0 1 " +
           npoints + " 1.0 1e-6 1e-12 1e-9 12 5 1\n1 0 0 1 1 1 1\n1 0 12 0 0 0 5 " + append +
           " 0\nshared.dat\n2 A\n5 J(removal)\n11 e\n19 C\n21 tend\n" + scanLines;
}

inline void writeBatch(const std::string& dir) {
    writeFile(dir + "/single.sim", simText("single run", "0", "0 0 0 0 0\n"));
    // Grid: x0 A 0, 0.5, 1 (inner) by Km 2, 1, 0 (outer); V := 1.5 k. Km = 0
    // traps: 0/0 at A = 0, and divisions by zero as A reaches 0.
    writeFile(dir + "/grid.sim", simText("grid scan", "1", "1 0 0 2 1\n0 0.0 1.0 2 0\n3 2.0 0.0 2 0\n4 2 1 1.5\n"));
    // Random: supply k in [0.5, 2] and Km in [0, 1], 12 samples; V := 1.5 k.
    writeFile(dir + "/random.sim",
              simText("random scan", "1", "2 12 0 2 1\n2 0.5 2.0 0 0\n3 0.0 1.0 0 0\n4 2 1 1.5\n"));
    // Grid over supply k with events: A halved whenever it rises above 0.4,
    // the removal's V doubled 0.3 after time 0.2 (the records' checksum covers
    // the section).
    writeFile(dir + "/events.sim",
              simText("grid with events", "1", "1 0 0 1 0\n2 0.5 2.0 3 0\n") +
                  "[events 1]\nevent halve\n  when A > 0.4\n  set A = A / 2\n"
                  "event faster delay 0.3\n  when time >= 0.2\n  set removal:V = removal:V * 2\nend\n");
    writeFile(dir + "/b.lst", "single\ngrid\nrandom\nevents\n");
}

// A grid scan that runs for a few seconds: 400 points of a fine time course.
inline void writeSlowScan(const std::string& dir) {
    std::string text = simText("slow scan", "1", "1 0 0 1 0\n2 0.5 2.0 399 0\n", "20000");
    const size_t at = text.find("shared.dat");
    text.replace(at, 10, "slow.dat");
    writeFile(dir + "/slow.sim", text);
    writeFile(dir + "/b.lst", "slow\n");
}

// The report's time stamps ("Thu Jan  1 00:00:00 1970") read "DATE".
inline std::string maskDates(const std::string& text) {
    // Shape of the 24 characters: A upper, a lower, 9 digit, _ digit or blank.
    static const char shape[] = "Aaa Aaa _9 99:99:99 9999";
    auto fits = [&](size_t at) {
        for (size_t k = 0; k < 24; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[at + k]);
            const char want = shape[k];
            const bool ok = want == 'A'   ? std::isupper(c) != 0
                            : want == 'a' ? std::islower(c) != 0
                            : want == '9' ? std::isdigit(c) != 0
                            : want == '_' ? (std::isdigit(c) != 0 || c == ' ')
                                          : c == static_cast<unsigned char>(want);
            if (!ok) return false;
        }
        return true;
    };
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (i + 24 <= text.size() && fits(i)) {
            out += "DATE";
            i += 24;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Every file of the folder but the inputs and the consoles, time stamps masked.
inline std::map<std::string, std::string> outputs(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    if (!d) return files;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "b.lst" || name.rfind("console.", 0) == 0) continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sim") == 0) continue;
        files[name] = maskDates(readFile(dir + "/" + name));
    }
    closedir(d);
    return files;
}

}  // namespace partsfixture
