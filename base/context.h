#pragma once
// What the base layer keeps for one engine context: the run state, the run
// files and their faults, the output sink and the console.
#include "base/console.h"
#include "base/runstate.h"
#include "base/sink.h"

namespace enzolt {

struct BaseContext {
    BaseContext() = default;
    BaseContext(const BaseContext&) = delete;
    BaseContext& operator=(const BaseContext&) = delete;

    RunState run;
    RunFiles files;
    SinkSlot sinks;
    ConsoleState console;
};

// The context's current sink.
inline RunSink& runSink(BaseContext& c) {
    RunSink& s = c.sinks.current ? *c.sinks.current : c.sinks.defaultSink;
    s.files = &c.files;
    return s;
}
// Makes sink the context's current sink; null restores the default. The
// caller keeps the sink alive while it is current.
inline void setRunSink(BaseContext& c, RunSink* sink) { c.sinks.current = sink; }

}  // namespace enzolt
