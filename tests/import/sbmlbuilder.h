#pragma once
// Small SBML level 3 version 2 models for the importer's tests, built with
// libSBML and handed over as text.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sbml/SBMLTypes.h>

// Sets the math of an SBML element from the infix syntax of libSBML; a
// formula that does not parse fails the test.
template <class T>
void setFormula(T* element, const std::string& formula) {
    std::unique_ptr<ASTNode> math(SBML_parseL3Formula(formula.c_str()));
    ASSERT_NE(math, nullptr) << formula;
    element->setMath(math.get());
}

class SbmlBuilder {
  public:
    using Refs = std::vector<std::pair<std::string, double>>;  // species, stoichiometry

    SbmlBuilder();
    Model& model() { return *model_; }

    Compartment* compartment(const std::string& id, double size);
    Species* species(const std::string& id, double concentration, bool boundary = false);
    Species* speciesAmount(const std::string& id, double amount);
    Parameter* parameter(const std::string& id, double value);
    // A reaction whose kinetic law is `formula` in the infix syntax of libSBML.
    Reaction* reaction(const std::string& id, const Refs& reactants, const Refs& products, const std::string& formula,
                       const std::vector<std::string>& modifiers = {});
    LocalParameter* local(Reaction* r, const std::string& id, double value);
    FunctionDefinition* function(const std::string& id, const std::string& lambda);

    // Level 3 version 1 (which has fast reactions).
    void toLevel3Version1();

    std::string text() const;

  private:
    std::unique_ptr<SBMLDocument> doc_;
    Model* model_ = nullptr;
};

// A one-compartment model: compartment C of size `volume`.
SbmlBuilder oneCompartment(double volume = 1.0);
