// Console control on a terminal: the control sequences go to the stream that
// is a terminal, and none reaches a stream that is not one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "batchrun.h"
#include "simfixture.h"
#include "support/testsupport.h"

using namespace batchrun;

namespace {

struct TerminalRun {
    std::string terminal;  // what the terminal received, without the CR of its line ends
    std::string file;      // what the other stream received
    int status = -1;
};

const std::string cursorQuery = "\033[6n";
const std::string cursorAnswer = "\033[5;3R";  // row 5, column 3 (1-based)

// Runs enzolt with the stream fd (1 or 2) on a pseudo-terminal and the other
// output stream on a file, on a list that names one simulation file (with
// the text sim when it is given). When answer is set, the terminal answers
// every cursor position query.
TerminalRun runOnTerminal(int fd, const std::string& sim = "", bool answer = false) {
    TempDir dir;
    writeFile(dir.file("batch.lst"), sim.empty() ? "missing\n" : "model\n");
    if (!sim.empty()) writeFile(dir.file("model.sim"), sim);
    const std::string other = dir.file("other");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        const int out = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (slave < 0 || out < 0 || in < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(fd == 1 ? slave : out, 1);
        dup2(fd == 2 ? slave : out, 2);
        setenv("TZ", "UTC0", 1);
        execl(ENZOLT_EXE, ENZOLT_EXE, "batch.lst", static_cast<char*>(nullptr));
        _exit(127);
    }
    TerminalRun r;
    char buf[4096];
    size_t answered = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has closed the terminal
        for (ssize_t k = 0; k < n; ++k)
            if (buf[k] != '\r') r.terminal += buf[k];
        for (size_t at; answer && (at = r.terminal.find(cursorQuery, answered)) != std::string::npos;) {
            answered = at + cursorQuery.size();
            EXPECT_EQ(write(master, cursorAnswer.data(), cursorAnswer.size()),
                      static_cast<ssize_t>(cursorAnswer.size()));
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.file = readFile(other);
    return r;
}

const std::string clear = "\033[0m\033[2J\033[H";
const std::string cannotLoad = "\n  * Error in file I/O: unable to load.\n";
const std::string aborted = "\nENZOLT aborted.\n";

TEST(Terminal, StandardOutputOnATerminal) {
    const TerminalRun r = runOnTerminal(1);
    EXPECT_EQ(r.terminal, clear + header + count(1) + cursorQuery + processing("missing.sim") + cannotLoad);
    EXPECT_EQ(r.file, aborted);
    EXPECT_EQ(r.status, 1);
}

TEST(Terminal, StandardErrorOnATerminal) {
    const TerminalRun r = runOnTerminal(2);
    EXPECT_EQ(r.file, header + count(1) + processing("missing.sim") + cannotLoad);
    EXPECT_EQ(r.terminal, clear + cursorQuery + aborted);
    EXPECT_EQ(r.status, 1);
}

// The text without the given control sequence, and how often it was there.
std::string without(const std::string& text, const std::string& sequence, int& count) {
    std::string s = text;
    count = 0;
    for (size_t at; (at = s.find(sequence)) != std::string::npos; ++count) s.erase(at, sequence.size());
    return s;
}

TEST(Terminal, ProgressRedrawnInPlaceWhenTheTerminalAnswers) {
    // A time course with the output times 0, 0.5 and 1: its progress goes to
    // standard error (a file here, so plain text), the cursor moves to the
    // position the terminal reported go to standard output (the terminal).
    SimFixture f;
    f.optionsA = "0 1 2 1.0 1e-6 1e-12 1e-9 12 5 0";
    f.optionsC = "0 0 12 0 0 0 %n 0 0";
    const TerminalRun r = runOnTerminal(1, f.text(), true);
    int queries = 0, moves = 0;
    const std::string plain = without(without(r.terminal, cursorQuery, queries), "\033[5;3H", moves);
    EXPECT_EQ(maskSeconds(plain),
              clear + header + count(1) + processing("model.sim") + "\n  - integration completed in # s, " + "\n");
    EXPECT_GE(queries, 1);
    EXPECT_GE(moves, 1);
    EXPECT_EQ(plain.find('\033', clear.size()), std::string::npos);
    EXPECT_EQ(r.file, allDone);  // no time counter on a file
    EXPECT_EQ(r.status, 0);
}

}  // namespace
