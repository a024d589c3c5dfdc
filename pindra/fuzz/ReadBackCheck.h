// What every compact-binary fuzz target asks of the reader: bad input ends in a
// pindra::io::SerializationException and nothing else; whatever reads must write, read back, write the
// same bytes again, clone to the same bytes (but for the transient properties) and pass the invariant
// check. A failed requirement traps, which libFuzzer reports as a finding.
#pragma once

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/SerializationException.h"

#include <unordered_set>
#include <vector>

namespace pindra::fuzz {

inline void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

inline std::vector<unsigned char> bytesOf(pindra::core::ModelObject const* object, pindra::core::WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, options);
    return bytes;
}

// Empties every relationship of every object reachable from the root. Input may give an object a shared
// reference back to one of its ancestors: the graph then holds itself, as a document does until its
// deletion empties it, and releasing the root alone would leave it behind.
inline void releaseGraph(pindra::core::ModelObject* root) {
    std::vector<pindra::core::ModelObject*> pending{root};
    std::unordered_set<pindra::core::ModelObject*> seen{root};
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> held;
    while (!pending.empty()) {
        pindra::core::ModelObject* object = pending.back();
        pending.pop_back();
        held.emplace_back(object); // keeps it alive until every relationship is empty
        for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions()) {
            auto* relationship = dynamic_cast<pindra::core::RelationshipDefinition*>(property);
            if (!relationship)
                continue;
            std::vector<pindra::core::ModelObject*> values;
            relationship->listValues(object, values, false);
            for (pindra::core::ModelObject* value : values)
                if (seen.insert(value).second)
                    pending.push_back(value);
        }
    }
    for (auto const& object : held)
        for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions())
            if (auto* relationship = dynamic_cast<pindra::core::RelationshipDefinition*>(property))
                relationship->releaseValues(object.get());
}

inline void readAndCheck(pindra::core::Model* model, std::vector<unsigned char> const& input,
                         pindra::core::ReadOptions* readOptions, pindra::core::WriteOptions* writeOptions) {
    base::core::SmartPtr<pindra::core::ModelObject> object;
    try {
        object = model->readObject(input, readOptions);
    } catch (pindra::io::SerializationException const&) {
        return;
    }
    std::vector<unsigned char> written = bytesOf(object.get(), writeOptions);
    base::core::SmartPtr<pindra::core::ModelObject> again = model->readObject(written, readOptions);
    require(bytesOf(again.get(), writeOptions) == written);
    // A clone gives transient properties their defaults, so it matches in what is not transient.
    base::core::SmartPtr<pindra::core::ModelObject> copy = object->clone();
    require(copy->getParent() == nullptr);
    require(bytesOf(copy.get(), pindra::core::WriteOptions::DEFAULT) ==
            bytesOf(object.get(), pindra::core::WriteOptions::DEFAULT));
    pindra::core::ClassDefinition::checkInvariants(object.get());
    releaseGraph(object.get());
    releaseGraph(again.get());
    releaseGraph(copy.get());
}

} // namespace pindra::fuzz
