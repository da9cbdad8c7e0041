/*
 * Maps order and method numbers to string literals, which callers never free.
 */
#include "drivers/methodtext.h"

namespace enzolt {

const char* orderSuffix(int order) {
    switch (order) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

// The trailing blank makes both names equally wide, keeping progress lines aligned.
const char* methodName(int method) { return method == 1 ? "adams" : "gear "; }

}  // namespace enzolt
