// Prints the calls of the object writing protocol at once as indented JSON text, without building a
// tree. Envelope member names (class, object_id, data, type, object_ref, ext_object_ref) are bare words;
// property names and string values are quoted. JSONStreamingObjectInput reads the text back.
//
// An object at the left margin (tabs of the default settings):
//   {
//   	class : "mod.node(1021)",
//   	object_id : 1,
//   	data :
//   	{
//   		"label(4870)" : "a",
//   		"notifies(4871)" : false
//   	}
//   }
// Doubles and floats are printed with the shortest text that reads back to the same value. One thread
// at a time.
#pragma once

#include "base/core/IndentableOutput.h"
#include "pindra/io/ObjectOutput.h"

#include <cstdint>
#include <vector>

namespace pindra::json_io {

class JSONStreamingObjectOutput : public pindra::io::ObjectOutput {
public:
    // Takes a reference on output; with escapeAboveLatin1 characters above 255 are written as escapes.
    JSONStreamingObjectOutput(base::core::IndentableOutput* output, bool escapeAboveLatin1);
    ~JSONStreamingObjectOutput() override;

    static JSONStreamingObjectOutput* create(base::core::IndentableOutput* output, bool escapeAboveLatin1);
    // On a new IndentableOutput with the default settings (one tab per level).
    static JSONStreamingObjectOutput* create(base::core::OutputStream* stream, bool escapeAboveLatin1);
    // The settings are not owned and must outlive the writer.
    static JSONStreamingObjectOutput* create(base::core::OutputStream* stream,
                                             base::core::IndentationSettings const* settings, bool escapeAboveLatin1);

    void close() override { mOutput->close(); }
    void flush() override { mOutput->flush(); }
    bool shouldUseIdsInsteadOfNames() const override { return false; }
    void writeByte(signed char value) override;
    void writeInt16(short value) override;
    void writeInt32(int32_t value) override;
    void writeInt64(int64_t value) override;
    void writeBoolean(bool value) override;
    void writeFloat(float value) override;
    void writeDouble(double value) override;
    void writeString(base::core::String value) override;
    void writeObjectReference(int32_t index) override;
    void writeExternalObjectReference(base::core::String key) override;
    void writeUUID(base::core::UUID value) override;
    void writeObjectBegin(uint32_t classID, base::core::String const& className) override;
    void writeObjectEnd() override;
    void writeNullValue() override;
    void writePropertyBegin(base::core::String const& name, int32_t id) override;
    void writePropertyEnd() override {}
    void writeByteArray(std::vector<unsigned char> const* values) override;
    void writeInt16Array(std::vector<short> const* values) override;
    void writeInt32Array(std::vector<int32_t> const* values) override;
    void writeInt64Array(std::vector<int64_t> const* values) override;
    void writeFloatArray(std::vector<float> const* values) override;
    void writeDoubleArray(std::vector<double> const* values) override;
    void writeStringArray(std::vector<base::core::String> const* values) override;
    void writeBoolArray(std::vector<bool> const* values) override;
    void writeObjectListBegin() override;
    void writeObjectListEnd() override;
    void writeStringToObjectMapBegin() override;
    void writeStringToObjectMapKey(base::core::String key) override;
    void writeStringToObjectMapEnd() override;

    // Whether no item (list) or key (map) has been written yet in the innermost list or map.
    bool isFirstItem() const { return !mItemFirst.empty() && mItemFirst.back(); }

    // The "%g" text of the value when it reads back exactly, else the shortest "%.Ng" text that does,
    // with ".0" appended to an integer form (2 -> "2.0", 1234567 -> "1234567.0", 1e+20 unchanged).
    // Infinities are "1e+999" and "-1e+999", which read back as infinities; a NaN throws IOException
    // "A NaN cannot be written as JSON: the format has no form for it".
    static base::core::String formatDouble(double value);
    // The same with the precision that a float needs to read back exactly.
    static base::core::String formatFloat(float value);

private:
    enum Context : int32_t { TOP_LEVEL = 0, OBJECT = 1, LIST = 2, MAP = 3 };

    void printListSeparator();
    template <typename T, typename Format>
    void writeArray(char const* typeName, std::vector<T> const* values, Format format);
    void pop();

    base::core::SmartPtr<base::core::IndentableOutput> mOutput;
    bool mEscapeAboveLatin1;
    std::vector<int32_t> mContexts;
    std::vector<bool> mItemFirst;
    std::vector<bool> mPropertyFirst;
    bool mWriteObjectIds = true;
    int32_t mNextObjectId = 1;
};

} // namespace pindra::json_io
