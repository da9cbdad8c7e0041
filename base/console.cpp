#include "base/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace enzolt {

namespace {

// The stream that carries terminal control sequences: standard output when it
// is a terminal, else standard error when that is one, else none at all.
std::FILE* controlStream() {
    static const int chosen = isatty(STDOUT_FILENO) ? 1 : isatty(STDERR_FILENO) ? 2 : 0;
    return chosen == 1 ? stdout : chosen == 2 ? stderr : nullptr;
}

// Asks the controlling terminal for the cursor position ("ESC [ 6 n") and
// parses its answer "ESC [ row ; column R" (1-based).
//   1. open the terminal, switch off line editing and echo;
//   2. send the query, collect the answer up to 'R' (at most 200 ms);
//   3. restore the terminal settings and parse.
bool queryCursor(int& column, int& row) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        close(fd);
        return false;
    }
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    char answer[32] = {};
    size_t len = 0;
    if (write(fd, "\033[6n", 4) == 4) {
        pollfd p{fd, POLLIN, 0};
        while (len + 1 < sizeof answer && poll(&p, 1, 200) > 0) {
            char c;
            if (read(fd, &c, 1) != 1) break;
            answer[len++] = c;
            if (c == 'R') break;
        }
    }
    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
    int r = 0, c = 0;
    if (len == 0 || answer[len - 1] != 'R' || std::sscanf(answer, "\033[%d;%dR", &r, &c) != 2) return false;
    row = r - 1;
    column = c - 1;
    return true;
}

}  // namespace

void beep(const ConsoleState& c) {
    if (!c.quiet) std::fputc('\a', stderr);
}

bool errorIsTerminal(const ConsoleState& c) { return !c.quiet && isatty(STDERR_FILENO) != 0; }

// Default colours, clear the whole screen, cursor to row 0, column 0.
void clearScreen(const ConsoleState& c) {
    std::FILE* f = controlStream();
    if (!f || c.quiet) return;
    std::fflush(stdout);
    std::fputs("\033[0m\033[2J\033[H", f);
    std::fflush(f);
}

void getCursor(ConsoleState& c, int& column, int& row) {
    column = 0;
    row = 0;
    if (!controlStream() || !c.terminalAnswers || c.quiet) return;
    std::fflush(stdout);
    std::fflush(stderr);
    c.cursorKnown = queryCursor(column, row);
    c.terminalAnswers = c.cursorKnown;
}

void setCursor(const ConsoleState& c, int column, int row) {
    std::FILE* f = controlStream();
    if (!f || !c.cursorKnown || c.quiet) return;
    std::fflush(stdout);
    std::fprintf(f, "\033[%d;%dH", row + 1, column + 1);
    std::fflush(f);
}

}  // namespace enzolt
