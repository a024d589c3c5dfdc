/*
 * Logs calls to the overridden setters, clear methods, relationship hooks and ping as lines of
 * text in the shared calls list. Except for ping, each override then passes its arguments
 * unchanged to GadgetBase, so the base behaviour still takes place. The entry is pushed before the
 * base runs, so if the base calls another hook in turn, that hook's entry comes after the one that
 * caused it. Nothing here empties the list, so entries pile up over the object's life.
 */
#include "model-gen/test/hand/gentest/Gadget.h"

#include "model-gen/model_gen_test/PartBase.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/RelationshipDefinition.h"

namespace mvr::model_gen_test {

namespace {

std::string text(base::core::String const& value) {
    return value.getStdString();
}

// Reads the name through the relationship's definition, with no null check, so hooks must be
// called with a real relationship.
std::string memberName(pindra::core::Relationship* relationship) {
    return text(relationship->getDefinition()->getName());
}

} // namespace

// A call with 5 logs "doSetLevel 5".
void Gadget::doSetLevel(int32_t level) {
    calls.push_back("doSetLevel " + std::to_string(level));
    GadgetBase::doSetLevel(level);
}

void Gadget::doSetLabel(base::core::String const& label) {
    calls.push_back("doSetLabel " + text(label));
    GadgetBase::doSetLabel(label);
}

void Gadget::doSetStrictCount(int32_t strictCount) {
    calls.push_back("doSetStrictCount " + std::to_string(strictCount));
    GadgetBase::doSetStrictCount(strictCount);
}

void Gadget::doSetTone(Tone* tone) {
    // The parentheses are needed because + binds tighter than ?:. A null tone is logged as "null"
    // and still forwarded.
    calls.push_back("doSetTone " + (tone ? text(tone->getName()) : std::string("null")));
    GadgetBase::doSetTone(tone);
}

void Gadget::doSetPartner(PartBase* partner) {
    // The std::string wrapper is needed because two C strings can't be joined with +. Only the
    // presence of a partner is logged, not which one.
    calls.push_back(std::string("doSetPartner ") + (partner ? "part" : "null"));
    GadgetBase::doSetPartner(partner);
}

void Gadget::doSetHolder(PartBase* holder) {
    calls.push_back(std::string("doSetHolder ") + (holder ? "part" : "null"));
    GadgetBase::doSetHolder(holder);
}

void Gadget::doClearParts() {
    calls.push_back("doClearParts");
    GadgetBase::doClearParts();
}

void Gadget::doClearLinks() {
    calls.push_back("doClearLinks");
    GadgetBase::doClearLinks();
}

// No base call here: the entry is the whole effect. The parameter text hides the helper of that
// name, hence the direct getStdString().
void Gadget::ping(int32_t count, base::core::String const& text, PartBase* part) {
    calls.push_back("ping " + std::to_string(count) + " " + text.getStdString() + (part ? " part" : " null"));
}

void Gadget::aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship,
                                               pindra::core::ModelObject* newValue, bool deleted) {
    // The word after the member name tells whether there is a new value, and the last is the
    // deleted flag: clearing on deletion ends in " null true".
    calls.push_back("aboutToChangeOneToOneRelationship " + memberName(relationship) + (newValue ? " part" : " null") +
                    (deleted ? " true" : " false"));
    GadgetBase::aboutToChangeOneToOneRelationship(relationship, newValue, deleted);
}

void Gadget::aboutToInsertItem(pindra::core::OneToManyRelationship* relationship, pindra::core::ModelObject* item,
                               unsigned long index) {
    // The index is logged but the item is not, so a test can check the position but not the
    // identity.
    calls.push_back("aboutToInsertItem " + memberName(relationship) + " " + std::to_string(index));
    GadgetBase::aboutToInsertItem(relationship, item, index);
}

void Gadget::aboutToRemoveItem(pindra::core::OneToManyRelationship* relationship, pindra::core::ModelObject* item,
                               unsigned long index, bool deleted) {
    // Removing the first item without deletion ends in " 0 false".
    calls.push_back("aboutToRemoveItem " + memberName(relationship) + " " + std::to_string(index) +
                    (deleted ? " true" : " false"));
    GadgetBase::aboutToRemoveItem(relationship, item, index, deleted);
}

void Gadget::aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) {
    // One entry stands for the whole removal, with no index or item count.
    calls.push_back("aboutToRemoveAllItems " + memberName(relationship));
    GadgetBase::aboutToRemoveAllItems(relationship);
}

} // namespace mvr::model_gen_test
