// Model storage: the blocks, the per-step references and the numbering of
// the quantity and parameter tables, for a small model and at the limits.
#include "modeltest.h"

#include "lsoda/lsoda.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

using Storage = ModelTest;

// The fixture's SetUp has already allocated the storage and filled the kinetic types, so the test
// starts from a ready model and goes on to free and allocate again.
TEST_F(Storage, AllocateAndFree) {
    EXPECT_EQ(model.ktype_table.size(), 35u);
    EXPECT_NE(model.kconst[0], nullptr);
    EXPECT_NE(model.stepmet[0], nullptr);
    // Only step 0 has a base address at this point. The references of later steps depend on the
    // kinetic types of the steps before them, so they stay null until the sizing calls have run.
    for (int s = 1; s < MAXSTEP; ++s) {
        EXPECT_EQ(model.kconst[s], nullptr);
        EXPECT_EQ(model.stepmet[s], nullptr);
    }
    freeModelStorage(model);
    EXPECT_TRUE(model.ktype_table.empty());
    EXPECT_TRUE(model.kconst_block.empty());
    // This pointer refers into kconst_block, so it would dangle if it were not reset once the
    // block is emptied.
    EXPECT_EQ(model.kconst[0], nullptr);
    EXPECT_TRUE(model.vartab.empty());
    EXPECT_EQ(allocateModelStorage(model), 0);
}

// A type without constants (code 0 here) takes no room: its reference equals the next step's.
TEST_F(Storage, PerStepReferences) {
    // Set by hand, since no file is loaded here.
    model.nsteps = 3;
    model.nktypes = 35;
    model.ktype[0] = 3;   // one constant, one substrate, one product
    model.ktype[1] = 0;   // nothing
    model.ktype[2] = 23;  // five constants, substrate, product, modifier
    ASSERT_EQ(sizeKineticConstants(model), 0);
    ASSERT_EQ(sizeStepMetabolites(model), 0);
    // Counts are 1 + 0 + 5 constants and 2 + 0 + 3 participants, so the three steps start at
    // offsets 0, 1, 1 in the constants and 0, 2, 2 in the participants.
    EXPECT_EQ(model.nconst, 6);
    EXPECT_EQ(model.kconst[0], model.kconst_block.data());
    EXPECT_EQ(model.kconst[1], model.kconst[0] + 1);
    EXPECT_EQ(model.kconst[2], model.kconst[1]);
    EXPECT_EQ(model.nstepmet, 5);
    EXPECT_EQ(model.stepmet[1], model.stepmet[0] + 2);
    EXPECT_EQ(model.stepmet[2], model.stepmet[1]);
}

// constantName walks the NUL-separated names.
TEST_F(Storage, ConstantNames) {
    const KineticType& t = model.ktype_table[25];
    ASSERT_EQ(t.nconstants, 6);
    EXPECT_STREQ(constantName(t, 0), "Kms");
    // Ki is a prefix of the name after it, so an exact match also shows that the walk stops at the
    // right NUL.
    EXPECT_STREQ(constantName(t, 4), "Ki");
    EXPECT_STREQ(constantName(t, 5), "Ki'");
}

// 45 x 45 with two constants per step: the boundaries of every group of the
// quantity table and of the parameter table.
TEST_F(Storage, NumberingAtTheLimits) {
    model.nmetab = 45;
    model.nsteps = 45;
    model.nktypes = 35;
    for (int s = 0; s < 45; ++s) model.ktype[s] = 4;
    // Sizing comes first because the quantity table stores the addresses of the constants, and
    // kconst is null beyond step 0 until then.
    ASSERT_EQ(sizeKineticConstants(model), 0);
    ASSERT_EQ(buildQuantityTables(model, integ), 0);
    const int NC = 90;
    // The sum is 6308. The assertion stops the test on a mismatch, before the fixed indexes below
    // could run past the end of the table.
    ASSERT_EQ(model.nvar, 2 * 45 + 45 + NC + 2 * 2025 + 2025 + 8);
    ASSERT_EQ(model.nparam, 45 + NC + 4);
    const auto& v = model.vartab;
    EXPECT_EQ(v[0], &model.x0[0]);
    EXPECT_EQ(v[44], &model.x0[44]);
    EXPECT_EQ(v[45], &model.x[0]);
    EXPECT_EQ(v[89], &model.x[44]);
    EXPECT_EQ(v[90], &model.flux[0]);
    EXPECT_EQ(v[134], &model.flux[44]);
    EXPECT_EQ(v[135], &model.kconst[0][0]);
    EXPECT_EQ(v[136], &model.kconst[0][1]);
    EXPECT_EQ(v[137], &model.kconst[1][0]);
    EXPECT_EQ(v[224], &model.kconst[44][1]);
    // Matrices are laid out row by row: elast[i][j] sits at 225 + 45 * i + j, so elast[1][0] is at
    // 270 and elast[44][44] at 2249, just before ccc begins.
    EXPECT_EQ(v[225], &model.elast[0][0]);
    EXPECT_EQ(v[226], &model.elast[0][1]);
    EXPECT_EQ(v[270], &model.elast[1][0]);
    EXPECT_EQ(v[2249], &model.elast[44][44]);
    EXPECT_EQ(v[2250], &model.ccc[0][0]);
    EXPECT_EQ(v[2251], &model.ccc[0][1]);
    EXPECT_EQ(v[4274], &model.ccc[44][44]);
    EXPECT_EQ(v[4275], &model.fcc[0][0]);
    EXPECT_EQ(v[6299], &model.fcc[44][44]);
    const double* tail[] = {&model.tend, &model.stat_nst, &model.stat_nfe, &model.stat_nje,
                            &integ.hu,   &model.reltol,   &model.abstol,   &model.ssres};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[6300 + i], tail[i]) << i;

    const auto& p = model.param;
    EXPECT_EQ(p[0].value, &model.x0[0]);
    EXPECT_EQ(p[44].value, &model.x0[44]);
    EXPECT_EQ(p[45].value, &model.kconst[0][0]);
    EXPECT_EQ(p[134].value, &model.kconst[44][1]);
    EXPECT_EQ(p[135].value, &model.tend);
    EXPECT_EQ(p[136].value, &model.reltol);
    EXPECT_EQ(p[137].value, &model.abstol);
    EXPECT_EQ(p[138].value, &model.ssres);
    // One slot for each of the 45 + 90 + 4 parameters.
    EXPECT_EQ(model.scanidx.size(), 139u);
    EXPECT_EQ(model.linkidx.size(), 139u);
}

// A chain of 45 steps through 44 internal metabolites to one external: the
// loader fills every table at the limits.
TEST_F(Storage, ChainAtTheLimitsLoads) {
    const int M = 45, S = 45;
    std::ostringstream f;
    f << "version 2.05\nLong chain\n" << S << " " << M << "\n";
    for (int m = 0; m < M; ++m) {
        // Step j makes metabolite j and uses metabolite j - 1. Step 0 therefore has no substrate,
        // and the last row holds a single 1.
        for (int j = 0; j < S; ++j) f << (j ? " " : "") << (j == m ? 1 : j == m + 1 ? -1 : 0);
        f << "\n";
    }
    f << "1 0 supply\n";
    for (int j = 1; j < S - 1; ++j) f << "4 0 step " << j << "\n";
    f << "3 0 drain\n";
    // Metabolite numbers count from 1 here, with substrates negative and sub = 0 meaning none:
    // loopRow(0, 1) starts "1 0", loopRow(44, 45) starts "-44 45". Zeros fill the row up to
    // MAXSLOT.
    auto loopRow = [&f](int sub, int prod) {
        f << (sub ? -sub : prod) << " " << (sub ? prod : 0);
        for (int k = 2; k < MAXSLOT; ++k) f << " 0";
        f << "\n";
    };
    loopRow(0, 1);
    for (int j = 1; j < S; ++j) loopRow(j, j + 1);
    for (int j = 0; j < S; ++j) {
        for (int m = 0; m < M; ++m) f << (m ? " " : "") << 0;
        f << "\n";
    }
    for (int m = 0; m < M; ++m) f << (m < M - 1 ? 1 : 0) << " M" << m << "\n";
    f << "supply 1\n";
    // The label need not repeat the step name, but each type 4 step needs its two constants.
    for (int j = 1; j < S - 1; ++j) f << "s 1 0.5\n";
    f << "drain 1\n";
    for (int m = 0; m < M; ++m) f << "0\n";
    f << "mM s\n0 1 100 10.0 1e-6 1e-12 1e-9 12 5 1\n1 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nchain.dat\n0 0 0 0 0\n";
    ASSERT_EQ(load(f.str()), 0);
    EXPECT_EQ(model.nint, 44);
    // Each internal metabolite is made by a step of its own, so the 44 balances are linearly
    // independent.
    EXPECT_EQ(model.nindep, 44);
    EXPECT_EQ(model.nsteps, 45);
    EXPECT_EQ(model.nconst, 1 + 43 * 2 + 1);
    EXPECT_EQ(model.nvar, 2 * 45 + 45 + model.nconst + 2 * 2025 + 2025 + 8);
    EXPECT_EQ(model.loopmat[44][0], -44);
    EXPECT_EQ(model.loopmat[44][1], 45);
    EXPECT_EQ(model.metname[44], "M44");
}

}  // namespace
