// SBML events as the importer writes them: the section's text for a model
// with every event attribute, a parameter that only events change held at a
// rate of 0, the steady state off, the sidecar's list; and refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "import/sbmlbuilder.h"
#include "tools/import/sbmlimport.h"
#include "tools/import/sidecar.h"
#include "tools/import/simwriter.h"

namespace {

Event* event(SbmlBuilder& b, const std::string& id, const std::string& trigger,
             const std::vector<std::pair<std::string, std::string>>& sets) {
    Event* e = b.model().createEvent();
    e->setId(id);
    e->setUseValuesFromTriggerTime(true);
    Trigger* t = e->createTrigger();
    t->setInitialValue(true);
    t->setPersistent(true);
    setFormula(t, trigger);
    for (const auto& [variable, value] : sets) {
        EventAssignment* a = e->createEventAssignment();
        a->setVariable(variable);
        setFormula(a, value);
    }
    return e;
}

// A -> (nothing) at rate k*A in C of size 2; the parameter dose only events change.
SbmlBuilder decay() {
    SbmlBuilder b = oneCompartment(2.0);
    b.species("A", 1.0);
    b.parameter("k", 0.5);
    b.parameter("dose", 1.0)->setConstant(false);
    b.reaction("R", {{"A", 1}}, {}, "k*A*C");
    return b;
}

TEST(ImportEvents, EveryAttributeInTheSection) {
    SbmlBuilder b = decay();
    event(b, "E1", "time >= 2.5", {{"A", "A + dose"}});
    Event* e2 = event(b, "E2", "A < 0.25 && time > k", {{"dose", "dose * 2"}, {"A", "1"}});
    setFormula(e2->createDelay(), "0.5");
    setFormula(e2->createPriority(), "2");
    e2->setUseValuesFromTriggerTime(false);
    e2->getTrigger()->setPersistent(false);
    e2->getTrigger()->setInitialValue(false);
    ImportedModel m;
    std::vector<ImportError> problems;
    ASSERT_EQ(importSbmlString(b.text(), m, problems), IMPORT_OK) << problemsText(problems);
    EXPECT_EQ(m.events,
              "[events 1]\n"
              "event E1\n"
              "  when ((time >= (2.5)))\n"
              "  set A = (A + dose)\n"
              "event E2 priority 2 delay 0.5 at-execution transient fire-at-start\n"
              "  when (((A < (0.25))) and ((time > (0.5))))\n"
              "  set dose = (dose * (2))\n"
              "  set A = (1)\n"
              "end\n");
    ImportOptions o;
    const std::string text = writeSimulationFile(m, o);
    EXPECT_NE(text.find("12 5 0\n"), std::string::npos) << "steady state off";
    EXPECT_EQ(text.substr(text.size() - m.events.size()), m.events);
    EXPECT_NE(writeSidecar(m, o).find("\"events\": [\n    \"E1\",\n    \"E2\"\n  ]"), std::string::npos);
    bool held = false;
    for (const ImportedStep& s : m.steps)
        held = held || (s.id == "dose" && s.name == "hold_dose" && s.origin == StepOrigin::RateRule);
    EXPECT_TRUE(held) << "dose is a metabolite with a step of rate 0";
}

// An event assignment without math (SBML Level 3 Version 2) has no effect:
// it is left out with a note, its variable is not held for the events (dose,
// which nothing else changes, is a constant), and an event left with no
// assignment is left out.
TEST(ImportEvents, AnAssignmentWithoutMathIsIgnoredWithANote) {
    SbmlBuilder b = decay();
    b.parameter("p", 1.0)->setConstant(false);
    event(b, "E1", "time >= 2.5", {{"A", "A + dose"}})->createEventAssignment()->setVariable("p");
    event(b, "E2", "time >= 3", {})->createEventAssignment()->setVariable("A");
    ImportedModel m;
    std::vector<ImportError> problems;
    ASSERT_EQ(importSbmlString(b.text(), m, problems), IMPORT_OK) << problemsText(problems);
    EXPECT_EQ(m.events, "[events 1]\nevent E1\n  when ((time >= (2.5)))\n  set A = (A + (1))\nend\n");
    EXPECT_EQ(m.eventIds, std::vector<std::string>{"E1"});
    EXPECT_EQ(m.notes.at(0),
              "ignored, since they have no math and so no effect: event assignment to 'p', event "
              "assignment to 'A'");
    for (const ImportedMetabolite& met : m.metab) EXPECT_NE(met.id, "p");
}

// A species whose name in the file is "time" cannot be read or set by the
// events section, which reads that name as the time (the event would never
// fire, or the file would not load): such an event is refused.
TEST(ImportEvents, ASpeciesNamedTimeIsRefusedInAnEvent) {
    for (bool reads : {true, false}) {
        SbmlBuilder b = decay();
        b.species("time", 5.0);
        b.species("B", 0.0);
        b.reaction("R2", {{"time", 1}}, {}, "k*C");
        if (reads) {
            // The formula parser reads "time" as the time symbol: the name is set afterwards.
            Event* e = event(b, "E", "S < 4", {{"B", "100"}});
            std::unique_ptr<ASTNode> trigger(e->getTrigger()->getMath()->deepCopy());
            trigger->getChild(0)->setName("time");
            e->getTrigger()->setMath(trigger.get());
        } else {
            event(b, "E", "A < 0.5", {{"time", "1"}});
        }
        ImportedModel m;
        std::vector<ImportError> problems;
        EXPECT_EQ(importSbmlString(b.text(), m, problems), IMPORT_REFUSED) << reads;
        EXPECT_EQ(problemsText(problems),
                  "event 'E': it refers to 'time', whose name in the written file, time, the events section reads as "
                  "the time\n");
    }
}

TEST(ImportEvents, RefusedWithTheirReason) {
    const struct {
        const char* trigger;
        const char* variable;
        const char* value;
        const char* reason;
    } cases[] = {
        {"time > 1", "C", "3",
         "event 'E': it changes the size of compartment 'C', which a simulation file cannot express"},
        {"abs(A) > 1", "A", "1", "event 'E': it uses abs, which an event cannot express"},
    };
    for (const auto& c : cases) {
        SbmlBuilder b = decay();
        b.model().getCompartment("C")->setConstant(false);
        event(b, "E", c.trigger, {{c.variable, c.value}});
        ImportedModel m;
        std::vector<ImportError> problems;
        EXPECT_EQ(importSbmlString(b.text(), m, problems), IMPORT_REFUSED) << c.trigger;
        EXPECT_EQ(problemsText(problems).find(c.reason) != std::string::npos, true) << problemsText(problems);
    }
}

}  // namespace
