#include "engine/fprecovery.h"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace enzolt {

namespace {

constexpr int TRAPPED = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The engine whose run this thread computes with its recovery point in
// place; null while the thread's traps are not armed. One pointer per thread,
// so that the handler of a trap finds the engine of the thread that trapped;
// it is written by armFpTraps before any trap can come, so the handler only
// reads storage the thread already has.
thread_local Engine* volatile armedEngine = nullptr;

// A trap inside the batches of rate laws: back to their recovery point
// (rates/context.h), where the rates are evaluated again step by step. The
// handler was entered with the traps off and SIGFPE blocked, and a jump out of
// it restores neither: the traps are armed again as armFpTraps arms them and
// SIGFPE is unblocked, so that the step that faults first traps as usual.
[[noreturn]] void backToBatchStart(Engine& e) {
    e.batchArmed = 0;
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(TRAPPED);
    sigset_t fpe;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    pthread_sigmask(SIG_UNBLOCK, &fpe, nullptr);
    siglongjmp(e.batchRecovery, 1);
}

// Entered on SIGFPE, in the thread that trapped. Outside a run there is no
// recovery point: the default action is restored and the faulting
// instruction, run again, ends the program.
void onSigfpe(int, siginfo_t* info, void*) {
    Engine* e = armedEngine;
    if (e == nullptr) {
        signal(SIGFPE, SIG_DFL);
        return;
    }
    if (e->batchArmed != 0) backToBatchStart(*e);
    fpErrorHandler(*e, fpErrorCodeFor(info->si_code));
}

}  // namespace

void armFpTraps(Engine& e) {
    armedEngine = &e;
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(TRAPPED);
}

void disarmFpTraps() {
    armedEngine = nullptr;
    fedisableexcept(FE_ALL_EXCEPT);
    feclearexcept(FE_ALL_EXCEPT);
}

// Steps: record the code; leave the unit without traps and flags (the next
// run arms it again); beep unless the console is quiet; return to the recovery point.
void fpErrorHandler(Engine& e, int code) {
    e.run.fpErrorCode = static_cast<int16_t>(code);
    disarmFpTraps();
    if (!e.console.quiet) {
        const char bel = '\a';
        const ssize_t written = write(STDERR_FILENO, &bel, 1);  // async-signal-safe beep
        (void)written;
    }
    siglongjmp(e.recovery, -1);
}

// Codes of the table: 129 invalid, 131 division by zero, 132 overflow,
// 133 underflow, 134 inexact; integer faults 126 (overflow) and 127 (division
// by zero); 140 for a signal that was raised explicitly or has no other code.
int16_t fpErrorCodeFor(int siCode) {
    switch (siCode) {
        case FPE_FLTINV: return 129;
        case FPE_FLTDIV: return 131;
        case FPE_FLTOVF: return 132;
        case FPE_FLTUND: return 133;
        case FPE_FLTRES: return 134;
        case FPE_INTOVF: return 126;
        case FPE_INTDIV: return 127;
        default: return 140;
    }
}

const char* fpErrorTextFor(int code) {
    switch (code) {
        case 129: return "Invalid number";
        case 131: return "Floating point divide by zero";
        case 132: return "Floating point overflow";
        case 133: return "Floating point underflow";
        case 134: return "Inexact number";
        case 135: return "Co-processor function unemulated";
        case 136: return "Square root of negative number";
        case 138: return "Co-processor stack overflow";
        case 139: return "Co-processor stack underflow";
        default: return "Undefined floating point error";
    }
}

int installFpErrorHandler() {
    struct sigaction action {};
    action.sa_sigaction = onSigfpe;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGFPE, &action, nullptr);
}

void reportFpError(Engine& e) {
    e.run.fpErrorText = fpErrorTextFor(e.run.fpErrorCode);
    std::printf("\n  * %s: (%d)\n", e.run.fpErrorText.c_str(), e.run.fpErrorCode);
}

}  // namespace enzolt
