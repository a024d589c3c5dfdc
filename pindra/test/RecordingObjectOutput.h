// An ObjectOutput that records every call as one line of text, for tests of the writing side of
// definitions without an encoding.
#pragma once

#include "pindra/io/ObjectOutput.h"

#include <string>
#include <vector>

namespace pindra::test {

// A call without an argument is recorded as its bare name, any other as the name, a space and the
// argument: writeInt32(5) gives "int32 5". Nothing is checked for order or nesting, so an end
// without its begin is recorded like any other call.
class RecordingObjectOutput : public pindra::io::ObjectOutput {
public:
    // Holds the calls in the order they were made. Nothing here clears it, so a test that reuses
    // the recorder has to do so itself.
    std::vector<std::string> calls;

    void close() override { calls.push_back("close"); }
    void flush() override { calls.push_back("flush"); }
    // Definitions that ask are told to use IDs. The headers of objects and properties still record
    // both the ID and the name.
    bool shouldUseIdsInsteadOfNames() const override { return true; }
    // to_string treats the value as a number, so the byte 65 becomes "byte 65" and not a letter.
    void writeByte(signed char value) override { record("byte", std::to_string(value)); }
    void writeInt16(short value) override { record("int16", std::to_string(value)); }
    void writeInt32(int32_t value) override { record("int32", std::to_string(value)); }
    void writeInt64(int64_t value) override { record("int64", std::to_string(value)); }
    void writeBoolean(bool value) override { record("bool", value ? "true" : "false"); }
    // to_string writes six decimals: 0.5 becomes "0.500000", and differences smaller than that are
    // lost in the record.
    void writeFloat(float value) override { record("float", std::to_string(value)); }
    void writeDouble(double value) override { record("double", std::to_string(value)); }
    void writeString(base::core::String value) override { record("string", value.getStdString()); }
    void writeObjectReference(int32_t index) override { record("object_ref", std::to_string(index)); }
    void writeExternalObjectReference(base::core::String key) override { record("ext_object_ref", key.getStdString()); }
    void writeUUID(base::core::UUID value) override { record("UUID", value.asString().getStdString()); }
    // The ID comes before the name here, while writePropertyBegin records the name first.
    void writeObjectBegin(uint32_t classID, base::core::String const& className) override {
        record("objectBegin", std::to_string(classID) + " " + className.getStdString());
    }
    void writeObjectEnd() override { calls.push_back("objectEnd"); }
    void writeNullValue() override { calls.push_back("null"); }
    void writePropertyBegin(base::core::String const& name, int32_t id) override {
        record("propertyBegin", name.getStdString() + " " + std::to_string(id));
    }
    void writePropertyEnd() override { calls.push_back("propertyEnd"); }
    // Arrays are recorded by size and not by content, so an empty one gives "byte[] 0 items". The
    // pointer is used without a test and must not be null.
    void writeByteArray(std::vector<unsigned char> const* values) override { recordCount("byte[]", values->size()); }
    void writeInt16Array(std::vector<short> const* values) override { recordCount("int16[]", values->size()); }
    void writeInt32Array(std::vector<int32_t> const* values) override { recordCount("int32[]", values->size()); }
    void writeInt64Array(std::vector<int64_t> const* values) override { recordCount("int64[]", values->size()); }
    void writeFloatArray(std::vector<float> const* values) override { recordCount("float[]", values->size()); }
    void writeDoubleArray(std::vector<double> const* values) override { recordCount("double[]", values->size()); }
    void writeStringArray(std::vector<base::core::String> const* values) override {
        recordCount("string[]", values->size());
    }
    void writeBoolArray(std::vector<bool> const* values) override { recordCount("bool[]", values->size()); }
    void writeObjectListBegin() override { calls.push_back("listBegin"); }
    void writeObjectListEnd() override { calls.push_back("listEnd"); }
    void writeStringToObjectMapBegin() override { calls.push_back("mapBegin"); }
    void writeStringToObjectMapKey(base::core::String key) override { record("mapKey", key.getStdString()); }
    void writeStringToObjectMapEnd() override { calls.push_back("mapEnd"); }

private:
    void record(char const* call, std::string const& argument) { calls.push_back(std::string(call) + " " + argument); }
    void recordCount(char const* call, size_t count) { record(call, std::to_string(count) + " items"); }
};

} // namespace pindra::test
