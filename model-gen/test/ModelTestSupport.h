// What the model tests share: one model per test process with the modules registered, and text forms.
#pragma once

#include "base/core/String.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/MemberDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"

#include <cstddef>
#include <string>
#include <vector>

namespace modeltest {

inline std::string text(base::core::String const& value) {
    return value.getStdString();
}

// The process's model: created on the first call, which registers the engine-configuration module (and
// with it every module it depends on), the common-atoms module and the generator's test module.
pindra::core::Model* registeredModel();

// A new object of the class with every property at its default and the given object id, as the
// hand-written class it is (null when it is not a T).
template <typename T>
base::core::SmartPtr<T> withDefaults(pindra::core::ClassDefinition* definition, int32_t id = 0) {
    registeredModel();
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return base::core::SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// The same for an object made by the caller (a test's subclass of the hand-written class).
template <typename T>
base::core::SmartPtr<T> withDefaults(T* made, pindra::core::ClassDefinition* definition, int32_t id = 0) {
    registeredModel();
    base::core::SmartPtr<T> object(made);
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return object;
}

// The object in compact binary.
inline std::vector<unsigned char> bytesOf(pindra::core::ModelObject const* object,
                                          pindra::core::WriteOptions* options = pindra::core::WriteOptions::DEFAULT) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, options);
    return bytes;
}

// The object as the JSON codec writes it.
inline std::string jsonOf(pindra::core::ModelObject const* object) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::json_io::JSONSerializationFormat::getUTF8Format());
    return std::string(bytes.begin(), bytes.end());
}

// An object of the class read from JSON text, by default with every property.
inline base::core::SmartPtr<pindra::core::ModelObject>
readJson(pindra::core::ClassDefinition* definition, std::string const& json,
         pindra::core::ReadOptions* options = pindra::core::ReadOptions::ALL_PROPERTIES) {
    registeredModel();
    base::core::SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(
        pindra::json_io::JSONStreamingObjectInput::create(base::core::String(json.c_str())));
    return base::core::SmartPtr<pindra::core::ModelObject>(definition->readObject(input.get(), options));
}

// The ids of a class's members, in the class's order.
inline std::vector<int32_t> memberIds(pindra::core::ClassDefinition const* definition) {
    std::vector<int32_t> ids;
    for (auto const& member : definition->getMemberDefinitions())
        ids.push_back(member->getId());
    return ids;
}

// The members of a class from the given position on, as "id name".
inline std::vector<std::string> memberList(pindra::core::ClassDefinition const* definition, size_t first = 0) {
    std::vector<std::string> names;
    auto const& members = definition->getMemberDefinitions();
    for (size_t i = first; i < members.size(); ++i)
        names.push_back(std::to_string(members[i]->getId()) + " " + text(members[i]->getName()));
    return names;
}

// Sets the one-to-one relationship `name` of owner to target, as a document being read would.
inline void setOne(pindra::core::ModelObject* owner, char const* name, pindra::core::ModelObject* target) {
    static_cast<pindra::core::OneToOneRelationshipDefinition*>(
            owner->getDefinition()->getPropertyDefinition(base::core::String(name)))
            ->initValue(owner, target);
}

// Appends item to the list `name` of owner, as a document being read would.
inline void addToList(pindra::core::ModelObject* owner, char const* name, pindra::core::ModelObject* item) {
    auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(
        owner->getDefinition()->getPropertyDefinition(base::core::String(name)));
    list->addInitItem(owner, list->getFieldPointer(owner), item);
}

} // namespace modeltest
