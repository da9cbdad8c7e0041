#pragma once
// What the model layer keeps for one engine context: the model and the
// loader's account of the load under way, over the base layer's run state
// and the integrator (whose statistics the model's quantity table names).
#include "base/context.h"
#include "lsoda/lsoda.h"
#include "model/loadtrace.h"
#include "model/model.h"

namespace enzolt {

struct ModelContext : BaseContext, LsodaContext {
    Model model;
    LoadTrace trace;
};

}  // namespace enzolt
