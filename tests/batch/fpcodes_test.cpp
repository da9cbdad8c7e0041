// The floating-point error table: trap codes to codes and texts.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "engine/fprecovery.h"

using namespace enzolt;

namespace {

// The inputs are si_code values of SIGFPE, so the mapping is checked by plain calls without
// raising a trap.
TEST(FpErrorTable, CodesFromTraps) {
    EXPECT_EQ(fpErrorCodeFor(FPE_FLTINV), 129);
    EXPECT_EQ(fpErrorCodeFor(FPE_FLTDIV), 131);
    EXPECT_EQ(fpErrorCodeFor(FPE_FLTOVF), 132);
    EXPECT_EQ(fpErrorCodeFor(FPE_FLTUND), 133);
    EXPECT_EQ(fpErrorCodeFor(FPE_FLTRES), 134);
    EXPECT_EQ(fpErrorCodeFor(FPE_INTDIV), 127);
    EXPECT_EQ(fpErrorCodeFor(FPE_INTOVF), 126);
    EXPECT_EQ(fpErrorCodeFor(FPE_FLTSUB), 140);
    // SI_USER marks a signal sent with kill(), not a faulting instruction; it shares 140 with
    // FPE_FLTSUB.
    EXPECT_EQ(fpErrorCodeFor(SI_USER), 140);
}

TEST(FpErrorTable, Texts) {
    // The gaps 130 and 137, the codes 126 and 140 from the trap mapping, and 0 must all give the
    // same fallback text.
    const struct {
        int code;
        const char* text;
    } table[] = {
        {129, "Invalid number"},
        {131, "Floating point divide by zero"},
        {132, "Floating point overflow"},
        {133, "Floating point underflow"},
        {134, "Inexact number"},
        {135, "Co-processor function unemulated"},
        {136, "Square root of negative number"},
        {138, "Co-processor stack overflow"},
        {139, "Co-processor stack underflow"},
        {130, "Undefined floating point error"},
        {137, "Undefined floating point error"},
        {140, "Undefined floating point error"},
        {126, "Undefined floating point error"},
        {0, "Undefined floating point error"},
    };
    // EXPECT_STREQ compares characters, where EXPECT_EQ would compare pointers; the streamed code
    // tells which row failed.
    for (const auto& e : table) EXPECT_STREQ(fpErrorTextFor(e.code), e.text) << e.code;
}

}  // namespace
