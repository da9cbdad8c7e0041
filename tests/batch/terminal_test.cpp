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
#include "support/testsupport.h"

using namespace batchrun;

namespace {

struct TerminalRun {
    std::string terminal;  // what the terminal received, without the CR of its line ends
    std::string file;      // what the other stream received
    int status = -1;
};

// Runs enzolt with the stream fd (1 or 2) on a pseudo-terminal and the other
// output stream on a file; the list file names one missing simulation file.
TerminalRun runOnTerminal(int fd) {
    TempDir dir;
    writeFile(dir.file("batch.lst"), "missing\n");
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
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has closed the terminal
        for (ssize_t k = 0; k < n; ++k)
            if (buf[k] != '\r') r.terminal += buf[k];
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.file = readFile(other);
    return r;
}

const std::string clear = "\033[0m\033[2J\033[H";
const std::string cursorQuery = "\033[6n";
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

}  // namespace
