#pragma once
// What the loader saw while it read a simulation file, for tools that check a
// model: the text, where each line item begins and every number converted.
// The loader fills it only when a caller hands one in; positions are indices
// into text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/textscan.h"

namespace enzolt {

struct LoadRecord {
    using Span = TextSpan;
    // A kinetic constant as read: the step position it went to, its index
    // within the step and where its number stands.
    struct Constant {
        int step = 0;
        int index = 0;
        std::size_t at = 0;
    };
    // Label match of a kinetic-constant line: the step position, or one of these.
    static constexpr int NO_STEP = -1, SEVERAL_STEPS = -2;

    std::string text;           // the file as read
    std::vector<Span> numbers;  // numbers converted, in the order read; definition blocks left out
    std::vector<Span> blocks;   // definition blocks: from the form feed to where each ends

    int fileSteps = 0;                         // steps the file gives (the analysis may drop some)
    bool analysed = false;                     // the stoichiometric analysis ran: the orders hold
    std::array<int16_t, MAXMET> fileStatus{};  // metabolite status as written, file order

    // Line starts, in file order (metabolites and steps as numbered in the file).
    std::array<std::size_t, MAXMET> stoiRow{}, metLine{}, concLine{};
    std::array<std::size_t, MAXSTEP> stepLine{}, loopRow{}, modifRow{};

    // Kinetic-constant lines, in the order written (nsteps after the analysis).
    std::array<std::size_t, MAXSTEP> constLine{};
    std::array<int, MAXSTEP> constLabelMatch{};  // step position its label names, NO_STEP, SEVERAL_STEPS
    std::array<int, MAXSTEP> constStep{};        // step position whose constants the line holds
    bool constByLabel = false;                   // lines bound by label (else by analysed position)
    std::vector<Constant> constants;

    std::size_t countsLine = 0, unitsLine = 0, datfileLine = 0, scanHeaderLine = 0;
    std::array<std::size_t, 3> optionLine{};  // option lines A, B, C
    std::vector<std::size_t> datcolLine, scanLine, linkLine;
    std::size_t parametersEnd = 0;  // start of the last line of the parameter section
};

}  // namespace enzolt
