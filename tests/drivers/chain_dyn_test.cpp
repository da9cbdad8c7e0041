// The time course of a 44-equation reversible Michaelis-Menten chain (the
// largest chain a simulation file holds: 45 metabolites, 45 steps) through the
// real executable, against the committed reference run of the same equations
// (tools/reference/lsoda_reference.py, problem mm_chain44). The time-course
// file carries 17 significant digits, so every concentration at every output
// time must equal the reference exactly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int N = 44;  // internal metabolites S1..S44; P (external) is metabolite 44

std::string zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " 0" : "0";
    return s;
}

// X0 = 10 -> S1 (user-defined law with X0 as a constant) -> ... -> S44 -> P,
// every link reversible Michaelis-Menten, Vf = 10, Vr = 1, Kms = Kmp = 1.
std::string chainModel() {
    std::ostringstream f;
    f << "version 2.05\nMichaelis-Menten chain of 44 equations\n45 45\n";
    for (int m = 0; m <= N; ++m) {  // stoichiometry: metabolite m is made by step m, used by step m + 1
        for (int s = 0; s <= N; ++s) f << (s ? " " : "") << (s == m ? 1 : s == m + 1 ? -1 : 0);
        f << "\n";
    }
    f << "35 0 supply\n";
    for (int s = 1; s <= N; ++s) f << "22 0 E" << s << "\n";
    f << "1 " << zeros(19) << "\n";
    for (int s = 1; s <= N; ++s) f << -s << " " << s + 1 << " " << zeros(18) << "\n";
    for (int s = 0; s <= N; ++s) f << zeros(45) << "\n";
    for (int m = 0; m < N; ++m) f << "1 S" << m + 1 << "\n";
    f << "0 P\n";
    f << "\fsource\n12 4 1 3 0 1 0 0\n"
         "F 43 1 0,O 47 2 3,O 45 4 5,O 43 6 7,O 42 8 9,O 42 7 10,O 43 11 8,I 2 0 0,I 0 0 0,I 1 0 0,"
         "I 3 0 0,N 0 0 0,\n0 X0\n0 Vf\n2 P\n0 Vr\n1\n";
    f << "supply 10.0 10.0 1.0\n";
    for (int s = 1; s <= N; ++s) f << "E" << s << " 1.0 1.0 10.0 1.0\n";
    for (int m = 0; m <= N; ++m) f << "0.0\n";
    f << "mM s\n0 1 100 100.0 1e-6 1e-12 1e-9 12 5 0\n0 0 0 0 0 0 0\n0 0 24 2 0 0 0 0 0\nchain.dat\n"
         "0 0 0 0 0\n";
    return f.str();
}

std::vector<std::vector<double>> rows(const std::string& text, const std::string& tag) {
    std::vector<std::vector<double>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        if (!tag.empty()) {
            std::string first;
            if (!(l >> first) || first != tag) continue;
        }
        std::vector<double> v;
        for (std::string cell; l >> cell;) v.push_back(std::stod(cell));
        if (!v.empty()) out.push_back(v);
    }
    return out;
}

}  // namespace

TEST(ChainTimeCourse, EqualsTheReferenceAtEveryOutputTime) {
    TempDir dir;
    writeFile(dir.file("chain.sim"), chainModel());
    writeFile(dir.file("list"), "chain\n");
    const ProcessResult r = runEnzolt({"list"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto dyn = rows(readFile(dir.file("chain.dyn")), "");
    // out tout istate nst nfe nje nqu mused hu tcur y1..y44
    const auto ref = rows(readFile(sourcePath("tests/drivers/data/mm_chain44.ref")), "out");
    ASSERT_EQ(ref.size(), 101u);
    ASSERT_EQ(dyn.size(), 102u);  // t = 0, the 100 output times and the final line at 101
    for (size_t k = 0; k < ref.size(); ++k) {
        const auto& line = dyn[k + 1];
        ASSERT_EQ(line.size(), 1u + N + (N + 1)) << "line " << k + 1;
        EXPECT_EQ(line[0], ref[k][0]);
        for (int i = 0; i < N; ++i) EXPECT_EQ(line[1 + i], ref[k][9 + i]) << "t = " << line[0] << ", S" << i + 1;
    }
}
