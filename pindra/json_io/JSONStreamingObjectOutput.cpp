/*
 * Prints model objects as indented JSON-like text while the caller walks them, with bare envelope
 * names and each object wrapped as class, optional object_id and data. Begin and end calls must
 * pair up, because each begin pushes state that its end pops. Commas are printed before an element
 * and not after it: writePropertyBegin does so for properties, printListSeparator for list items
 * and writeStringToObjectMapKey for map entries, each from a first-element flag on a stack. The
 * context stack tells printListSeparator whether a value stands directly in a list. Arrays and
 * maps carry their type name ahead of the data, since the reader chooses its read method by it.
 */
#include "pindra/json_io/JSONStreamingObjectOutput.h"

#include "base/core/Exception.h"
#include "base/core/JSONUtilities.h"
#include "base/core/StringBuilder.h"
#include "pindra/json_io/JSONStreamKeys.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pindra::json_io {

using base::core::String;
using base::core::StringBuilder;

namespace {

// The value goes through a variable argument list, so its type must fit the format. 64 characters
// are ample for integers: the longest 64-bit one takes 20.
String printed(char const* format, auto value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return String(text);
}

// A minus sign at most, then digits only: the text would read back as an integer.
bool isIntegerForm(char const* text) {
    if (*text == '-')
        ++text;
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// "%g" keeps six significant digits, which loses most values; more digits are taken only as far as the
// value needs them to read back exactly, so that texts that were exact before stay as they were.
// JSON has no infinities and no NaN. An infinity is written as a number too large for a double, which
// the scanner reads as a real literal and strtod turns back into the infinity (so do the usual JSON
// readers of the peers); no number text reads back as NaN, so a NaN is refused rather than written
// as a bare word that the reader would take for a string and refuse later, far from its cause.
template <typename Real>
String formatReal(Real value, int maximumPrecision) {
    if (std::isinf(value))
        return String(value > 0 ? "1e+999" : "-1e+999");
    if (std::isnan(value))
        throw base::core::IOException(String("A NaN cannot be written as JSON: the format has no form for it"));
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    // Each round tests the text of the round before. 1234567.0 first prints as "1.23457e+06",
    // which reads back as 1234570, so seven digits are tried and give "1234567"; the next round
    // finds that exact and stops. The text of the last precision is not tested.
    for (int precision = 7; precision <= maximumPrecision; ++precision) {
        // Compared in the value's own type: 0.1f prints as "0.1", which equals it only after
        // narrowing to float. Compared as doubles it would run on to "0.100000001".
        if (static_cast<Real>(std::strtod(text, nullptr)) == value)
            break;
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
    }
    StringBuilder result(text);
    // Without the suffix 3.0 would be written as "3", an integer literal, and readDouble and
    // readFloat insist on a real one. "1e+20" is left alone, as its exponent already makes it
    // real.
    if (isIntegerForm(text))
        result.append(String(".0"));
    return String(result);
}

} // namespace

JSONStreamingObjectOutput::JSONStreamingObjectOutput(base::core::IndentableOutput* output, bool escapeAboveLatin1)
    : mOutput(output), mEscapeAboveLatin1(escapeAboveLatin1) {
    mContexts.push_back(TOP_LEVEL);
}

JSONStreamingObjectOutput::~JSONStreamingObjectOutput() = default;

JSONStreamingObjectOutput* JSONStreamingObjectOutput::create(base::core::IndentableOutput* output,
                                                             bool escapeAboveLatin1) {
    return new JSONStreamingObjectOutput(output, escapeAboveLatin1);
}

JSONStreamingObjectOutput* JSONStreamingObjectOutput::create(base::core::OutputStream* stream, bool escapeAboveLatin1) {
    return create(stream, base::core::IndentationSettings::getDefault(), escapeAboveLatin1);
}

JSONStreamingObjectOutput* JSONStreamingObjectOutput::create(base::core::OutputStream* stream,
                                                             base::core::IndentationSettings const* settings,
                                                             bool escapeAboveLatin1) {
    // Keeps the indenting output alive while the new writer is being built on it.
    base::core::SmartPtr<base::core::IndentableOutput> output(new base::core::IndentableOutput(stream, settings));
    return create(output.get(), escapeAboveLatin1);
}

// Seventeen significant digits are enough to identify any double, and nine any float, so the
// search in formatReal can end there.
String JSONStreamingObjectOutput::formatDouble(double value) {
    return formatReal(value, 17);
}

String JSONStreamingObjectOutput::formatFloat(float value) {
    return formatReal(value, 9);
}

void JSONStreamingObjectOutput::pop() {
    // Calls outside the writing protocol must not pop the top level.
    if (mContexts.size() > 1)
        mContexts.pop_back();
}

// For everything that can be an item: objects, nulls and both kinds of reference call it first. As
// a property or map value the same call prints nothing, because the innermost context is then not
// LIST.
void JSONStreamingObjectOutput::printListSeparator() {
    if (mContexts.back() != LIST || mItemFirst.empty())
        return;
    if (mItemFirst.back())
        mItemFirst.back() = false;
    else
        mOutput->printCharacter(',');
}

void JSONStreamingObjectOutput::writeObjectBegin(uint32_t classID, String const& className) {
    // Must run before OBJECT is pushed, while the enclosing context is still on top, and before
    // the new line, so that the comma stays behind the previous item.
    printListSeparator();
    mOutput->ensureNewLine();
    mOutput->printLine(String("{"));
    mOutput->indentMargin();
    mOutput->printText(JSONStreamKeys::CLASS);
    mOutput->printText(String(" : \""));
    // Gives "Node(12)", "Node" when the id is 0, or "12" when there is no name. At least one of
    // the two is needed: with neither, "0" is written, which the reader refuses.
    if (!className.isEmpty()) {
        mOutput->printText(className);
        if (classID != 0)
            mOutput->printText(String(StringBuilder("(") + printed("%d", static_cast<int32_t>(classID)) + ")"));
    } else {
        mOutput->printText(printed("%d", static_cast<int32_t>(classID)));
    }
    mOutput->printLine(String("\","));
    if (mWriteObjectIds) {
        mOutput->printText(JSONStreamKeys::OBJECT_ID);
        mOutput->printText(String(" : "));
        mOutput->printText(printed("%d", mNextObjectId));
        mOutput->printLine(String(","));
    }
    mOutput->printText(JSONStreamKeys::DATA);
    mOutput->printLine(String(" :"));
    mOutput->printLine(String("{"));
    mOutput->indentMargin();
    mPropertyFirst.push_back(true);
    mContexts.push_back(OBJECT);
    // Counts objects even when ids are not written. It moves on at the beginning of an object, so
    // a parent has a lower number than the objects inside it.
    ++mNextObjectId;
}

// Undoes the two braces and two margins of writeObjectBegin, innermost first. No line break
// follows the last brace, so a comma can still join it.
void JSONStreamingObjectOutput::writeObjectEnd() {
    mOutput->unindentMargin();
    mOutput->ensureNewLine();
    mOutput->printLine(String("}"));
    mOutput->unindentMargin();
    mOutput->printText(String("}"));
    if (!mPropertyFirst.empty())
        mPropertyFirst.pop_back();
    pop();
}

// Uses the flag of the innermost object, so a nested object does not disturb the commas of the one
// around it.
void JSONStreamingObjectOutput::writePropertyBegin(String const& name, int32_t id) {
    if (!mPropertyFirst.empty() && mPropertyFirst.back())
        mPropertyFirst.back() = false;
    else
        mOutput->printCharacter(',');
    mOutput->ensureNewLine();
    StringBuilder label("\"");
    if (!name.isEmpty()) {
        label.append(name);
        // The result of + is dropped here and below, so this relies on the StringBuilder being
        // appended to in place.
        if (id != 0)
            label + "(" + printed("%d", id) + ")";
    } else {
        label.append(printed("%d", id));
    }
    label + "\"";
    mOutput->printText(String(label));
    mOutput->printText(String(" : "));
}

// Like the other scalar writers it prints no separator: writePropertyBegin has already set the
// comma.
void JSONStreamingObjectOutput::writeByte(signed char value) {
    mOutput->printText(printed("%d", static_cast<int>(value)));
}

void JSONStreamingObjectOutput::writeInt16(short value) {
    mOutput->printText(printed("%d", static_cast<int>(value)));
}

void JSONStreamingObjectOutput::writeInt32(int32_t value) {
    mOutput->printText(printed("%" PRId32, value));
}

void JSONStreamingObjectOutput::writeInt64(int64_t value) {
    mOutput->printText(printed("%" PRId64, value));
}

void JSONStreamingObjectOutput::writeBoolean(bool value) {
    mOutput->printText(String(value ? "true" : "false"));
}

void JSONStreamingObjectOutput::writeFloat(float value) {
    mOutput->printText(formatFloat(value));
}

void JSONStreamingObjectOutput::writeDouble(double value) {
    mOutput->printText(formatDouble(value));
}

// Must not call printListSeparator: it also writes the key inside an external reference, where a
// list context would put a comma after the label.
void JSONStreamingObjectOutput::writeString(String value) {
    mOutput->printText(base::json_scanner::JSONUtilities::asJSONString(value, mEscapeAboveLatin1));
}

void JSONStreamingObjectOutput::writeUUID(base::core::UUID value) {
    writeString(value.asString());
}

// The reader consumes a null while asking for its type, so it stands bare, without a wrapper.
void JSONStreamingObjectOutput::writeNullValue() {
    printListSeparator();
    mOutput->printText(String("null"));
}

void JSONStreamingObjectOutput::writeObjectReference(int32_t index) {
    printListSeparator();
    mOutput->printText(String("{ "));
    mOutput->printText(JSONStreamKeys::OBJECT_REF);
    mOutput->printText(String(" : "));
    mOutput->printText(printed("%" PRId32, index));
    mOutput->printText(String(" }"));
}

void JSONStreamingObjectOutput::writeExternalObjectReference(String key) {
    printListSeparator();
    mOutput->printText(String("{ "));
    mOutput->printText(JSONStreamKeys::EXT_OBJECT_REF);
    mOutput->printText(String(" : "));
    writeString(key);
    mOutput->printText(String(" }"));
}

// Produces { type : "int32[]", data : [1,2] } spread over lines; an empty vector gives "[]". The
// type name is looked up by the reader, so it must be one that TypeIdentifier::get knows.
template <typename T, typename Format>
void JSONStreamingObjectOutput::writeArray(char const* typeName, std::vector<T> const* values, Format format) {
    mOutput->ensureNewLine();
    mOutput->printLine(String("{"));
    mOutput->indentMargin();
    mOutput->printLine(String(StringBuilder(JSONStreamKeys::TYPE) + " : " + "\"" + typeName + "\"" + ","));
    // Written out as text here, yet it must equal JSONStreamKeys::DATA, which the reader compares
    // it with.
    mOutput->printText(String("data : ["));
    bool first = true;
    for (T const& value : *values) {
        if (!first)
            mOutput->printText(String(","));
        first = false;
        mOutput->printText(format(value));
    }
    mOutput->printLine(String("]"));
    mOutput->unindentMargin();
    mOutput->printText(String("}"));
}

void JSONStreamingObjectOutput::writeByteArray(std::vector<unsigned char> const* values) {
    // Printed as signed, so 200 becomes -56; the reader's cast to unsigned char turns it back.
    writeArray("byte[]", values, [](unsigned char v) { return printed("%d", static_cast<int>(static_cast<signed char>(v))); });
}

void JSONStreamingObjectOutput::writeInt16Array(std::vector<short> const* values) {
    writeArray("int16[]", values, [](short v) { return printed("%d", static_cast<int>(v)); });
}

void JSONStreamingObjectOutput::writeInt32Array(std::vector<int32_t> const* values) {
    writeArray("int32[]", values, [](int32_t v) { return printed("%" PRId32, v); });
}

void JSONStreamingObjectOutput::writeInt64Array(std::vector<int64_t> const* values) {
    writeArray("int64[]", values, [](int64_t v) { return printed("%" PRId64, v); });
}

void JSONStreamingObjectOutput::writeFloatArray(std::vector<float> const* values) {
    writeArray("float[]", values, [](float v) { return formatFloat(v); });
}

void JSONStreamingObjectOutput::writeDoubleArray(std::vector<double> const* values) {
    writeArray("double[]", values, [](double v) { return formatDouble(v); });
}

void JSONStreamingObjectOutput::writeStringArray(std::vector<String> const* values) {
    bool escape = mEscapeAboveLatin1;
    writeArray("string[]", values,
               [escape](String const& v) { return base::json_scanner::JSONUtilities::asJSONString(v, escape); });
}

void JSONStreamingObjectOutput::writeBoolArray(std::vector<bool> const* values) {
    writeArray("bool[]", values, [](bool v) { return String(v ? "true" : "false"); });
}

void JSONStreamingObjectOutput::writeObjectListBegin() {
    mOutput->ensureNewLine();
    mOutput->printLine(String("["));
    mOutput->indentMargin();
    // From here until the end call, or until a nested begin covers it, the items written count as
    // direct members of this list.
    mContexts.push_back(LIST);
    mItemFirst.push_back(true);
}

void JSONStreamingObjectOutput::writeObjectListEnd() {
    mOutput->unindentMargin();
    mOutput->ensureNewLine();
    mOutput->printText(String("]"));
    // The context and its flag go together; a flag left behind would be taken for that of the
    // enclosing list.
    pop();
    if (!mItemFirst.empty())
        mItemFirst.pop_back();
}

// Maps share mItemFirst with lists, but the MAP context keeps printListSeparator away from the
// flag, so an object written as a value cannot use it up.
void JSONStreamingObjectOutput::writeStringToObjectMapBegin() {
    mContexts.push_back(MAP);
    mItemFirst.push_back(true);
    mOutput->ensureNewLine();
    mOutput->printLine(String("{"));
    mOutput->indentMargin();
    mOutput->printLine(String(StringBuilder(JSONStreamKeys::TYPE) + " : " + "\"" + "map<string,object>" + "\"" + ","));
    mOutput->printLine(String("data : "));
    mOutput->printLine(String("{"));
    mOutput->indentMargin();
}

// The comma is due here because a value's end does not tell whether another entry follows.
void JSONStreamingObjectOutput::writeStringToObjectMapKey(String key) {
    if (isFirstItem())
        mItemFirst.back() = false;
    else
        mOutput->printLine(String(","));
    writeString(key);
    mOutput->printText(String(" : "));
}

// Closes the entries and then the wrapper that holds the type name, matching the two closing
// braces readStringToObjectMapEnd expects.
void JSONStreamingObjectOutput::writeStringToObjectMapEnd() {
    pop();
    if (!mItemFirst.empty())
        mItemFirst.pop_back();
    mOutput->unindentMargin();
    mOutput->ensureNewLine();
    mOutput->printLine(String("}"));
    mOutput->unindentMargin();
    mOutput->ensureNewLine();
    mOutput->printLine(String("}"));
}

} // namespace pindra::json_io
