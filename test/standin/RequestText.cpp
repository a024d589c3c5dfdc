#include "test/standin/RequestText.h"

#include "base/core/UUID.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/BoolArrayAttributeDefinition.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/DoubleArrayAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int16ArrayAttributeDefinition.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int64ArrayAttributeDefinition.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/MemberDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/core/StringArrayAttributeDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"

#include <charconv>
#include <set>

namespace standin {

using pindra::core::ModelObject;

namespace {

// A peer may send a composite that holds itself; deeper nesting than this is cut off.
constexpr int MAX_DEPTH = 32;

std::string text(base::core::String const& value) {
    return value.getStdString();
}

template <typename Real>
std::string realText(Real value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string quoted(std::string const& value) {
    std::string result = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            result += '\\';
        if (c == '\n')
            result += "\\n";
        else
            result += c;
    }
    return result + "\"";
}

template <typename Item, typename Format>
std::string listText(std::vector<Item> const& items, Format format) {
    std::string result = "[";
    for (size_t i = 0; i < items.size(); ++i)
        result += (i ? "," : "") + format(items[i]);
    return result + "]";
}

std::string objectText(ModelObject const* object, ObjectLookup const& lookup, int depth);

std::string attributeText(pindra::core::PropertyDefinition const* p, ModelObject const* o) {
    using namespace pindra::core;
    if (auto* d = dynamic_cast<BoolAttributeDefinition const*>(p))
        return d->getBoolValue(o) ? "true" : "false";
    if (auto* d = dynamic_cast<Int32AttributeDefinition const*>(p))
        return std::to_string(d->getInt32Value(o));
    if (auto* d = dynamic_cast<Int64AttributeDefinition const*>(p))
        return std::to_string(d->getInt64Value(o));
    if (auto* d = dynamic_cast<FloatAttributeDefinition const*>(p))
        return realText(d->getFloatValue(o));
    if (auto* d = dynamic_cast<DoubleAttributeDefinition const*>(p))
        return realText(d->getDoubleValue(o));
    if (auto* d = dynamic_cast<StringAttributeDefinition const*>(p))
        return quoted(text(d->getStringValue(o)));
    if (auto* d = dynamic_cast<UUIDAttributeDefinition const*>(p))
        return text(d->getUUIDValue(o).asString());
    if (auto* d = dynamic_cast<EnumAttributeDefinition const*>(p)) {
        // The stored value itself, which belongs to its enumeration.
        base::core::Object* value = d->getValue(o);
        return value ? text(value->asString()) : "null";
    }
    if (auto* d = dynamic_cast<ByteArrayAttributeDefinition const*>(p))
        return "bytes:" + hex(*d->getFieldPointer(o));
    if (auto* d = dynamic_cast<BoolArrayAttributeDefinition const*>(p)) {
        std::vector<bool> const& values = *d->getFieldPointer(o);
        return listText(std::vector<int>(values.begin(), values.end()),
                        [](int v) { return std::string(v ? "true" : "false"); });
    }
    if (auto* d = dynamic_cast<Int16ArrayAttributeDefinition const*>(p))
        return listText(*d->getFieldPointer(o), [](short v) { return std::to_string(v); });
    if (auto* d = dynamic_cast<Int32ArrayAttributeDefinition const*>(p))
        return listText(*d->getFieldPointer(o), [](int32_t v) { return std::to_string(v); });
    if (auto* d = dynamic_cast<Int64ArrayAttributeDefinition const*>(p))
        return listText(*d->getFieldPointer(o), [](int64_t v) { return std::to_string(v); });
    if (auto* d = dynamic_cast<FloatArrayAttributeDefinition const*>(p))
        return listText(*d->getFieldPointer(o), [](float v) { return realText(v); });
    if (auto* d = dynamic_cast<DoubleArrayAttributeDefinition const*>(p))
        return listText(*d->getFieldPointer(o), [](double v) { return realText(v); });
    if (auto* d = dynamic_cast<StringArrayAttributeDefinition const*>(p))
        return listText(*d->getFieldPointer(o), [](base::core::String const& v) { return quoted(text(v)); });
    return "?";
}

std::string propertyText(pindra::core::PropertyDefinition const* p, ModelObject const* o, ObjectLookup const& lookup,
                         int depth) {
    auto* relationship = dynamic_cast<pindra::core::RelationshipDefinition const*>(p);
    if (!relationship)
        return attributeText(p, o);
    uint64_t count = relationship->getCount(o);
    if (p->isOneToOneRelationshipDefinition())
        return objectText(count ? relationship->getValueAt(o, 0) : nullptr, lookup, depth + 1);
    std::string result = "[";
    for (uint64_t i = 0; i < count; ++i)
        result += (i ? "," : "") + objectText(relationship->getValueAt(o, i), lookup, depth + 1);
    return result + "]";
}

std::vector<pindra::core::PropertyDefinition*> wireProperties(ModelObject const* object) {
    std::vector<pindra::core::PropertyDefinition*> properties;
    for (pindra::core::PropertyDefinition* p : object->getDefinition()->getPropertyDefinitions()) {
        if (!p->isTransient())
            properties.push_back(p);
    }
    return properties;
}

std::string fieldsText(ModelObject const* object, ObjectLookup const& lookup, int depth) {
    std::string result;
    ModelObject* target = nullptr;
    for (pindra::core::PropertyDefinition* p : wireProperties(object)) {
        std::string name = text(p->getName());
        std::string value = propertyText(p, object, lookup, depth);
        if (!result.empty())
            result += ' ';
        if (name == "object_id") {
            if (lookup)
                target = lookup(static_cast<pindra::core::Int32AttributeDefinition const*>(p)->getInt32Value(object));
            result += "object=" + value;
        } else if (name == "property_id" || name == "operation_id" || name == "relationship_id") {
            int32_t id = static_cast<pindra::core::Int32AttributeDefinition const*>(p)->getInt32Value(object);
            pindra::core::MemberDefinition* member = target ? target->getDefinition()->getMemberDefinition(id) : nullptr;
            result += "member=" + (member ? text(member->getName()) : "#" + std::to_string(id));
        } else {
            result += name + "=" + value;
        }
    }
    return result;
}

std::string objectText(ModelObject const* object, ObjectLookup const& lookup, int depth) {
    if (!object)
        return "null";
    std::string name = text(object->getDefinition()->getName());
    if (depth > MAX_DEPTH)
        return name + "{...}";
    static std::string const valueSuffix = "_protocol_value";
    std::vector<pindra::core::PropertyDefinition*> properties = wireProperties(object);
    if (name.size() > valueSuffix.size() &&
        name.compare(name.size() - valueSuffix.size(), valueSuffix.size(), valueSuffix) == 0) {
        std::string kind = name.substr(0, name.size() - valueSuffix.size());
        if (properties.empty())
            return kind;
        if (properties.size() == 1 && text(properties[0]->getName()) == "value")
            return kind + ":" + propertyText(properties[0], object, lookup, depth);
    }
    return name + "{" + fieldsText(object, lookup, depth) + "}";
}

void flattenInto(ModelObject* message, std::vector<ModelObject*>& out, std::set<ModelObject*>& open) {
    auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(message);
    if (!composite) {
        out.push_back(message);
        return;
    }
    if (!open.insert(message).second)
        return; // a composite inside itself
    for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
        flattenInto(composite->getRequestAt(i), out, open);
    open.erase(message);
}

} // namespace

std::string describeMessage(ModelObject const* message, ObjectLookup const& lookup) {
    if (!message)
        return "null";
    std::string fields = fieldsText(message, lookup, 0);
    return text(message->getDefinition()->getName()) + (fields.empty() ? "" : " " + fields);
}

std::vector<ModelObject*> flattenComposites(ModelObject* message) {
    std::vector<ModelObject*> out;
    std::set<ModelObject*> open;
    if (message)
        flattenInto(message, out, open);
    return out;
}

} // namespace standin
