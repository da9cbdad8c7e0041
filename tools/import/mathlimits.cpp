/*
 * Measures each piece of math in a model for size and nesting, and separately the chains in which
 * function definitions call one another. Both checks use explicit stacks, so deep input cannot
 * exhaust the program's own call stack. The first goes through the model's elements, hands each
 * tree to one bounded walk and gathers a problem for every tree that is too large. The second
 * builds a table of who calls whom, works out the longest chain from each definition and stops at
 * the first one that is too long.
 */
#include "tools/import/mathlimits.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

std::string quoted(const std::string& kind, const std::string& id) { return kind + " '" + id + "'"; }

// A sum inside a sum, or a product inside a product: libSBML reads an n-ary
// sum as a chain of binary ones, which counts as one level.
bool sameChain(const ASTNode* parent, const ASTNode* child) {
    return (parent->getType() == AST_PLUS || parent->getType() == AST_TIMES) && child->getType() == parent->getType();
}

// Steps: walk the tree with an explicit stack (no recursion, whatever the
// depth), stopping as soon as a bound is passed.
const char* beyondLimits(const ASTNode* root) {
    // Missing math counts as within the bounds, so the callers need not test for it.
    if (!root) return nullptr;
    // Each entry carries its own depth, with the root at 1. In a+b*c the sum is at 1, the product
    // at 2 and c at 3; in ((a+b)+c)+d all three sums stay at 1 and the leaves are at 2.
    std::vector<std::pair<const ASTNode*, unsigned>> open{{root, 1}};
    unsigned nodes = 0;
    while (!open.empty()) {
        auto [n, depth] = open.back();
        open.pop_back();
        // The child count is tested before the children are pushed, so a single node with a huge
        // number of children is turned down without filling the stack.
        if (++nodes > MAX_MATH_NODES || n->getNumChildren() > MAX_MATH_NODES)
            return "its math has more than 4096 operations; a law holds at most 4096 (a user-defined function 256)";
        if (depth > MAX_MATH_DEPTH) return "its math nests more than 256 levels deep";
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            const ASTNode* child = n->getChild(i);
            open.push_back({child, depth + (sameChain(n, child) ? 0 : 1)});
        }
    }
    return nullptr;
}

// Adds at most one problem for a tree, since the walk ends at the first bound it passes.
void check(const ASTNode* math, const std::string& element, std::vector<ImportError>& problems) {
    if (const char* why = beyondLimits(math)) problems.push_back({element, why});
}

std::string ruleName(const Rule& r) {
    // An algebraic rule has no variable to name, so it is handled first.
    if (r.isAlgebraic()) return "algebraic rule";
    return quoted(r.isRate() ? "rate rule for" : "assignment rule for", r.getVariable());
}

void checkReferences(const ListOf& refs, const std::string& element, std::vector<ImportError>& problems) {
    for (unsigned i = 0; i < refs.size(); ++i) {
        const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs.get(i));
        // Stoichiometry as math exists in SBML Level 2 only, which is why the level is tested
        // first.
        if (sr->getLevel() == 2 && sr->isSetStoichiometryMath())
            check(sr->getStoichiometryMath()->getMath(), element, problems);
    }
}

}  // namespace

bool mathWithinLimits(const Model& m, std::vector<ImportError>& problems) {
    // The list may already hold problems from earlier checks; comparing sizes makes the result
    // speak for this check alone.
    const size_t before = problems.size();
    for (unsigned i = 0; i < m.getNumFunctionDefinitions(); ++i)
        check(m.getFunctionDefinition(i)->getMath(), quoted("function", m.getFunctionDefinition(i)->getId()), problems);
    for (unsigned i = 0; i < m.getNumReactions(); ++i) {
        const Reaction* r = m.getReaction(i);
        const std::string what = quoted("reaction", r->getId());
        if (r->isSetKineticLaw()) check(r->getKineticLaw()->getMath(), what, problems);
        checkReferences(*r->getListOfReactants(), what, problems);
        checkReferences(*r->getListOfProducts(), what, problems);
    }
    for (unsigned i = 0; i < m.getNumRules(); ++i) check(m.getRule(i)->getMath(), ruleName(*m.getRule(i)), problems);
    for (unsigned i = 0; i < m.getNumInitialAssignments(); ++i)
        check(m.getInitialAssignment(i)->getMath(),
              quoted("initial assignment to", m.getInitialAssignment(i)->getSymbol()), problems);
    for (unsigned i = 0; i < m.getNumConstraints(); ++i) check(m.getConstraint(i)->getMath(), "constraint", problems);
    for (unsigned i = 0; i < m.getNumEvents(); ++i) {
        const Event* e = m.getEvent(i);
        const std::string what = e->isSetId() ? quoted("event", e->getId()) : "event";
        if (e->isSetTrigger()) check(e->getTrigger()->getMath(), what, problems);
        if (e->isSetDelay()) check(e->getDelay()->getMath(), what, problems);
        if (e->isSetPriority()) check(e->getPriority()->getMath(), what, problems);
        for (unsigned k = 0; k < e->getNumEventAssignments(); ++k)
            check(e->getEventAssignment(k)->getMath(), what, problems);
    }
    return problems.size() == before;
}

namespace {

// The function definitions that `math` calls, each once (an explicit
// stack: no recursion).
std::vector<std::string> calls(const ASTNode* math, const Model& m) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::vector<const ASTNode*> open;
    if (math) open.push_back(math);
    while (!open.empty()) {
        const ASTNode* n = open.back();
        open.pop_back();
        // The insert stands last so that only names with a definition are marked as seen. Each
        // name in the result is therefore a key of the table built from the definitions.
        if (n->getType() == AST_FUNCTION && n->getName() && m.getFunctionDefinition(n->getName()) &&
            seen.insert(n->getName()).second)
            out.push_back(n->getName());
        for (unsigned i = 0; i < n->getNumChildren(); ++i) open.push_back(n->getChild(i));
    }
    return out;
}

}  // namespace

// Steps: the calls of every definition; the longest chain from each, by a
// depth-first walk with an explicit stack, each definition's length once
// known kept (a definition on the walk's own path is a cycle: counted 0).
bool callChainsWithinLimits(const Model& m, std::vector<ImportError>& problems) {
    std::map<std::string, std::vector<std::string>> callsOf;
    for (unsigned i = 0; i < m.getNumFunctionDefinitions(); ++i) {
        const FunctionDefinition* fd = m.getFunctionDefinition(i);
        callsOf[fd->getId()] = calls(fd->getMath(), m);
    }
    std::map<std::string, unsigned> length;  // longest chain starting at a definition (itself included)
    std::set<std::string> onPath;
    for (const auto& [start, unused] : callsOf) {
        std::vector<std::pair<std::string, size_t>> path{{start, 0}};
        onPath = {start};
        while (!path.empty()) {
            // Both names refer into the last element of `path`. A push may move that element, so
            // the loop starts over right after one and does not touch them again.
            auto& [id, next] = path.back();
            const std::vector<std::string>& callees = callsOf[id];
            if (length.count(id) == 0 && next < callees.size()) {
                // Advancing `next` before the push lets the walk resume at the following callee
                // when it comes back to this definition.
                const std::string callee = callees[next++];
                if (!length.count(callee) && !onPath.count(callee)) {
                    onPath.insert(callee);
                    path.push_back({callee, 0});
                }
                continue;
            }
            // All callees are now measured or lie on the path. If f calls g and g calls h, then h
            // gets 1, g gets 2 and f gets 3.
            unsigned longest = 0;
            for (const std::string& c : callees)
                if (length.count(c)) longest = std::max(longest, length[c]);
            length[id] = longest + 1;
            // The id lives inside the path's last element, so it must be erased from the set
            // before that element is popped.
            onPath.erase(id);
            path.pop_back();
        }
        if (length[start] > MAX_CALL_CHAIN) {
            problems.push_back({quoted("function", start), "function definitions call one another more than " +
                                                               std::to_string(MAX_CALL_CHAIN) +
                                                               " deep; a law expands at most 32 levels"});
            return false;
        }
    }
    return true;
}
