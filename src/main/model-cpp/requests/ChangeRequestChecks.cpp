#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/StringBuilder.h"
#include "pindra/client/Client.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Member.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "src/main/model-cpp/requests/Request.h"

namespace pindra::protocol {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using pindra::core::ModelObject;

String wrongMemberKind(int32_t memberId, ModelObject const* object, pindra::core::Member const* member,
                       char const* kind) {
    String const type = object->getDefinition()->getFullName();
    if (!member)
        return String(StringBuilder("No member with id ") + memberId + " exists on the client for an object of type " +
                      type);
    return String(StringBuilder("Member with id ") + memberId + " of an object of type " + type + " is not " + kind);
}

namespace {

// Whether the object is `top` or lies below it; never for no top.
bool isWithin(ModelObject const* object, ModelObject const* top) {
    for (; top && object; object = object->getParent()) {
        if (object == top)
            return true;
    }
    return false;
}

} // namespace

String whyRelationshipCannotHold(pindra::client::Client* client, ModelObject const* owner,
                                 pindra::core::RelationshipDefinition const* relationship, ModelObject const* target,
                                 bool isNewObject, ModelObject const* replaced) {
    pindra::core::ClassDefinition* targetClass = relationship->getToClass();
    if (!target->isInstanceOf(targetClass))
        return String(StringBuilder("An object of type ") + target->getDefinition()->getFullName() +
                      " cannot be held by relationship " + relationship->getName() + " of " +
                      targetClass->getFullName() + " objects");
    if (isNewObject && relationship->getOwnership() == pindra::core::Ownership::WEAK)
        return String(StringBuilder("A new object cannot be held by the weak relationship ") + relationship->getName());
    if (!relationship->isStrong())
        return String();
    // An owned object has exactly one place in the tree; taking an attached one, the root or an
    // ancestor of the owner would give it two parents or close a cycle.
    if (target->getParent() || target == client->getRootObject())
        return String(StringBuilder("Object with id ") + target->getManagedObjectId() +
                      " is part of the tree and cannot be added to relationship " + relationship->getName());
    for (ModelObject const* element = owner; element; element = element->getParent()) {
        if (element == target)
            return String(StringBuilder("Object with id ") + target->getManagedObjectId() +
                          " holds the owner of relationship " + relationship->getName() + " and cannot be added to it");
    }
    // The ids of a new sub-hierarchy join the replica's id map, where a taken one would displace the
    // replica's own object; those of the sub-hierarchy that the new object replaces are given up first.
    if (isNewObject) {
        std::vector<ModelObject*> objects{const_cast<ModelObject*>(target)};
        target->getDescendants(objects, true);
        for (ModelObject const* object : objects) {
            int32_t const id = object->getManagedObjectId();
            ModelObject const* known = id != 0 ? client->getObjectWithId(id) : nullptr;
            if (known && !isWithin(known, replaced))
                return String(StringBuilder("The new object holds the id ") + id + ", which the replica uses already");
        }
    }
    return String();
}

namespace {

// The required object is there, or the report says it is not.
bool checkReadObject(SmartPtr<ModelObject> const& object, base::core::Object const* request, bool required) {
    if (object || !required)
        return true;
    PINDRA_REPORT_UNSUPPORTED_OPERATION(request, "The data sent by server holds no object");
    return false;
}

String deserializationFailure(base::core::Exception const& e) {
    return String(StringBuilder("Could not deserialize object from data sent by server: ") + e.getMessage());
}

} // namespace

// Every failure of the readers counts, not only their serialisation exceptions: cut-off data ends in an
// end-of-stream failure of the byte stream, and that must not escape into the object manager either.
bool readObjectData(pindra::client::Client* client, std::vector<unsigned char> const& data,
                    base::core::Object const* request, bool required, SmartPtr<ModelObject>& object) {
    try {
        object = client->getModel()->readObject(data, client->getReadOptions());
    } catch (base::core::Exception const& e) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(request, deserializationFailure(e));
        return false;
    }
    return checkReadObject(object, request, required);
}

bool readJSONObjectData(pindra::client::Client* client, String const& text, base::core::Object const* request,
                        bool required, SmartPtr<ModelObject>& object) {
    try {
        SmartPtr<base::core::InputStream> stream(new base::core::StringInputStream(text));
        SmartPtr<pindra::io::ObjectInput> input(
            pindra::json_io::JSONSerializationFormat::getUTF8Format()->createObjectInput(stream.get()));
        object = client->getModel()->readObject(input.get(), client->getReadOptions());
    } catch (base::core::Exception const& e) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(request, deserializationFailure(e));
        return false;
    }
    return checkReadObject(object, request, required);
}

} // namespace pindra::protocol
