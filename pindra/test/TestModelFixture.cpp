/*
 * Flattens a class's member definitions into plain vectors of names or ids, in the order
 * getMemberDefinitions yields them, so that tests can compare them with a literal list.
 */
#include "pindra/test/TestModelFixture.h"

#include "pindra/core/MemberDefinition.h"

std::vector<std::string> TestModelTest::memberNames(pindra::core::ClassDefinition const* classDefinition) {
    std::vector<std::string> names;
    for (auto const& member : classDefinition->getMemberDefinitions())
        names.push_back(member->getName().getStdString());
    return names;
}

std::vector<int32_t> TestModelTest::memberIds(pindra::core::ClassDefinition const* classDefinition) {
    std::vector<int32_t> ids;
    for (auto const& member : classDefinition->getMemberDefinitions())
        ids.push_back(member->getId());
    return ids;
}
