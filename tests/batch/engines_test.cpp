// The recipes of docs/scans-at-scale.md run as documented: GNU parallel on
// this machine, and a Slurm job array on a one-node cluster that the test
// starts and stops. Both must give the files of the whole run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "partsfixture.h"
#include "support/testsupport.h"

using namespace partsfixture;

namespace {

// The fenced block that follows the marker line "<!-- marker -->".
std::string docBlock(const std::string& marker) {
    const std::string doc = readFile(sourcePath("docs/scans-at-scale.md"));
    const size_t at = doc.find("<!-- " + marker + " -->");
    if (at == std::string::npos) return "";
    const size_t open = doc.find("```sh\n", at);
    const size_t close = doc.find("```", open + 6);
    return doc.substr(open + 6, close - open - 6);
}

bool onPath(const std::string& program) {
    return runProcess("/bin/sh", {"-c", "command -v " + program}, "/").status == 0;
}

std::string enzoltFolder() {
    const std::string exe = ENZOLT_EXE;
    return exe.substr(0, exe.rfind('/'));
}

std::string pathWithEnzolt() { return "PATH=" + enzoltFolder() + ":" + std::getenv("PATH"); }

// The batch under the recipes' list name, and the whole run beside it.
void prepare(const TempDir& whole, const TempDir& parts) {
    for (const TempDir* d : {&whole, &parts}) {
        writeBatch(d->path());
        std::rename(d->file("b.lst").c_str(), d->file("batch.lst").c_str());
    }
    ASSERT_EQ(runEnzolt({"--seed", "1234", "batch.lst"}, whole.path()).status, 0);
}

// Outputs without the recipes' own files (logs, list, job script).
std::map<std::string, std::string> results(const std::string& dir) {
    auto files = outputs(dir);
    for (auto it = files.begin(); it != files.end();) {
        const std::string& n = it->first;
        const bool own = n == "batch.lst" || n == "slices.sbatch" || n == "merge.log" || n == "cluster" ||
                         (n.rfind("slice-", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".log") == 0);
        it = own ? files.erase(it) : std::next(it);
    }
    return files;
}

TEST(Engines, GnuParallelRecipe) {
    if (!onPath("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    const std::string recipe = docBlock("recipe: parallel");
    ASSERT_NE(recipe.find("parallel --will-cite"), std::string::npos);
    TempDir whole, parts;
    prepare(whole, parts);
    const ProcessResult r = runProcess("/bin/sh", {"-ec", recipe}, parts.path(), "", {pathWithEnzolt()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fileExists(parts.file("slice-4.log")));
    EXPECT_EQ(results(parts.path()), results(whole.path()));
}

// Stops the cluster whatever the test's end.
struct Cluster {
    std::string dir;
    ~Cluster() {
        if (!dir.empty()) runProcess("/bin/sh", {sourcePath("tests/batch/engines/cluster.sh"), "stop", dir}, "/");
    }
};

// Run by its own CTest entry with a resource lock (see tests/CMakeLists.txt).
TEST(Engines, DISABLED_SlurmJobArrayTemplate) {
    for (const char* p : {"munged", "slurmctld", "slurmd", "sbatch", "squeue"})
        if (!onPath(p) && !fileExists(std::string("/usr/sbin/") + p))
            GTEST_SKIP() << p << " is not installed (Debian packages slurmctld slurmd slurm-client munge)";
    TempDir whole, parts;
    prepare(whole, parts);
    Cluster cluster;
    cluster.dir = parts.file("cluster");
    const std::string path = "PATH=" + enzoltFolder() + ":/usr/sbin:" + std::getenv("PATH");
    const ProcessResult up =
        runProcess("/bin/sh", {sourcePath("tests/batch/engines/cluster.sh"), "start", cluster.dir}, "/", "", {path});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    const std::string conf = "SLURM_CONF=" + cluster.dir + "/slurm.conf";
    writeFile(parts.file("slices.sbatch"), docBlock("template: slurm"));
    // Every client call is bounded, and so is the wait by the clock (not by
    // a count of calls, which a loaded machine makes slow): a cluster that
    // stops answering or a job that never ends fails the test with what the
    // cluster says instead of running into the test's time limit.
    const ProcessResult sub = runProcess("/bin/sh", {"-ec", "timeout 60 sh -ec '" + docBlock("recipe: slurm") + "'"},
                                         parts.path(), "", {path, conf});
    ASSERT_EQ(sub.status, 0) << sub.out << sub.err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    bool finished = false;
    std::string queue;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        const ProcessResult q = runProcess("/bin/sh", {"-c", "timeout 20 squeue -h"}, parts.path(), "", {path, conf});
        finished = q.status == 0 && q.out.empty();
        queue = q.out + q.err;
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(finished) << "the jobs did not end within 150 s; the queue:\n"
                          << queue << "slice 1's log:\n"
                          << readFile(parts.file("slice-1.log")) << "the controller's log:\n"
                          << readFile(cluster.dir + "/log/slurmctld.log");
    EXPECT_TRUE(fileExists(parts.file("slice-4.log")));
    EXPECT_TRUE(fileExists(parts.file("merge.log")));
    EXPECT_EQ(readFile(parts.file("merge.log")), "");
    EXPECT_EQ(results(parts.path()), results(whole.path()));
}

}  // namespace
