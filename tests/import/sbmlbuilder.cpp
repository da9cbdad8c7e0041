/*
 * Builds an SBML model in memory piece by piece and serialises it to a string. The document owns
 * every element; the pointers handed back are borrowed, for further tweaks by the caller, and die
 * with the builder. A compartment has to exist before any species is added, and a reaction before
 * its local parameters.
 */
#include "import/sbmlbuilder.h"

SbmlBuilder::SbmlBuilder() : doc_(new SBMLDocument(3, 2)) {
    model_ = doc_->createModel();
    model_->setId("m");
}

Compartment* SbmlBuilder::compartment(const std::string& id, double size) {
    Compartment* c = model_->createCompartment();
    c->setId(id);
    c->setSize(size);
    c->setConstant(true);
    c->setSpatialDimensions(3.0);
    return c;
}

Species* SbmlBuilder::species(const std::string& id, double concentration, bool boundary) {
    Species* s = model_->createSpecies();
    s->setId(id);
    // Species always land in the first compartment, so one must have been created by now; later
    // compartments are never picked.
    s->setCompartment(model_->getCompartment(0)->getId());
    s->setInitialConcentration(concentration);
    s->setHasOnlySubstanceUnits(false);
    s->setBoundaryCondition(boundary);
    s->setConstant(false);
    return s;
}

Species* SbmlBuilder::speciesAmount(const std::string& id, double amount) {
    // Reuses the common setup, then drops the placeholder concentration so that only the amount is
    // left as initial value.
    Species* s = species(id, 0.0);
    s->unsetInitialConcentration();
    s->setInitialAmount(amount);
    return s;
}

Parameter* SbmlBuilder::parameter(const std::string& id, double value) {
    Parameter* p = model_->createParameter();
    p->setId(id);
    p->setValue(value);
    p->setConstant(true);
    return p;
}

Reaction* SbmlBuilder::reaction(const std::string& id, const Refs& reactants, const Refs& products,
                                const std::string& formula, const std::vector<std::string>& modifiers) {
    Reaction* r = model_->createReaction();
    r->setId(id);
    r->setReversible(false);
    for (const auto& [sp, st] : reactants) {
        SpeciesReference* ref = r->createReactant();
        ref->setSpecies(sp);
        ref->setStoichiometry(st);
        ref->setConstant(true);
    }
    for (const auto& [sp, st] : products) {
        SpeciesReference* ref = r->createProduct();
        ref->setSpecies(sp);
        ref->setStoichiometry(st);
        ref->setConstant(true);
    }
    for (const std::string& sp : modifiers) r->createModifier()->setSpecies(sp);
    KineticLaw* kl = r->createKineticLaw();
    ASTNode* math = SBML_parseL3Formula(formula.c_str());
    kl->setMath(math);
    // setMath stores its own copy, so the parsed tree is still ours to free.
    delete math;
    return r;
}

LocalParameter* SbmlBuilder::local(Reaction* r, const std::string& id, double value) {
    // Relies on the kinetic law that reaction() creates.
    LocalParameter* p = r->getKineticLaw()->createLocalParameter();
    p->setId(id);
    p->setValue(value);
    return p;
}

FunctionDefinition* SbmlBuilder::function(const std::string& id, const std::string& lambda) {
    FunctionDefinition* f = model_->createFunctionDefinition();
    f->setId(id);
    ASTNode* math = SBML_parseL3Formula(lambda.c_str());
    f->setMath(math);
    delete math;
    return f;
}

void SbmlBuilder::toLevel3Version1() {
    doc_->setLevelAndVersion(3, 1, false);
    model_ = doc_->getModel();
    // Level 3 version 1 requires the fast attribute on each reaction, so it is written explicitly.
    for (unsigned i = 0; i < model_->getNumReactions(); ++i) model_->getReaction(i)->setFast(false);
}

std::string SbmlBuilder::text() const {
    char* t = writeSBMLToString(doc_.get());
    std::string s = t ? t : "";
    // libSBML hands over a malloc'd buffer; a null result becomes an empty string.
    free(t);
    return s;
}

SbmlBuilder oneCompartment(double volume) {
    SbmlBuilder b;
    b.compartment("C", volume);
    // Moving the builder keeps model_ valid, because the document itself stays put on the heap.
    return b;
}
