/*
 * Turns the class and enumeration definitions of a module into plain text, one line for each
 * class, member, enumeration and value, with members and values indented by two spaces under their
 * owner. registryListing settles the class order and calls classListing, which asks memberDetails
 * to describe each member; attributes go on from there to attributeDetails. The kind of a member
 * is found by trying casts in turn, and one that matches no kind is printed as "unknown" instead
 * of being dropped. The form is handed down the whole chain, since it decides both the class order
 * and the settings shown. The definitions are only read.
 */
#include "pindra/protocol/test/RegistryListing.h"

#include "base/core/BoxedValues.h"
#include "pindra/core/BoolArrayAttributeDefinition.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/DoubleArrayAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int16ArrayAttributeDefinition.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int64ArrayAttributeDefinition.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/MovableOneToOneRelationshipDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/StringArrayAttributeDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace protocoltest {

namespace {

using namespace pindra::core;

std::string text(base::core::String const& value) {
    return value.getStdString();
}

// Prints "none" for a null box, which is how a missing default or bound shows up. With integral
// set the box has to be an Integer, because the cast to a reference throws std::bad_cast for any
// other type.
std::string boxText(base::core::Number const* value, bool integral) {
    if (!value)
        return "none";
    // Whole numbers avoid "%g", which keeps six significant digits and would print 2147483647 as
    // 2.14748e+09.
    if (integral)
        return std::to_string(dynamic_cast<base::core::Integer const&>(*value).getInt64Value());
    char digits[32];
    std::snprintf(digits, sizeof digits, "%g", value->getDoubleValue());
    return digits;
}

// Each instantiation is an ordinary function with one common signature, so its address can be
// stored in the table in attributeDetails. Subclasses of T match too, and a null member gives
// false.
template <class T>
bool isA(MemberDefinition const* member) {
    return dynamic_cast<T const*>(member) != nullptr;
}

// Changes only the letters A to Z, whatever the locale; other characters pass through. The
// argument is a copy, so the caller's string keeps its case.
std::string lowered(std::string word) {
    for (char& c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word;
}

// transient is either empty or the word with its leading space, so it can be joined straight onto
// the type name.
std::string attributeDetails(AttributeDefinition const* member, std::string const& transient) {
    // Shared by the four number kinds. An int32 with no default and bounds 0 and 10 gives "int32
    // default=none min=0 max=10".
    auto numeric = [&](char const* type, NumericAttributeDefinition const* d, bool integral) {
        return type + transient + " default=" + boxText(d->getDefaultValue(), integral) +
               " min=" + boxText(d->getMinValue(), integral) + " max=" + boxText(d->getMaxValue(), integral);
    };
    if (auto const* d = dynamic_cast<Int32AttributeDefinition const*>(member))
        return numeric("int32", d, true);
    if (auto const* d = dynamic_cast<Int64AttributeDefinition const*>(member))
        return numeric("int64", d, true);
    if (auto const* d = dynamic_cast<FloatAttributeDefinition const*>(member))
        return numeric("float", d, false);
    if (auto const* d = dynamic_cast<DoubleAttributeDefinition const*>(member))
        return numeric("double", d, false);
    if (auto const* d = dynamic_cast<BoolAttributeDefinition const*>(member)) {
        // The default is compared by address with the shared VALUE_TRUE object, so there are three
        // outcomes: null is "none", that object is "true", any other is "false".
        base::core::BoolObject const* value = d->getDefaultValue();
        return "bool" + transient +
               " default=" + (value ? (value == base::core::BoolObject::VALUE_TRUE ? "true" : "false") : "none");
    }
    // The quotes keep an empty default, printed as "", apart from no default at all, printed as
    // none.
    if (auto const* d = dynamic_cast<StringAttributeDefinition const*>(member))
        return "string" + transient +
               " default=" + (d->hasADefaultValue() ? "\"" + text(d->getDefaultValue()) + "\"" : std::string("none")) +
               " length=" + std::to_string(d->getMinLength()) + ".." + std::to_string(d->getMaxLength());
    // Only a byte array with a default is handled here; one without falls through to the table
    // below and prints just its type name.
    if (auto const* d = dynamic_cast<ByteArrayAttributeDefinition const*>(member); d && d->hasADefaultValue()) {
        std::string bytes;
        // Bytes are read as unsigned and written in decimal: 1 and 255 give [1,255], and an empty
        // default gives [].
        for (unsigned char byte : d->getDefaultValue())
            bytes += (bytes.empty() ? "" : ",") + std::to_string(byte);
        return "byte_array" + transient + " default=[" + bytes + "]";
    }
    if (auto const* d = dynamic_cast<EnumAttributeDefinition const*>(member)) {
        // The default is shown by the id of the enumeration value, not by its name.
        EnumValueDefinition const* value = d->getDefaultValue();
        return "enum" + transient + " type=" + text(d->getEnumDefinition()->getFullName()) +
               " default=" + (value ? std::to_string(value->getId()) : std::string("none"));
    }
    // Kinds for which the type name is the whole description. The first match wins, so a kind
    // derived from another one in the table would have to stand before it.
    struct Named {
        bool (*is)(MemberDefinition const*);
        char const* name;
    };
    static Named const others[] = {
        {isA<UUIDAttributeDefinition>, "UUID"},
        {isA<BoolArrayAttributeDefinition>, "bool_array"},
        {isA<ByteArrayAttributeDefinition>, "byte_array"},
        {isA<Int16ArrayAttributeDefinition>, "int16_array"},
        {isA<Int32ArrayAttributeDefinition>, "int32_array"},
        {isA<Int64ArrayAttributeDefinition>, "int64_array"},
        {isA<FloatArrayAttributeDefinition>, "float_array"},
        {isA<DoubleArrayAttributeDefinition>, "double_array"},
        {isA<StringArrayAttributeDefinition>, "string_array"},
    };
    for (Named const& other : others)
        if (other.is(member))
            return other.name + transient;
    return "unknown";
}

// Operations are tried first, then attributes, then relationships. Only the Document form sets
// settings, which adds the words for settings that are switched off.
std::string memberDetails(MemberDefinition const* member, RegistryForm form) {
    bool const settings = form == RegistryForm::Document;
    if (auto const* d = dynamic_cast<OperationDefinition const*>(member)) {
        // Lists parameter names alone, in definition order: "operation (a, b)", or "operation ()"
        // when there are none.
        std::string details = d->canBeReduced() ? "operation reducible (" : "operation (";
        for (uint64_t i = 0; i < d->getParameterDefinitionCount(); ++i)
            details += (i ? ", " : "") + text(d->getParameterDefinitionAt(i)->getName());
        return details + ")";
    }
    auto const* property = dynamic_cast<PropertyDefinition const*>(member);
    std::string transient = property && property->isTransient() ? " transient" : "";
    if (auto const* d = dynamic_cast<AttributeDefinition const*>(member)) {
        std::string details = attributeDetails(d, transient);
        // Only exceptions are printed, so an attribute that is settable and reducible gets no
        // extra words.
        if (settings && !d->isSettable())
            details += " not-settable";
        if (settings && !d->canChangesBeReduced())
            details += " not-reducible";
        return details;
    }
    auto const* relationship = dynamic_cast<RelationshipDefinition const*>(member);
    if (!relationship)
        return "unknown";
    std::string common = transient + " target=" + text(relationship->getToClass()->getFullName()) +
                         " ownership=" + lowered(text(relationship->getOwnership()->getName())) +
                         " role=" + text(relationship->getRole());
    // A movable relationship is a one_to_one with an extra word, not a kind of its own. Nullable
    // or required appears in both forms, not-settable only in Document.
    if (auto const* d = dynamic_cast<OneToOneRelationshipDefinition const*>(member))
        return (isA<MovableOneToOneRelationshipDefinition>(member) ? "one_to_one movable" : "one_to_one") + common +
               (d->isOptional() ? " nullable" : " required") + (!settings || d->isSettable() ? "" : " not-settable");
    // The maximum is asked for only when there is one; otherwise a star stands for it, as in
    // "count=0..*".
    if (auto const* d = dynamic_cast<OneToManyRelationshipDefinition const*>(member))
        return "one_to_many" + common + " count=" + std::to_string(d->getMinCount()) + ".." +
               (d->hasMaxCount() ? std::to_string(d->getMaxCount()) : std::string("*"));
    return "unknown";
}

} // namespace

// The parent's name is read directly, so the definition must have a parent class.
std::string classListing(ClassDefinition const* definition, RegistryForm form) {
    std::ostringstream out;
    out << "class " << definition->getId() << " " << text(definition->getFullName())
        << " parent=" << text(definition->getParentClass()->getFullName())
        << " abstract=" << (definition->isAbstract() ? "true" : "false")
        << " newInstance=" << (definition->hasDefaultConstructor() ? "true" : "false") << "\n";
    for (auto const& member : definition->getMemberDefinitions())
        out << "  member " << member->getId() << " " << text(member->getName()) << " "
            << memberDetails(member.get(), form) << "\n";
    return out.str();
}

std::string registryListing(ModuleDefinition const* module, RegistryForm form) {
    std::ostringstream out;
    std::vector<ClassDefinition*> classes;
    // The pointers are borrowed from the module, which keeps ownership. Sorting this separate
    // vector leaves the module's own order untouched.
    for (auto const& definition : module->getClassDefinitions())
        classes.push_back(definition.get());
    // Document skips the sort and so keeps the order in which the module returns its classes.
    if (form == RegistryForm::Protocol)
        std::sort(classes.begin(), classes.end(),
                  [](ClassDefinition* a, ClassDefinition* b) { return a->getId() < b->getId(); });
    for (ClassDefinition* definition : classes)
        out << classListing(definition, form);
    // Enumerations and their values keep the module's order in both forms; the sort above covers
    // classes only.
    for (auto const& enumeration : module->getEnumDefinitions()) {
        out << "enum " << enumeration->getId() << " " << text(enumeration->getFullName()) << "\n";
        for (auto const& value : enumeration->getValueDefinitions())
            out << "  value " << value->getId() << " " << text(value->getName()) << "\n";
    }
    return out.str();
}

} // namespace protocoltest
