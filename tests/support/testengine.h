#pragma once
// The engine of a test program, and the names by which the tests reach its
// parts (the model, the bound rate laws, the integrator's statistics, ...).
// Every test of one program shares it, as the tests always shared the one
// model; a test that needs an engine of its own makes one with newEngine.
#include <memory>

#include "engine/engine.h"

namespace enzolt {

inline Engine& testEngine() {
    static const std::unique_ptr<Engine> e = std::make_unique<Engine>();
    return *e;
}

inline Model& model = testEngine().model;
inline IntegratorStats& integ = testEngine().integ;
inline auto& ratefn = testEngine().ratefn;
inline auto& dratefn = testEngine().dratefn;
inline std::string& dynfile = testEngine().run.dynfile;
inline int16_t& fpErrorCode = testEngine().run.fpErrorCode;
inline std::string& fpErrorText = testEngine().run.fpErrorText;
inline int& savedCursorColumn = testEngine().run.savedCursorColumn;
inline int& savedCursorRow = testEngine().run.savedCursorRow;
inline double& tout = testEngine().tout;
inline long& fallbackStepLimit = testEngine().fallbackStepLimit;
inline int& newton_maxit = testEngine().newton_maxit;
inline std::string& repfile = testEngine().repfile;
inline int16_t& runFpErrorFlag = testEngine().runFpErrorFlag;
inline PointOutcome& lastRunOutcome = testEngine().lastRunOutcome;
inline uint32_t& scanPointCounter = testEngine().scanPointCounter;

}  // namespace enzolt
