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

#include <cstdlib>
#include <string>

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

TEST(Progress, RedrawnInPlaceOnATerminal) {
    simtext::Sim sim;
    sim.optionsA = "0 1 2 2.0 1e-6 1e-12 1e-9 12 5 0";
    TempDir dir;
    writeFile(dir.file("m.sim"), sim.text());
    writeFile(dir.file("files.lst"), "m.sim\n.\n");
    const std::string out = runOnTerminal(dir.path(), "files.lst");
    const std::string at = "\033[7;1H";
    const std::string expected = "processing m.sim: <query>" + at + "0.00e+00 s" + at + "1.00e+00 s" + at +
                                 "2.00e+00 s" + at + "             " + at + at + "\r\n  - integration completed in ";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

}  // namespace
