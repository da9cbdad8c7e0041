#pragma once
// Shared test helpers: running the real executable, temporary folders, files.
#include <cstdio>
#include <string>
#include <vector>

struct ProcessResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status (or 128 + signal)
};

// Runs `program args...` in folder `cwd` with `input` on standard input.
// Environment variables in env ("NAME=value") are added; TZ is fixed to UTC0
// unless env sets it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input = "", const std::vector<std::string>& env = {});
// Runs the enzolt executable.
ProcessResult runEnzolt(const std::vector<std::string>& args, const std::string& cwd, const std::string& input = "");

// A fresh empty folder, removed when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// Path of a file under the source tree.
std::string sourcePath(const std::string& relative);

// What writer, called with a scratch stream, wrote into it.
template <typename F>
std::string written(F writer) {
    std::FILE* f = std::tmpfile();
    writer(f);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}
