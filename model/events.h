#pragma once
// The events of a model: discrete changes of concentrations and kinetic
// constants while a time course runs. The loader reads them from the events
// section that may follow the parameter section; the event driver
// (drivers/eventdriver.h) finds when their triggers change and executes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace enzolt {

struct Model;
struct LoadTrace;

// Where an expression is evaluated: the time and the concentrations of all
// metabolites, 1-based by position (conc[m+1] is metabolite m).
struct EventPoint {
    double t = 0.0;
    const double* conc = nullptr;
};

// One node of a compiled expression; `code` indexes the evaluation table.
struct EventNode {
    uint8_t code = 0;
    int32_t a = -1, b = -1;       // operand nodes
    int16_t met = 0;              // metabolite: index into EventPoint::conc
    const double* ref = nullptr;  // kinetic constant
    double value = 0.0;           // literal
};

// An assignment: the target (a metabolite position, or a kinetic constant)
// and the root node of its value.
struct EventAssignment {
    int met = -1;                // metabolite position, or -1
    double* constant = nullptr;  // kinetic constant, when met is -1
    int value = 0;               // root node
    std::string target, text;    // the target and the value as written
};

struct EventDefinition {
    std::string name;
    double priority = 0.0;
    bool priorityGiven = false;  // the "event" line names a priority (0, the default, included)
    double delay = 0.0;
    bool atExecution = false;  // values computed when it executes (else when it triggers)
    bool transient = false;    // dropped when its trigger turns false before it executes
    bool fireAtStart = false;  // a trigger true at time 0 fires
    int trigger = 0;           // root node
    std::string when;          // the trigger as written
    std::vector<EventAssignment> sets;
    std::size_t line = 0;  // text position of its "event" line
};

// A comparison in a trigger: its node, its event, and whether the event
// driver searches it for crossings (it refers to time or to a metabolite that
// the steps change); the others change only at events.
struct EventLeaf {
    int node = 0;
    int event = 0;
    bool searched = false;
};

// A delayed execution waiting in the queue.
struct PendingEvent {
    double time = 0.0;
    int event = 0;
    long order = 0;   // queue order, for executions due together
    int values = -1;  // first of its values in the value pool, -1 when computed at execution
};

// What the event driver keeps while a time course runs. Sized when the
// course starts; nothing is allocated while it integrates.
struct EventRun {
    std::vector<char> trigger;        // last known value of each trigger
    std::vector<double> g0, g1, g2;   // leaf functions at a bracket's ends and inside it
    std::vector<char> s0, s1, s2;     // leaf truths there
    std::vector<char> active;         // a leaf that was zero at a restart waits until it leaves zero
    std::vector<double> conc, conc2;  // 1-based concentrations of the points evaluated
    std::vector<PendingEvent> queue;  // executions waiting (event -1: a free slot)
    std::vector<double> pool;         // their values, a fixed stretch per slot
    std::vector<double> values;       // values of one execution
    std::vector<std::pair<double*, double>> savedConstants;  // assigned constants and their values at the start
    std::vector<std::pair<double, int>> executed;            // (time, event) of every execution
    long order = 0;                                          // queue order of the next execution
    double ta = 0.0;                                         // where the search of the last step goes on
    double te = 0.0;                                         // time of the instant to restart from
    bool restart = false;                                    // the integration restarts from te before its next step
    bool stepped = false;                                    // the integrator has taken a step since it last started
    bool changed = false;                                    // an execution changed the state at this instant
    int mxstep = 500;                                        // step limit of the integrator's calls
    double segNst = 0.0, segNfe = 0.0, segNje = 0.0;         // statistics of the current segment
    double nst = 0.0, nfe = 0.0, nje = 0.0;                  // of the finished segments
    bool ySolution = false;                                  // the integrator's y holds the solution of its last step
    bool restarted = false;                                  // the integration has restarted at an instant
    int stalled = 0;                                         // restarts in a row without the time advancing
    int error = 0;  // 1: an instant did not settle; 2: the queue is full; 3: restarts without the time advancing
};

struct EventSection {
    bool present = false;
    std::vector<EventNode> nodes;
    std::vector<EventDefinition> events;
    std::vector<EventLeaf> leaves;
    EventRun run;
};

// Rounds of executions at one instant after which the run stops.
constexpr int EVENT_MAX_ROUNDS = 1000;

// Reads the events section that may follow the parameter section. pos is
// the start of the last line of the parameter section. The section exists
// only when the first non-blank line after it is "[events 1]"; otherwise the
// events are cleared and 0 returned. Returns 0 or ERR_EVENTS (the item
// recorded through the load trace).
int parseEventSection(Model& model, LoadTrace& trace, const std::string& text, std::size_t pos);

// The value of node n at point p: comparisons and logical operators give 1.0
// or 0.0.
double evaluateEventNode(const std::vector<EventNode>& nodes, int n, const EventPoint& p);

// The leaf function of a comparison node (left side minus right side) and its truth.
double eventLeafValue(const std::vector<EventNode>& nodes, int n, const EventPoint& p);
bool eventLeafTruth(const std::vector<EventNode>& nodes, int n, double g);

}  // namespace enzolt
