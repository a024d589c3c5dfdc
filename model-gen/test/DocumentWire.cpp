/*
 * Turns a table of classes into the bytes of an object tree, reads such bytes back, and compares
 * the outcome with the engine's model or with a second recording. Writer goes down from
 * writeObject() through writeMemberOf(), writeMember() and writeItem(), which calls writeObject()
 * again for a contained object; TreeReader mirrors this with object(), property() and item(). Both
 * number the objects from 1 in the order of their headers, and references and comparisons rest on
 * that numbering. The bytes carry no member names, so both sides depend on the order that
 * wireMembers() gives.
 */
#include "model-gen/test/DocumentWire.h"

#include "base/core/Exception.h"
#include "base/core/UUID.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"

#include <cstring>
#include <sstream>

namespace wiretest {

namespace {

// These markers stand in the same four bytes as a class id. TreeReader::item() takes 0 to 4 as
// markers, so a class with such an id could not be read as a contained object.
constexpr int32_t NULL_OBJECT = 0;
constexpr int32_t OBJECT_REFERENCE = 1;
constexpr int32_t END_OF_LIST = 3;

bool isAttribute(Kind kind) {
    return kind != Kind::One && kind != Kind::Many;
}

// Empty parts are dropped: an empty text gives no items, and "a,,b" gives two. Spaces are kept as
// part of a name.
std::vector<std::string> split(std::string const& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string where(Record const& record, Member const* member = nullptr) {
    std::string text = "object #" + std::to_string(record.index) + " (" + record.type->name + ")";
    if (member)
        text += std::string(" member \"") + member->name + "\" (" + std::to_string(member->id) + ")";
    return text;
}

// Objects follow as their write index, with @ for a reference and # for an object contained here:
// " #5 @2" is object 5 followed by a reference to object 2, and #0 is a null.
std::string describe(Value const& value) {
    std::ostringstream out;
    out << "integer=" << value.integer << " real=" << value.real << " text=\"" << value.text << "\"";
    for (size_t i = 0; i < value.objects.size(); ++i)
        out << (value.references[i] ? " @" : " #") << value.objects[i];
    return out.str();
}

// Most significant byte first, whatever the byte order of the machine: 46 becomes 00 00 00 2E. The
// value is cut to 32 bits before it is split.
void putInt32(std::vector<unsigned char>& bytes, int64_t value) {
    auto const bits = static_cast<uint32_t>(static_cast<int32_t>(value));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(bits >> shift));
}

void putInt64(std::vector<unsigned char>& bytes, int64_t value) {
    auto const bits = static_cast<uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(bits >> shift));
}

// The made-up value of an attribute: distinct for every member of every object, so that a value read
// into the wrong member shows.
Value madeUp(Kind kind, int32_t id, int index) {
    Value value;
    switch (kind) {
    case Kind::Bool:
        // With two values to choose from, neighbours have to differ instead: the same member
        // alternates from one object to the next.
        value.integer = (id + index) % 2;
        break;
    case Kind::Int32:
    case Kind::Int64:
        // The object's index stands above the member's id: id 1201 in object 3 gives 301201. Ids
        // below 100000 do not run into the next object, and with them indices up to 21473 fit an
        // Int32.
        value.integer = int64_t(index) * 100000 + id;
        break;
    case Kind::Float:
        // Sixty-fourths are exact in binary, so the value comes back bit for bit: id 80 in object
        // 2 gives 2 + 16/64 = 2.25. This holds for indices below 262144, where a float still has
        // six bits for the fraction.
        value.real = static_cast<float>(index + (id % 64) / 64.0);
        break;
    case Kind::Double:
        // 16384 is a power of two, so this is exact as well: id 8192 in object 2 gives 2.5.
        value.real = index + id / 16384.0;
        break;
    case Kind::String:
        value.text = "m" + std::to_string(id) + "." + std::to_string(index);
        break;
    case Kind::Uuid:
        // This is the lower half of the UUID; putAttribute() derives the upper half from it.
        value.integer = int64_t(index) * 100000 + id;
        break;
    case Kind::Bytes:
        // The index, then the id with its low byte first: id 600 in object 2 gives the bytes 2,
        // 88, 2, since 600 = 2 * 256 + 88.
        value.text = {static_cast<char>(index % 256), static_cast<char>(id % 256), static_cast<char>(id / 256 % 256)};
        break;
    default:
        // An enum ends here and keeps the integer 0, so one that needs another id has to get it
        // from a fill. Relationships do not come this way, as writeMember() handles them apart.
        break;
    }
    return value;
}

// Turns a fill from the table into a value. For a Bool, any text but "true" counts as false.
// std::stod and std::stoll throw on text that does not start with a number, so a bad number ends
// the writing. A Float is narrowed at once: 0.1 kept as a double would not equal the float that is
// read back.
Value given(Kind kind, std::string const& text) {
    Value value;
    if (kind == Kind::Bool)
        value.integer = text == "true" ? 1 : 0;
    else if (kind == Kind::Float)
        value.real = static_cast<float>(std::stod(text));
    else if (kind == Kind::Double)
        value.real = std::stod(text);
    else if (kind == Kind::String)
        value.text = text;
    else
        value.integer = std::stoll(text);
    return value;
}

void putAttribute(std::vector<unsigned char>& bytes, Kind kind, Value const& value) {
    switch (kind) {
    case Kind::Bool:
        bytes.push_back(value.integer ? 1 : 0);
        break;
    case Kind::Int32:
    case Kind::Enum:
        putInt32(bytes, value.integer);
        break;
    case Kind::Int64:
        putInt64(bytes, value.integer);
        break;
    case Kind::Float: {
        float const f = static_cast<float>(value.real);
        uint32_t bits;
        // The bit pattern is copied, not the number converted, and then goes out like an integer,
        // so 1.0f travels as 3F 80 00 00.
        std::memcpy(&bits, &f, sizeof bits);
        putInt32(bytes, static_cast<int32_t>(bits));
        break;
    }
    case Kind::Double: {
        int64_t bits;
        std::memcpy(&bits, &value.real, sizeof bits);
        putInt64(bytes, bits);
        break;
    }
    case Kind::String:
    case Kind::Bytes:
        // Texts are ASCII only: the code-point count, then one byte per character; byte arrays the same.
        putInt32(bytes, static_cast<int64_t>(value.text.size()));
        bytes.insert(bytes.end(), value.text.begin(), value.text.end());
        break;
    case Kind::Uuid:
        // The upper half is the lower half plus 0x1000, so Value needs to keep just the lower one:
        // 300050 travels with 304146 above it. TreeReader and modelAttribute() check the same sum,
        // so a change here has to be made there too.
        putInt64(bytes, 0x1000 + value.integer);
        putInt64(bytes, value.integer);
        break;
    default:
        break;
    }
}

// A cursor over bytes that it does not own; the vector has to outlive it.
class Input {
public:
    explicit Input(std::vector<unsigned char> const& bytes) : mBytes(bytes) {}

    // Reads `count` bytes, most significant first. More than 8 would push the first ones out of
    // the result.
    bool take(size_t count, uint64_t& value) {
        // Tested before anything is consumed: on failure both the position and `value` stay as
        // they were.
        if (mAt + count > mBytes.size())
            return false;
        value = 0;
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | mBytes[mAt++];
        return true;
    }
    bool int32(int32_t& value) {
        uint64_t bits;
        if (!take(4, bits))
            return false;
        // Narrowing through 32 bits restores the sign: FF FF FF FF gives -1 and not 4294967295.
        value = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }
    bool atEnd() const { return mAt == mBytes.size(); }
    size_t at() const { return mAt; }

private:
    std::vector<unsigned char> const& mBytes;
    size_t mAt = 0;
};

class TreeReader {
public:
    TreeReader(std::vector<unsigned char> const& bytes, std::vector<Record>& records) : mIn(bytes), mRecords(records) {}

    std::string run() {
        int32_t header;
        if (!mIn.int32(header))
            return "no object";
        // The root has a plain class id in front, so it goes straight to object() and cannot be a
        // null or a reference.
        std::string failure = object(header);
        // Left-over bytes count as a failure, since a reader that lost step with the member order
        // may still end without running out of input.
        if (failure.empty() && !mIn.atEnd())
            failure = "bytes left over after the root at offset " + std::to_string(mIn.at());
        return failure;
    }

private:
    // Expects the header to be consumed already, hence the 4 taken off the offset in the message.
    std::string object(int32_t header) {
        Class const* type = nullptr;
        for (Class const& candidate : wireClasses())
            if (candidate.id == header)
                type = &candidate;
        if (!type)
            return "unknown class id " + std::to_string(header) + " at offset " + std::to_string(mIn.at() - 4);
        // The record is added before the members are read, so the numbering follows the headers: a
        // parent comes before the objects it contains.
        mRecords.push_back(Record{static_cast<int>(mRecords.size()) + 1, type, {}});
        // A position and not a reference: reading a contained object appends to mRecords, which
        // may move its elements.
        size_t const at = mRecords.size() - 1;
        for (Member const* member : wireMembers(*type)) {
            Value value;
            // A failure further down returns through every enclosing object, and each puts its own
            // place in front, so the message reads as a path from the root.
            std::string failure = property(*member, value);
            if (!failure.empty())
                return where(mRecords[at], member) + ": " + failure;
            mRecords[at].values.emplace_back(member, value);
        }
        return "";
    }

    // Handles one target of a relationship, whose marker the caller has read. Each branch that
    // succeeds adds one entry to both `objects` and `references`, which keeps the two lists in
    // step.
    std::string item(int32_t marker, Value& value) {
        if (marker == NULL_OBJECT) {
            value.objects.push_back(0);
            value.references.push_back(false);
            return "";
        }
        if (marker == OBJECT_REFERENCE) {
            int32_t index;
            if (!mIn.int32(index))
                return "the stream ends in a reference";
            // The index is kept as it was read; compareRecords() shows whether it equals the one
            // written.
            value.objects.push_back(index);
            value.references.push_back(true);
            return "";
        }
        // The end of a list is consumed by property(), so a 3 that arrives here stands where a
        // single object belongs.
        if (marker == 2 || marker == END_OF_LIST || marker == 4)
            return "unexpected marker " + std::to_string(marker);
        // The number is taken before object() runs, because that adds the record of this object
        // and of all below it. With two records so far the object becomes 3, whatever it contains.
        value.objects.push_back(static_cast<int>(mRecords.size()) + 1);
        value.references.push_back(false);
        return object(marker);
    }

    std::string property(Member const& member, Value& value) {
        uint64_t bits;
        int32_t marker;
        switch (member.kind) {
        case Kind::Bool:
            if (!mIn.take(1, bits))
                return "the stream ends";
            // Any byte but 0 counts as true and is kept as 1, the form that the writer records.
            value.integer = bits != 0;
            return "";
        case Kind::Int32:
        case Kind::Enum:
            if (!mIn.int32(marker))
                return "the stream ends";
            value.integer = marker;
            return "";
        case Kind::Int64:
            if (!mIn.take(8, bits))
                return "the stream ends";
            value.integer = static_cast<int64_t>(bits);
            return "";
        case Kind::Float: {
            if (!mIn.take(4, bits))
                return "the stream ends";
            auto const word = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &word, sizeof f);
            // Widening a float to double loses nothing, so the result equals the narrowed value
            // that the writer kept.
            value.real = f;
            return "";
        }
        case Kind::Double:
            if (!mIn.take(8, bits))
                return "the stream ends";
            std::memcpy(&value.real, &bits, sizeof value.real);
            return "";
        case Kind::String:
        case Kind::Bytes: {
            if (!mIn.int32(marker))
                return "the stream ends";
            // Without this test a negative count would pass as an empty text, and the bytes after
            // it would be taken for the next member.
            if (marker < 0)
                return "a text that is not ASCII";
            // The text grows by bytes that are really there, so a count far too large ends at the
            // end of the stream instead of reserving that much memory first.
            for (int32_t i = 0; i < marker; ++i) {
                if (!mIn.take(1, bits))
                    return "the stream ends in a text";
                value.text.push_back(static_cast<char>(bits));
            }
            return "";
        }
        case Kind::Uuid: {
            uint64_t high;
            if (!mIn.take(8, high) || !mIn.take(8, bits))
                return "the stream ends";
            value.integer = static_cast<int64_t>(bits);
            // Both halves are checked against the sum that putAttribute() uses, since Value keeps
            // just the lower one and a wrong upper half would otherwise go unnoticed.
            return static_cast<int64_t>(high) == 0x1000 + value.integer ? "" : "a UUID that was not written here";
        }
        case Kind::One:
            if (!mIn.int32(marker))
                return "the stream ends";
            return item(marker, value);
        case Kind::Many:
            // A list carries no count: items follow one another until the end marker. An empty
            // list is the marker alone and leaves `objects` empty, while a null inside a list is
            // recorded as 0.
            for (;;) {
                if (!mIn.int32(marker))
                    return "the stream ends in a list";
                if (marker == END_OF_LIST)
                    return "";
                std::string failure = item(marker, value);
                if (!failure.empty())
                    return failure;
            }
        }
        return "";
    }

    Input mIn;
    std::vector<Record>& mRecords;
};

// The value that the engine's model holds for an attribute, in the form that Value keeps.
bool modelAttribute(pindra::core::MemberDefinition* definition, Kind kind, pindra::core::ModelObject const* object,
                    Value& value) {
    using namespace pindra::core;
    // Each case first checks that the definition is of the kind the table expects. The comma in
    // the returns stores the value and then answers true, so an attribute that is false or 0 is
    // not mistaken for a failure.
    switch (kind) {
    case Kind::Bool:
        if (auto* d = dynamic_cast<BoolAttributeDefinition*>(definition))
            return value.integer = d->getBoolValue(object), true;
        return false;
    case Kind::Int32:
        if (auto* d = dynamic_cast<Int32AttributeDefinition*>(definition))
            return value.integer = d->getInt32Value(object), true;
        return false;
    case Kind::Int64:
        if (auto* d = dynamic_cast<Int64AttributeDefinition*>(definition))
            return value.integer = d->getInt64Value(object), true;
        return false;
    case Kind::Float:
        if (auto* d = dynamic_cast<FloatAttributeDefinition*>(definition))
            return value.real = d->getFloatValue(object), true;
        return false;
    case Kind::Double:
        if (auto* d = dynamic_cast<DoubleAttributeDefinition*>(definition))
            return value.real = d->getDoubleValue(object), true;
        return false;
    case Kind::String:
        if (auto* d = dynamic_cast<StringAttributeDefinition*>(definition))
            return value.text = modeltest::text(d->getStringValue(object)), true;
        return false;
    case Kind::Bytes:
        if (auto* d = dynamic_cast<ByteArrayAttributeDefinition*>(definition)) {
            std::vector<unsigned char> const* bytes = d->getFieldPointer(object);
            value.text.assign(bytes->begin(), bytes->end());
            return true;
        }
        return false;
    case Kind::Uuid:
        if (auto* d = dynamic_cast<UUIDAttributeDefinition*>(definition)) {
            base::core::UUID const uuid = d->getUUIDValue(object);
            value.integer = uuid.getLeastSignificantBits();
            // A wrong upper half answers false as well, which compareWithModel() reports as a
            // member of another kind.
            return uuid.getMostSignificantBits() == 0x1000 + value.integer;
        }
        return false;
    case Kind::Enum:
        if (auto* d = dynamic_cast<EnumAttributeDefinition*>(definition)) {
            // The model holds an enum as an object, while the bytes carry its id, so the id is
            // what gets compared. Without such an object there is no id and the answer is false.
            auto* enumValue = dynamic_cast<EnumValue*>(d->getValue(object));
            if (!enumValue)
                return false;
            value.integer = enumValue->getId();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

// Throws for an unknown name, so a misspelt class in a fill stops the writing at once. Records
// keep pointers to these classes, so the table has to outlive them.
Class const& wireClass(std::string const& name) {
    for (Class const& type : wireClasses())
        if (name == type.name)
            return type;
    throw std::runtime_error("the wire table has no class " + name);
}

std::vector<Member const*> wireMembers(Class const& type) {
    std::vector<Member const*> members;
    // The recursion puts the members of the topmost ancestor first; an empty parent name ends it.
    // Writer and TreeReader both take their order from here.
    if (*type.parent)
        members = wireMembers(wireClass(type.parent));
    for (Member const& member : type.members)
        members.push_back(&member);
    return members;
}

std::string Writer::fillOf(Class const& type, Member const& member) const {
    // The scopes come first, the innermost before those around it. Within one scope the object's
    // own class is tried before its ancestors, so a key on an ancestor serves its subclasses
    // unless they have their own. A general key in an inner scope still wins over a precise one
    // further out.
    for (auto scope = mScopes.rbegin(); scope != mScopes.rend(); ++scope)
        for (Class const* at = &type; at; at = *at->parent ? &wireClass(at->parent) : nullptr) {
            auto const found = (*scope)->find(std::string(at->name) + "." + member.name);
            if (found != (*scope)->end())
                return found->second;
        }
    // Without a scope that fits, the fills of the classes decide, again from the object's class
    // upwards, and the member's own fill comes last. A fill found empty ends the search too, so a
    // subclass can clear what its ancestor gives.
    for (Class const* at = &type;; at = &wireClass(at->parent)) {
        auto const found = at->fills.find(member.name);
        if (found != at->fills.end())
            return found->second;
        if (!*at->parent)
            return member.fill;
    }
}

void Writer::writeRoot(std::string const& root) {
    writeObject(root);
}

int Writer::writeObject(std::string const& name) {
    Class const& type = wireClass(name);
    // Fixed before the members are written, since the objects below take the numbers that follow.
    int const index = static_cast<int>(mRecords.size()) + 1;
    mRecords.push_back(Record{index, &type, {}});
    // emplace() keeps an entry that is there already, so "@name" means the first object of that
    // class. The entry is made before the members are written, so objects further down can refer
    // to one that encloses them.
    mFirstOfClass.emplace(name, index);
    putInt32(mBytes, type.id);
    for (Member const* member : wireMembers(type)) {
        // Built from the class of the object, not from the ancestor that declares the member. A
        // skipped member leaves neither bytes nor a recorded value.
        std::string const skip = std::string(type.name) + "." + member->name;
        if (skip == mSkip)
            continue;
        Value value;
        // A copy: writing the member's objects grows the records.
        Record const owner{index, &type, {}};
        writeMemberOf(owner, *member, value);
        // Looked up again by index, because the objects written in between may have moved the
        // records.
        mRecords[static_cast<size_t>(index) - 1].values.emplace_back(member, value);
    }
    return index;
}

// Writes one member and returns what went out, so that the record is made from the very value that
// was encoded.
Value Writer::writeMember(Record const& owner, Member const& member) {
    std::string const fill = fillOf(*owner.type, member);
    if (isAttribute(member.kind)) {
        Value value;
        // This id comes from the object's index, and a fill for it is not used: object 3 gets 103.
        // For other attributes an empty fill means a made-up value.
        if (std::string(member.name) == "managed_object_ID")
            value.integer = 100 + owner.index; // the object id
        else
            value = fill.empty() ? madeUp(member.kind, member.id, owner.index) : given(member.kind, fill);
        putAttribute(mBytes, member.kind, value);
        return value;
    }
    Value value;
    if (member.kind == Kind::One) {
        // The fill of a single relationship is taken whole, without splitting at commas; an empty
        // one writes a null object.
        writeItem(fill, value);
        return value;
    }
    // An empty fill gives no items here, so just the end marker goes out, unlike the null that a
    // single relationship writes.
    for (std::string const& item : split(fill))
        writeItem(item, value);
    putInt32(mBytes, END_OF_LIST);
    return value;
}

void Writer::writeItem(std::string const& item, Value& value) {
    if (item.empty()) {
        putInt32(mBytes, NULL_OBJECT);
        value.objects.push_back(0);
        value.references.push_back(false);
    } else if (item[0] == '@') {
        // at() throws when no object of that class has been written yet, so a reference can point
        // back but not ahead.
        int const index = mFirstOfClass.at(item.substr(1));
        putInt32(mBytes, OBJECT_REFERENCE);
        putInt32(mBytes, index);
        value.objects.push_back(index);
        value.references.push_back(true);
    } else {
        // Noted before writeObject() adds its record, as the index that object is about to get. No
        // marker goes in front: its class id tells the reader that an object follows.
        value.objects.push_back(static_cast<int>(mRecords.size()) + 1);
        value.references.push_back(false);
        writeObject(item);
    }
}

void Writer::writeMemberOf(Record const& owner, Member const& member, Value& value) {
    // Looked up under the object's own class; a scope entered for an ancestor is not found here,
    // unlike the keys inside a scope.
    auto const scope = wireScopes().find(std::string(owner.type->name) + "." + member.name);
    if (scope == wireScopes().end()) {
        value = writeMember(owner, member);
        return;
    }
    // The scope is in place before the member's own fill is looked up, so it can replace that fill
    // as well as those of all objects below. It is removed again before the next member, which
    // must not see it.
    mScopes.push_back(&scope->second);
    value = writeMember(owner, member);
    mScopes.pop_back();
}

// Indices follow from the size of `records`, which is not cleared here, so it has to come in empty
// for the root to be 1. After a failure it keeps what was read up to there.
std::string readTree(std::vector<unsigned char> const& bytes, std::vector<Record>& records) {
    return TreeReader(bytes, records).run();
}

std::string compareWithModel(pindra::core::ModelObject const* root, std::vector<Record> const& written) {
    // The slot number is the write index. Slot 0 stands for null and stays empty; the others fill
    // up as the walk meets the relationships that contain them.
    std::vector<pindra::core::ModelObject const*> objects(written.size() + 1, nullptr);
    objects[1] = root;
    // A reference may name an object that lies below the referring one (written before the reference, but
    // reached later in this walk): the first pass finds every object, the second checks the references.
    for (bool const references : {false, true})
        for (Record const& record : written) {
            // A parent has a lower index than the objects it contains, so the slot should be
            // filled by the time its record comes up. An empty one means that no contained item
            // led to it.
            pindra::core::ModelObject const* object = objects[static_cast<size_t>(record.index)];
            if (!object)
                return where(record) + ": the model holds no object there";
            pindra::core::ClassDefinition* definition = object->getDefinition();
            if (definition->getId() != record.type->id)
                return where(record) + ": the model read a " + modeltest::text(definition->getName());
            for (auto const& [member, value] : record.values) {
                // Found by id and then checked by name, so an id that now belongs to another
                // member is noticed.
                pindra::core::MemberDefinition* memberDefinition = definition->getMemberDefinition(member->id);
                if (!memberDefinition || modeltest::text(memberDefinition->getName()) != member->name)
                    return where(record, member) + ": the model's class has no such member";
                if (isAttribute(member->kind)) {
                    Value read;
                    if (!modelAttribute(memberDefinition, member->kind, object, read))
                        return where(record, member) + ": the model's member is of another kind";
                    // All fields of Value are compared, reals exactly. That works because the
                    // fields a kind does not use stay at their defaults on both sides.
                    if (!(read == value))
                        return where(record, member) + ": read " + describe(read) + ", written " + describe(value);
                    continue;
                }
                auto* relationship = dynamic_cast<pindra::core::RelationshipDefinition*>(memberDefinition);
                if (!relationship)
                    return where(record, member) + ": the model's member is not a relationship";
                uint64_t const count = relationship->getCount(object);
                // A single null is recorded as one entry of 0, but the model counts no object for
                // it: [0] expects 0, and [5, 2] expects 2.
                size_t const expected = value.objects.size() == 1 && value.objects[0] == 0 ? 0 : value.objects.size();
                if (count != expected)
                    return where(record, member) + ": the model holds " + std::to_string(count) + " objects, written " +
                           std::to_string(expected);
                for (size_t i = 0; i < expected; ++i) {
                    pindra::core::ModelObject const* target = relationship->getValueAt(object, i);
                    auto const at = static_cast<size_t>(value.objects[i]);
                    // A reference is compared with the known object in the second pass alone; a
                    // contained object just has to exist, in both passes.
                    if (value.references[i] ? references && objects[at] != target : target == nullptr)
                        return where(record, member) + ": item " + std::to_string(i) + " is not the object written";
                    // Contained objects alone fill the slots. A reference must not, or it would
                    // confirm itself in the second pass.
                    if (!value.references[i])
                        objects[at] = target;
                }
            }
        }
    return "";
}

std::string compareRecords(std::vector<Record> const& expected, std::vector<Record> const& actual) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i >= actual.size())
            return where(expected[i]) + ": missing";
        // Comparing pointers is enough when both recordings take their classes from the same
        // table.
        if (expected[i].type != actual[i].type)
            return where(expected[i]) + ": came back as a " + actual[i].type->name;
        auto const& want = expected[i].values;
        auto const& got = actual[i].values;
        // Values are paired by position up to the shorter list, and the sizes are compared
        // afterwards, so a differing value is reported with its member before a mere difference in
        // number.
        for (size_t k = 0; k < want.size() && k < got.size(); ++k)
            if (!(want[k].second == got[k].second))
                return where(expected[i], want[k].first) + ": came back as " + describe(got[k].second) + ", written " +
                       describe(want[k].second);
        if (want.size() != got.size())
            return where(expected[i]) + ": came back with another number of members";
    }
    // Reached when all expected objects agree, so the first surplus one stands right behind them.
    if (actual.size() > expected.size())
        return where(actual[expected.size()]) + ": came back in addition";
    return "";
}

} // namespace wiretest
