// A compact-binary writer and reader of our own for document trees, driven by the hand-written class
// table of DocumentWireTable.h and independent of the engine's codec: the writer makes the bytes that the
// application sends at login (every property, transient ones included, in definition order, no tags), the
// reader walks bytes the same way. Both record what each object holds, so that the engine's reading of
// our bytes and our reading of the engine's bytes can be compared object by object.
#pragma once

#include "model-gen/test/DocumentWireTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pindra::core {
class ModelObject;
} // namespace pindra::core

namespace wiretest {

// One property of one object as it travelled. Attributes keep their value; relationships the write
// indices of their objects (0 for none) and whether each was a reference to an object written before.
struct Value {
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<int> objects;
    std::vector<bool> references;

    bool operator==(Value const& other) const = default;
};

struct Record {
    int index = 0; // write index: 1 for the root, then in the order the headers travel
    Class const* type = nullptr;
    std::vector<std::pair<Member const*, Value>> values;
};

// What a class travels with: the members of its ancestors from the root down, then its own.
std::vector<Member const*> wireMembers(Class const& type);
Class const& wireClass(std::string const& name);

// Writes the tree that the table's fills describe below an object of class `root`. `skip` names a member
// ("class.member") that is left out of the bytes, as a model that lacks it would write them.
class Writer {
public:
    explicit Writer(std::string const& skip = "") : mSkip(skip) {}
    void writeRoot(std::string const& root);
    std::vector<unsigned char> const& bytes() const { return mBytes; }
    std::vector<Record> const& records() const { return mRecords; }

private:
    int writeObject(std::string const& name);
    Value writeMember(Record const& owner, Member const& member);
    void writeMemberOf(Record const& owner, Member const& member, Value& value);
    void writeItem(std::string const& item, Value& value);
    std::string fillOf(Class const& type, Member const& member) const;

    std::string mSkip;
    std::vector<unsigned char> mBytes;
    std::vector<Record> mRecords;
    std::map<std::string, int> mFirstOfClass;
    std::vector<std::map<std::string, std::string> const*> mScopes;
};

// Reads a tree written in the table's model; answers an empty text, or what could not be read and where.
std::string readTree(std::vector<unsigned char> const& bytes, std::vector<Record>& records);

// Compares the objects that the engine's model read (the root of the tree) with what was written, object
// by object in write order; answers an empty text, or the first object and member that differ.
std::string compareWithModel(pindra::core::ModelObject const* root, std::vector<Record> const& written);

// The first difference between two recordings of a tree, or an empty text.
std::string compareRecords(std::vector<Record> const& expected, std::vector<Record> const& actual);

} // namespace wiretest
