/*
 * Runs a program as a child process for the tests and gives them temporary folders and small file
 * helpers. A run writes the input to a file, redirects the child's three standard streams to files
 * in its own TempDir, waits, then reads the output back before that folder is removed.
 */
#include "support/testsupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input, const std::vector<std::string>& env) {
    // With files instead of pipes, a child that prints a lot cannot block while the parent sits in
    // waitpid.
    TempDir io;
    const std::string inPath = io.file("stdin"), outPath = io.file("stdout"), errPath = io.file("stderr");
    writeFile(inPath, input);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so the paths do not depend on cwd; a relative program path,
        // however, is resolved in cwd.
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        setenv("TZ", "UTC0", 1);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ProcessResult r;
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    // Death by signal 9, for example, gives 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

ProcessResult runEnzolt(const std::vector<std::string>& args, const std::string& cwd, const std::string& input) {
    return runProcess(ENZOLT_EXE, args, cwd, input);
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "enzolt-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps remove_all from throwing file system errors out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string sourcePath(const std::string& relative) { return std::string(ENZOLT_SOURCE_DIR) + "/" + relative; }
