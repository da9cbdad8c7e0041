#pragma once
// The one program-wide model: fixed tables dimensioned to the limits, plus the
// per-model blocks that are re-sized only while a simulation file is loaded.

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "lsoda/lsoda.h"
#include "model/events.h"
#include "model/limits.h"
#include "model/userfunction.h"

namespace enzolt {

// Registry record of one kinetic type (built-in 0..34, user-defined 35 and up).
struct KineticType {
    uint8_t nsubstrates = 0;
    uint8_t nproducts = 0;
    uint8_t nmodifiers = 0;
    uint8_t nconstants = 0;
    const char* name = nullptr;        // type name as the report prints it
    const char* constnames = nullptr;  // nconstants NUL-terminated names, one after another
};

// One scannable parameter (an entry of the parameter table `param`).
struct ScanParameter {
    double* value = nullptr;   // the parameter in the model
    double min = 0.0;          // lower end of the scan range
    double max = 0.0;          // upper end of the scan range
    double span = 0.0;         // max - min, or log10(max) - log10(min) for a log scan
    int16_t intervals = 0;     // grid intervals
    int16_t logscan = 0;       // nonzero: logarithmic scan
    double* master = nullptr;  // linked parameter: the value it follows
    double factor = 0.0;       // linked parameter: factor on the master value
    int16_t linkop = 0;        // 1: value := factor * master; others: no effect
};

using Matrix45d = std::array<std::array<double, MAXMET>, MAXMET>;
using Matrix45f = std::array<std::array<float, MAXMET>, MAXMET>;
using Matrix45s = std::array<std::array<int16_t, MAXMET>, MAXMET>;
using Vector45d = std::array<double, MAXMET>;

// Files with a version number below this one number the quantities of their
// data-column, scan and link lines from x rather than from x0.
constexpr float VERSION_NUMBERED_FROM_ZERO = 2.05f;

struct Model {
    // ---- model header
    std::string title;     // title line, at most 255 characters
    float version = 0.0f;  // number of the "version" line, 0 when absent

    // ---- metabolites (file order unless noted; the loader carries file data
    //      through metorder so that after a load every table is by position)
    int16_t nmetab = 0;
    std::array<std::string, MAXMET> metname;  // at most 20 characters each
    std::array<int16_t, MAXMET> metstatus{};  // nonzero internal; by position after analysis
    Vector45d x0{};                           // initial concentrations
    Vector45d x{};                            // working concentrations

    // ---- steps
    int16_t nsteps = 0;
    std::array<std::string, MAXSTEP> stepname;  // at most 20 characters, may hold blanks
    std::array<int16_t, MAXSTEP> kinetype{};    // type code as read (user codes renumbered 35+k)
    std::array<uint8_t, MAXSTEP> stepflag{};    // second integer of the step line, unused
    std::array<int16_t, MAXSTEP> ktype{};       // kinetic type by step position

    // ---- topology matrices
    Matrix45s stoi{};                                             // [metabolite][step]
    std::array<std::array<int16_t, MAXSLOT>, MAXSTEP> loopmat{};  // [step][slot], -(m+1) substrate, m+1 product
    std::array<std::array<uint8_t, MAXMET>, MAXSTEP> modif{};     // [step][metabolite] modifier ordinal

    // ---- per-model blocks (re-sized at load)
    int nstepmet = 0;
    std::vector<int16_t> stepmet_block;       // all participant lists, step after step
    std::array<int16_t*, MAXSTEP> stepmet{};  // participant list of step s (into stepmet_block)
    int nconst = 0;
    std::vector<double> kconst_block;       // all kinetic constants, step after step
    std::array<double*, MAXSTEP> kconst{};  // constants of step s (into kconst_block)

    // ---- kinetic types and user-defined functions
    std::vector<KineticType> ktype_table;  // indexed by type code
    int16_t nktypes = 0;
    std::list<std::string> ktname_pool;  // constant names of user types (stable storage)
    int16_t nudf = 0;
    std::deque<UserFunction> udf;                // installed functions (stable addresses)
    UserFunction udf_work;                       // definition just parsed
    std::array<int16_t, MAXSTEP> udf_pending{};  // loader scratch

    // ---- task options
    int16_t opt_trace = 0, opt_dyn = 0;
    int32_t npoints = 0;
    double endtime = 0.0, reltol = 0.0, abstol = 0.0, ssres = 0.0;
    int16_t adams_maxord = 0, bdf_maxord = 0, opt_ss = 0;
    int16_t opt_report = 0, rep_structure = 0, rep_b3 = 0, rep_logelast = 0, rep_abselast = 0, rep_scaledcc = 0,
            rep_unscaledcc = 0;
    int16_t opt_dat = 0, dat_sep = 0, dat_colwidth = 0, dat_titles = 0, dat_unscaled = 0, dat_when = 0, ndatcol = 0,
            opt_append = 0, dat_quote = 0;
    std::string datfile;    // data file name
    std::string conc_unit;  // concentration unit
    std::string time_unit;  // time unit
    int16_t scan_mode = 0, scan_samples = 0, nscan = 0, nlink = 0;

    // ---- stoichiometric analysis (position order)
    int16_t nint = 0, next = 0, nindep = 0, ncons = 0;
    std::array<int16_t, MAXMET> metorder{};    // position -> file metabolite index
    std::array<int16_t, MAXSTEP> steporder{};  // position -> file step index
    Matrix45s stoi_an{};                       // stoi with rows and columns by position
    Matrix45f stoi_red{};                      // row-echelon form
    Matrix45f redinv{};                        // elimination multipliers (unit lower triangular)
    Matrix45f lead_inv{};                      // inverse of the leading nindep x nindep block of redinv
    Matrix45f conserv{};                       // rows nindep..nint-1: conservation coefficients
    Vector45d contotal{};                      // conserved totals

    // ---- results
    Vector45d flux{};                                       // step rates
    Vector45d dxdt{};                                       // time derivatives of the internal metabolites
    Matrix45d jac{};                                        // Jacobian of dxdt, [row][column]
    Vector45d xss{};                                        // steady-state concentrations
    Vector45d tt{};                                         // transition times
    Matrix45d elast{};                                      // [step][metabolite]
    Matrix45d ccc{};                                        // [metabolite][step]
    Matrix45d fcc{};                                        // [step][step]
    double tend = 0.0;                                      // end time in use
    double stat_nst = 0.0, stat_nfe = 0.0, stat_nje = 0.0;  // statistics of the last integration
    // Output times the last time course moved (an integrator call ran out of
    // steps before the time): how many, and the first of them: the time asked
    // for, the time reached and the step limit the call had.
    int32_t moved_times = 0, moved_first_steps = 0;
    double moved_first_from = 0.0, moved_first_to = 0.0;
    // Not in the file: 1 makes the time course keep the output times asked
    // for, continuing a call that ran out of steps instead of moving its time.
    int16_t keep_output_times = 0;

    // ---- quantity and parameter tables, scans, links and data columns
    int nvar = 0;
    std::vector<double*> vartab;  // quantity table
    int nparam = 0;
    std::vector<ScanParameter> param;       // parameter table
    std::vector<int16_t> scanidx;           // scanned parameters (nscan used)
    std::vector<int16_t> linkidx;           // linked parameters (nlink used)
    std::vector<double*> datcol;            // data-file columns
    std::vector<std::string> datcol_title;  // column titles, each at most dat_colwidth characters

    // ---- events (the optional section after the parameter section)
    EventSection events;
};

// Storage operations (0 on success, -1 when memory runs out).
int allocateModelStorage(Model& model);
int sizeKineticConstants(Model& model);
int sizeStepMetabolites(Model& model);
// The quantity table also names the integrator's last step size (integ.hu).
int buildQuantityTables(Model& model, IntegratorStats& integ);
int installUserFunction(Model& model, int s);  // 0, or 4 when memory runs out
// Gives the pending steps t >= s with the file code of step s the type 35+k.
void shareUserFunction(Model& model, int s, int k);
void freeModelStorage(Model& model);

// The j-th constant name of a kinetic type (j from 0).
const char* constantName(const KineticType& type, int j);

}  // namespace enzolt
