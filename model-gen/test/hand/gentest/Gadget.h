// The one hand-written class of the generator's test module: it records what the generated code calls
// on it, so the tests can tell a hook that ran from one that did not.
#pragma once

#include "model-gen/model_gen_test/GadgetBase.h"

#include <string>
#include <vector>

namespace mvr::model_gen_test {

class Gadget : public GadgetBase {
public:
    Gadget() = default;
    ~Gadget() override = default;

    void doSetLevel(int32_t level) override;
    void doSetLabel(base::core::String const& label) override;
    void doSetStrictCount(int32_t strictCount) override;
    void doSetTone(Tone* tone) override;
    void doSetPartner(PartBase* partner) override;
    void doSetHolder(PartBase* holder) override;
    void doClearParts() override;
    void doClearLinks() override;
    void ping(int32_t count, base::core::String const& text, PartBase* part) override;

    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship,
                                           pindra::core::ModelObject* newValue, bool deleted) override;
    void aboutToInsertItem(pindra::core::OneToManyRelationship* relationship, pindra::core::ModelObject* item,
                           unsigned long index) override;
    void aboutToRemoveItem(pindra::core::OneToManyRelationship* relationship, pindra::core::ModelObject* item,
                           unsigned long index, bool deleted) override;
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) override;

    // One entry per call, "<hook> <argument>".
    std::vector<std::string> calls;
};

} // namespace mvr::model_gen_test
