// The progress of a time course on a terminal: every output time is written
// at the position saved when the time course started, and cleared at its
// end. The program runs on a pseudo-terminal that answers its cursor
// position requests with row 7, column 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/simtext.h"
#include "support/testsupport.h"

namespace {

// Runs the program in dir on a new pseudo-terminal (standard input, output
// and error); returns everything it wrote to the terminal.
std::string runOnTerminal(const std::string& dir, const std::string& list) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
    const std::string slave = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(126);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TZ", "UTC0", 1);
        execl(ENZOLT_EXE, ENZOLT_EXE, list.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        for (size_t at = out.find("\033[6n"); at != std::string::npos; at = out.find("\033[6n", at + 1)) {
            out.replace(at, 4, "<query>");
            if (write(master, "\033[7;1R", 6) != 6) break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return out;
}

// The times drawn at the saved position, in order, and the text after the
// last of them.
std::vector<std::string> drawnTimes(const std::string& out, const std::string& at, std::string& rest) {
    std::vector<std::string> times;
    size_t p = out.find(at);
    while (p != std::string::npos) {
        const size_t from = p + at.size();
        const size_t next = out.find(at, from);
        const std::string cell = out.substr(from, next == std::string::npos ? std::string::npos : next - from);
        if (cell.size() != 10 || cell.compare(8, 2, " s") != 0) {
            rest = out.substr(p);
            break;
        }
        times.push_back(cell);
        p = next;
    }
    return times;
}

TEST(Progress, RedrawnInPlaceOnATerminal) {
    // The first output time is drawn at once, later ones at most every 50 ms,
    // and the last one before the counter is cleared.
    simtext::Sim sim;
    sim.optionsA = "0 1 2 2.0 1e-6 1e-12 1e-9 12 5 0";
    TempDir dir;
    writeFile(dir.file("m.sim"), sim.text());
    writeFile(dir.file("files.lst"), "m.sim\n.\n");
    const std::string out = runOnTerminal(dir.path(), "files.lst");
    const std::string at = "\033[7;1H";
    const size_t start = out.find("processing m.sim: <query>");
    ASSERT_NE(start, std::string::npos) << out;
    std::string rest;
    const std::vector<std::string> times = drawnTimes(out.substr(start), at, rest);
    ASSERT_GE(times.size(), 2u) << out;
    EXPECT_EQ(times.front(), "0.00e+00 s");
    EXPECT_EQ(times.back(), "2.00e+00 s");
    EXPECT_LE(times.size(), 3u);
    EXPECT_EQ(rest.rfind(at + "             " + at + at + "\r\n  - integration completed in ", 0), 0u) << rest;
}

TEST(Progress, AtMostOneRedrawIn50Milliseconds) {
    // 40,000 output intervals of a fast model: drawn every time, the counter
    // would be redrawn 40,001 times.
    simtext::Sim sim;
    sim.optionsA = "0 1 40000 4.0 1e-6 1e-12 1e-9 12 5 0";
    TempDir dir;
    writeFile(dir.file("m.sim"), sim.text());
    writeFile(dir.file("files.lst"), "m.sim\n.\n");
    const auto begin = std::chrono::steady_clock::now();
    const std::string out = runOnTerminal(dir.path(), "files.lst");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const std::string at = "\033[7;1H";
    std::string rest;
    const std::vector<std::string> times = drawnTimes(out.substr(out.find("processing m.sim: ")), at, rest);
    ASSERT_GE(times.size(), 2u) << out.substr(0, 2000);
    EXPECT_EQ(times.front(), "0.00e+00 s");
    EXPECT_EQ(times.back(), "4.00e+00 s");
    EXPECT_LE(static_cast<double>(times.size()), ms / 50.0 + 2.0) << ms << " ms";
}

}  // namespace
