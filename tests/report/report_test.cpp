// The report writers on a model filled by hand: every section in its exact
// layout, written out from the layout rules. The date of the time stamp is
// masked; its form is checked on its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <ctime>
#include <string>

#include "batch/filelist.h"
#include "base/runstate.h"
#include "kinetics/binding.h"
#include "lsoda/lsoda.h"
#include "model/model.h"
#include "support/masks.h"
#include "report/report.h"
#include "support/simtext.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

// Declared ahead of the fixture because SetUp calls it; the definition has to follow the globals
// that it fills.
void handModel();

// Runs in a fresh folder, so that the report is named "model.txt" there.
class ReportTest : public ::testing::Test {
  protected:
    // The folder change comes before anything is written, since the report name is relative and
    // has to land in dir_. Filling the model anew for each test undoes the options, fluxes and
    // file name that an earlier test changed in the globals.
    void SetUp() override {
        ASSERT_TRUE(getcwd(saved_.data(), saved_.size()));
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        simtext::prepare();
        handModel();
    }
    // Leaves the temporary folder while dir_ still exists: gtest runs TearDown before it destroys
    // the fixture and its members.
    void TearDown() override { ASSERT_EQ(chdir(saved_.data()), 0); }
    std::string report() const { return masks::date(readFile(dir_.file("model.txt"))); }

  private:
    TempDir dir_;
    // getcwd returns null when the path does not fit, which fails the assertion in SetUp before
    // the folder is changed.
    std::array<char, 4096> saved_{};
};

// Shared by both steps: v1 reads Km and V from index 0 on, "second step" reads k1 and k2 from
// index 2 on. The model keeps pointers into this array, so it needs static lifetime.
std::array<double, 4> constants = {0.1, 2.5, 3.0, -4e-5};

std::string simFile;  // the simulation file the report belongs to

// Rate law for both steps. It ignores the concentrations and returns the stored flux, so a rate
// obtained through ratefn agrees with model.flux, also after a test has changed the fluxes.
double fluxRate(const KineticsContext& c, double*, int s) { return c.model.flux[s]; }

// Positions: 0 Substrate_long (independent), 1 P, 2 Q, 3 R (dependent,
// conservation coefficients 1 and 1, -0.5 and 2, 2 and -1), 4 X external.
// Steps: v1 (Michaelis-Menten), "second step" (reversible mass action).
void handModel() {
    // Set here and not only at the definition, because TimeStampBox replaces the name.
    simFile = "model.sim";
    model.title = "Hand model";
    model.nmetab = 5;
    model.nint = 4;
    model.nindep = 1;
    model.ncons = 3;
    model.nsteps = 2;
    const char* names[] = {"Substrate_long", "P", "Q", "R", "X"};
    for (int m = 0; m < 5; ++m) {
        model.metname[m] = names[m];
        model.metstatus[m] = m < 4 ? 1 : 0;
    }
    model.stepname[0] = "v1";
    model.stepname[1] = "second step";
    model.ktype[0] = 21;
    model.ktype[1] = 4;
    model.kconst[0] = &constants[0];
    model.kconst[1] = &constants[2];
    model.stoi_red = {};
    model.stoi_red[0][0] = 1.0f;
    model.stoi_red[0][1] = -1.0f;
    model.redinv = {};
    // Identity first, then the entries below the diagonal in column 0, which belong to the three
    // dependent metabolites.
    for (int i = 0; i < 4; ++i) model.redinv[i][i] = 1.0f;
    model.redinv[1][0] = -1.0f;
    // Printed as 0 in kStructure: the matrix columns show no decimals, and a half is rounded to
    // the even number.
    model.redinv[2][0] = 0.5f;
    model.redinv[3][0] = -2.0f;
    model.conserv = {};
    model.conserv[1][0] = 1.0f;
    model.conserv[1][1] = 1.0f;
    model.conserv[1][4] = 5.0f;  // an external position: never printed
    model.conserv[2][0] = -0.5f;
    model.conserv[2][2] = 2.0f;
    model.conserv[3][0] = 2.0f;
    model.conserv[3][3] = -1.0f;
    model.contotal = {};
    model.contotal[1] = 3.0;
    // The 1e-10 is lost in the printed -0.25. It also checks the tolerance in the steady-state
    // section: there the sum from xss is -0.5 * 0.5 + 2 * 0 = -0.25, and this tiny difference from
    // the total must not be marked BOGUS.
    model.contotal[2] = -0.25 + 1e-10;
    // Deliberately at odds with xss, where 2 * 0.5 - (-1) = 2, so the third relationship is marked
    // BOGUS in kSolution.
    model.contotal[3] = -0.5;
    model.conc_unit = "mM";
    model.time_unit = "s";
    model.ssres = 1e-9;
    model.tend = 10.0;
    model.x0 = {1.0, 2.0, 0.0, 0.0, 7.0};
    // The negative value of R brings out the BOGUS mark in the integration section; xss does the
    // same for the solution.
    model.x = {0.5, 2.5, 0.0, -1e-3, 7.0};
    model.xss = {0.5, 2.5, 0.0, -1.0, 7.0};
    model.tt = {1.5, 0.0, 2.0, 3.0, 0.0};
    // The 999 must not reach the report: kSolution expects a rate of 0 for the external X.
    model.dxdt = {1e-12, -2e-12, 0.0, 0.0, 999.0};  // position 4: left by an earlier model
    // The first flux is above ssres, which gives the title STEADY STATE. The zero flux of the
    // second step drives the infinite and undefined cases of the scaled coefficients.
    model.flux = {2.0, 0.0};
    ratefn[0] = fluxRate;
    ratefn[1] = fluxRate;
    model.elast = {};
    model.elast[0][0] = 0.8;
    model.elast[0][4] = 0.1;
    model.elast[1][1] = -0.3;
    model.ccc = {};
    // Rows are the four internal metabolites, columns the two steps.
    const double ccc[4][2] = {{0.25, -0.25}, {1.0, 2.0}, {3.0, 4.0}, {0.5, -0.5}};
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 2; ++j) model.ccc[m][j] = ccc[m][j];
    model.fcc = {};
    model.fcc[0][0] = 0.6;
    model.fcc[0][1] = 0.4;
    model.fcc[1][0] = 1.5;
    model.fcc[1][1] = -0.5;
    model.opt_append = 0;
    model.opt_trace = 1;
    model.rep_structure = 1;
    model.rep_abselast = 1;
    model.rep_logelast = 1;
    model.rep_unscaledcc = 1;
    model.rep_scaledcc = 1;
    // Order 2 and method 2 come out as "2nd order gear" in kTechnical.
    integ.nqu = 2;
    integ.mused = 2;
    integ.nst = 123;
    integ.nfe = 456;
    integ.nje = 7;
    integ.hu = 0.0123;
}

// The widest line has 36 characters, and a star and a space on each side make the box 40 wide. The
// date line holds the text that masks::date puts in place of the real date.
const std::string kBox =
    "****************************************\n"
    "* ENZOLT 2.0 pc (c) the ENZOLT authors *\n"
    "*             release 2.08             *\n"
    "*       Www Mmm dd hh:mm:ss yyyy       *\n"
    "*              model.txt               *\n"
    "****************************************\n";

// Row names are cut to 10 characters, while the step key gives full names. The reduced matrix has
// one row because nindep is 1; the inverse covers the nint = 4 internal metabolites.
const std::string kStructure =
    "\nREDUCED STOICHEIOMETRY MATRIX\n"
    "\nkey for step (column) numbers:"
    "\n 0 - v1"
    "\n 1 - second step"
    "\n               0   1  \n"
    "           ----------\n"
    "Substrate_ |   1  -1 \n"
    "\nINVERSE OF THE REDUCTION MATRIX\n"
    "\n               0   1   2   3  \n"
    "           ------------------\n"
    "Substrate_ |   1   0   0   0 \n"
    "P          |  -1   1   0   0 \n"
    "Q          |   0   0   1   0 \n"
    "R          |  -2   0   0   1 \n";

// Zero coefficients are left out and a magnitude of 1 is not written. A leading minus takes the
// place of the two-space indent.
const std::string kConservation =
    "\nCONSERVATION RELATIONSHIPS\n"
    "  [Substrate_long] + [P] = 3 mM\n"
    "- 0.5*[Substrate_long] + 2.0*[Q] = -0.25 mM\n"
    "  2.0*[Substrate_long] - [R] = -0.5 mM\n";

const std::string kParameters =
    "\nKINETIC PARAMETERS\n"
    "v1 (Michaelis-Menten)\n"
    " Km =  1.0000e-01\n"
    " V =  2.5000e+00\n"
    "second step (mass action)\n"
    " k1 =  3.0000e+00\n"
    " k2 = -4.0000e-05\n";

const std::string kIntegration =
    "\nRESULTS OF INTEGRATION (after 1.00e+01 s)\n"
    "[Substrate_long] initial =  1.000000e+00 mM, final =  5.000000e-01 mM\n"
    "[P] initial =  2.000000e+00 mM, final =  2.500000e+00 mM\n"
    "[Q] initial =  0.000000e+00 mM, final =  0.000000e+00 mM\n"
    "[R] initial =  0.000000e+00 mM, final = -1.000000e-03 mM BOGUS!\n"
    "[X] initial =  7.000000e+00 mM, final =  7.000000e+00 mM\n"
    "J(v1) =  2.000000e+00 mM/s\n"
    "J(second step) =  0.000000e+00 mM/s\n";

// The right-hand sides of the relationships are recomputed from xss, not copied from contotal: the
// third shows 2 where the header shows -0.5.
const std::string kSolution =
    "\nSTEADY STATE SOLUTION\n"
    "[Substrate_long] =  5.000000e-01 mM, tt =  1.500000e+00 s, rate =  1.000e-12 mM/s\n"
    "[P] =  2.500000e+00 mM, tt =  0.000000e+00 s, rate = -2.000e-12 mM/s\n"
    "[Q] =  0.000000e+00 mM, tt =  2.000000e+00 s, rate =  0.000e+00 mM/s\n"
    "[R] = -1.000000e+00 mM, tt =  3.000000e+00 s, rate =  0.000e+00 mM/s BOGUS!\n"
    "[X] =  7.000000e+00 mM, tt =  0.000000e+00 s, rate =  0.000e+00 mM/s\n"
    "  [Substrate_long] + [P] = 3 mM\n"
    "- 0.5*[Substrate_long] + 2.0*[Q] = -0.25 mM\n"
    "  2.0*[Substrate_long] - [R] = 2 mM BOGUS!\n"
    "J(v1) =  2.000000e+00 mM/s\n"
    "J(second step) =  0.000000e+00 mM/s\n";

// Only non-zero elasticities are listed, external metabolites included. The logarithmic value is
// the absolute one times concentration over rate: 0.8 * 0.5 / 2 = 0.2 for the substrate and 0.1 *
// 7 / 2 = 0.35 for X. The second step has rate 0, hence infinity.
const std::string kElasticities =
    "\nABSOLUTE ELASTICITIES\n"
    "ae(v1,[Substrate_long]) = 8.0000e-01  ae(v1,[X]) = 1.0000e-01  \n"
    "ae(second step,[P]) =-3.0000e-01  \n"
    "\nLOGARITHMIC ELASTICITIES\n"
    " e(v1,[Substrate_long]) = 2.0000e-01   e(v1,[X]) = 3.5000e-01  \n"
    " e(second step,P) = infinity  \n";

const std::string kUnscaledConcentrationControl =
    "\nCONCENTRATION CONTROL COEFFICIENTS (unscaled)\n"
    "\nSubstrate_long\n"
    "C([Substrate_long],J(v1)) =  2.5000e-01\n"
    "C([Substrate_long],J(second step)) = -2.5000e-01\n"
    "\nP\n"
    "C([P],J(v1)) =  1.0000e+00\n"
    "C([P],J(second step)) =  2.0000e+00\n"
    "\nQ\n"
    "C([Q],J(v1)) =  3.0000e+00\n"
    "C([Q],J(second step)) =  4.0000e+00\n"
    "\nR\n"
    "C([R],J(v1)) =  5.0000e-01\n"
    "C([R],J(second step)) = -5.0000e-01\n";

// Each value is the unscaled one times flux over concentration: 0.25 * 2 / 0.5 = 1 for the
// substrate, 1 * 2 / 2.5 = 0.8 for P, 0.5 * 2 / -1 = -1 for R. Q has concentration 0, so nothing
// is defined. The zero flux gives -0.25 * 0 / 0.5 = -0.0, whose sign is printed; for R two
// negative signs cancel.
const std::string kScaledConcentrationControl =
    "\nCONCENTRATION CONTROL COEFFICIENTS (scaled)\n"
    "\nSubstrate_long\n"
    "C([Substrate_long],J(v1)) =  1.0000e+00\n"
    "C([Substrate_long],J(second step)) = -0.0000e+00\n"
    "\nP\n"
    "C([P],J(v1)) =  8.0000e-01\n"
    "C([P],J(second step)) =  0.0000e+00\n"
    "\nQ\n"
    "C([Q],J(v1)) = not defined\n"
    "C([Q],J(second step)) = not defined\n"
    "\nR\n"
    "C([R],J(v1)) = -1.0000e+00\n"
    "C([R],J(second step)) =  0.0000e+00\n";

// Scaling multiplies by the flux of the column's step over the flux of the row's step: 0.6 * 2 / 2
// = 0.6 and 0.4 * 0 / 2 = 0. In the second block the divisor is 0, so 1.5 * 2 / 0 is infinity and
// -0.5 * 0 / 0 is not defined.
const std::string kFluxControl =
    "\nFLUX CONTROL COEFFICIENTS (unscaled)\n"
    "\nv1\n"
    "C(J(v1),v1) =  6.0000e-01\n"
    "C(J(v1),second step) =  4.0000e-01\n"
    "\nsecond step\n"
    "C(J(second step),v1) =  1.5000e+00\n"
    "C(J(second step),second step) = -5.0000e-01\n"
    "\nFLUX CONTROL COEFFICIENTS (scaled)\n"
    "\nv1\n"
    "C(J(v1),v1) =  6.0000e-01\n"
    "C(J(v1),second step) =  0.0000e+00\n"
    "\nsecond step\n"
    "C(J(second step),v1) = infinity\n"
    "C(J(second step),second step) = not defined\n";

// The section starts its lines with a newline instead of ending them, so the report ends without
// one.
const std::string kTechnical =
    "\n\nTECHNICAL INFORMATION"
    "\nlast ODE integration method used: 2nd order gear "
    "\nnumber of steps taken: 123 "
    "\nnumber of function evaluations: 456 "
    "\nnumber of jacobian evaluations: 7   "
    "\nlast step size used: 1.23e-02";

TEST_F(ReportTest, EverySectionOfARun) {
    // The header goes first: it is the call that takes the simulation file name, and with
    // opt_append 0 it starts the report afresh.
    reportHeader(testEngine(), simFile);
    reportIntegration(testEngine());
    reportSteadyState(testEngine(), 0, 0);
    reportTechnical(testEngine());
    EXPECT_EQ(repfile, "model.txt");
    EXPECT_EQ(report(), kBox + "\nHand model\n" + kStructure + kConservation + kParameters + kIntegration + kSolution +
                            kElasticities + kUnscaledConcentrationControl + kScaledConcentrationControl + kFluxControl +
                            kTechnical);
}

// Structure off: the conservation relationships stay; none at all has its note.
TEST_F(ReportTest, HeaderWithoutStructure) {
    model.rep_structure = 0;
    reportHeader(testEngine(), simFile);
    EXPECT_EQ(report(), kBox + "\nHand model\n" + kConservation + kParameters);
    model.ncons = 0;
    // With opt_append still 0 this replaces the first report, so a single box is expected.
    reportHeader(testEngine(), simFile);
    EXPECT_EQ(report(), kBox + "\nHand model\n" + "\nNO CONSERVATION RELATIONSHIPS\n" + kParameters);
}

// The concentration-control matrix was not invertible: no coefficient
// sections; no options: the solution alone.
TEST_F(ReportTest, SteadyStateSectionsByOptions) {
    reportHeader(testEngine(), simFile);
    reportSteadyState(testEngine(), 0, 1);
    EXPECT_EQ(report(), kBox + "\nHand model\n" + kStructure + kConservation + kParameters + kSolution + kElasticities);
    // The last argument is 0 again below, so here the options alone remove the coefficient
    // sections.
    model.rep_structure = model.rep_abselast = model.rep_logelast = 0;
    model.rep_unscaledcc = model.rep_scaledcc = 0;
    reportHeader(testEngine(), simFile);
    reportSteadyState(testEngine(), 0, 0);
    EXPECT_EQ(report(), kBox + "\nHand model\n" + kConservation + kParameters + kSolution);
}

// No step rate above ssres (negative rates do not count): an equilibrium.
TEST_F(ReportTest, EquilibriumTitle) {
    model.rep_abselast = model.rep_logelast = model.rep_unscaledcc = model.rep_scaledcc = 0;
    // 1e-9 equals ssres and so is not above it; -5 would count if the magnitude were compared.
    model.flux = {1e-9, -5.0};
    reportHeader(testEngine(), simFile);
    reportSteadyState(testEngine(), 0, 0);
    const std::string text = report();
    EXPECT_NE(text.find("\nEQUILIBRIUM SOLUTION\n[Substrate_long] = "), std::string::npos);
    EXPECT_EQ(text.find("STEADY STATE"), std::string::npos);
}

TEST_F(ReportTest, NoSteadyState) {
    // Indexed by the second argument of reportSteadyState. Entry 0 is a filler, since 0 means a
    // solution was found; code 4 prints no reason line.
    const char* reasons[] = {"", "\nstuck in local minimum ", "\nno convergence ", "\nsingular jacobian ", ""};
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        model.opt_append = 0;
        reportHeader(testEngine(), simFile);
        reportSteadyState(testEngine(), r, 0);
        // The time reads 1e+10 although tend is 10. Fluxes have no unit here, and the
        // relationships, elasticities and control coefficients are absent even though their
        // options are on.
        EXPECT_EQ(report(), kBox + "\nHand model\n" + kStructure + kConservation + kParameters +
                                "\n**** NO STEADY-STATE! ****\n" + reasons[r] + "after 1e+10 s\n" +
                                "[Substrate_long] =  5.000000e-01 mM, tt =  1.500000e+00 s, rate =  1.000e-12 mM/s\n"
                                "[P] =  2.500000e+00 mM, tt =  0.000000e+00 s, rate = -2.000e-12 mM/s\n"
                                "[Q] =  0.000000e+00 mM, tt =  2.000000e+00 s, rate =  0.000e+00 mM/s\n"
                                "[R] = -1.000000e+00 mM, tt =  3.000000e+00 s, rate =  0.000e+00 mM/s BOGUS!\n"
                                "[X] =  7.000000e+00 mM, tt =  0.000000e+00 s, rate =  0.000e+00 mM/s\n"
                                "J(v1) =  2.000000e+00\n"
                                "J(second step) =  0.000000e+00\n");
    }
}

// Appending: every run opens with an empty line and its own box; the
// floating-point error section ends an abandoned run.
TEST_F(ReportTest, AppendedRunsAndFloatingPointError) {
    model.rep_structure = 0;
    reportHeader(testEngine(), simFile);
    // Switched on only after the first header, which has to start the file without a leading empty
    // line.
    model.opt_append = 1;
    reportHeader(testEngine(), simFile);
    fpErrorText = "Floating point divide by zero";
    fpErrorCode = 131;
    reportFpErrorSection(testEngine());
    const std::string head = kBox + "\nHand model\n" + kConservation + kParameters;
    EXPECT_EQ(report(), head + "\n" + head + "\n\nFLOATING-POINT ERROR\nFloating point divide by zero: (131)\n");
}

// The box is as wide as its longest line; the date is the 24-character
// local date and time of now.
TEST_F(ReportTest, TimeStampBox) {
    simFile = "a-simulation-file-with-a-long-name.sim";
    const std::time_t before = std::time(nullptr);
    reportHeader(testEngine(), simFile);
    const std::time_t after = std::time(nullptr);
    // Read directly, not through report(), which would open model.txt and mask the date under
    // test.
    const std::string text = readFile("a-simulation-file-with-a-long-name.txt");
    // The file name has 38 characters, plus 4 for the frame: 42, or 43 with the newline, over six
    // lines.
    const std::string rule(42, '*');
    const std::string box = text.substr(0, 6 * 43);
    std::string dates;
    // The header may have been written in any second between the two clock readings, so each is
    // tried and one match is enough.
    for (std::time_t t = before; t <= after; ++t) {
        char date[32];
        // The day is padded with a space, which keeps the length at 24 on single-digit days too.
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", std::localtime(&t));
        dates += date;
        EXPECT_EQ(std::string(date).size(), 24u);
        if (box == rule + "\n" + "*  ENZOLT 2.0 pc (c) the ENZOLT authors  *\n" +
                       "*              release 2.08              *\n" + "*        " + date + "        *\n" +
                       "* a-simulation-file-with-a-long-name.txt *\n" + rule + "\n")
            return;
    }
    // Reached only when no second matched; the message shows the box and the dates tried.
    ADD_FAILURE() << box << "\nnone of: " << dates;
}

}  // namespace
