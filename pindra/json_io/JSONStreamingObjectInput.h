// Reads the JSON text form of model objects (see JSONStreamingObjectOutput) token by token, with the
// scanner's current token as the only look-ahead. It accepts a looser family than the writer prints:
// envelope names quoted or bare, object_id present or absent, commas between properties and between
// array elements optional (between object-list items they are required), properties in any order.
//
// The text comes from outside (the application's change requests): every malformed text ends in a
// pindra::io::SerializationException, and objects and lists nest at most MAX_NESTING levels deep, so
// that no text can exhaust the stack of the recursive object reader. One thread at a time.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/JSONScanner.h"
#include "pindra/io/ObjectInput.h"

#include <cstdint>
#include <vector>

namespace pindra::json_io {

class JSONStreamingObjectInput : public pindra::io::ObjectInput {
public:
    using Token = base::json_scanner::JSONScanner::Token;
    using StringLiteralToken = base::json_scanner::JSONScanner::StringLiteralToken;

    // Deeper text is refused; a real document tree is a few dozen levels deep.
    static constexpr int32_t MAX_NESTING = 256;

    // Takes a reference; the scanner stands on the first token.
    explicit JSONStreamingObjectInput(base::json_scanner::JSONScanner* scanner);
    ~JSONStreamingObjectInput() override;

    static JSONStreamingObjectInput* create(base::json_scanner::JSONScanner* scanner);
    // Scanner errors while the first token is read arrive as ScannerException.
    static JSONStreamingObjectInput* create(base::core::InputStream* stream);
    static JSONStreamingObjectInput* create(base::core::String const& text);

    void close() override;
    bool shouldUseIdsInsteadOfNames() const override { return false; }
    pindra::io::TypeIdentifier* readPropertyValueType() override;
    signed char readByte() override;
    short readInt16() override;
    int32_t readInt32() override;
    int64_t readInt64() override;
    bool readBoolean() override;
    // Both insist on a real literal; array elements accept integers too.
    float readFloat() override;
    double readDouble() override;
    base::core::String readString() override;
    int32_t readObjectReference() override;
    base::core::String readExternalObjectReference() override;
    base::core::UUID readUUID() override;
    pindra::io::ClassIdentifier readObjectBegin() override;
    void readObjectEnd() override;
    void readStringToObjectMapBegin() override;
    void readStringToObjectMapEnd() override;
    base::core::String readStringToObjectMapKey() override;
    bool isEndOfMap() const override { return mEndOfMap; }
    bool isEndOfObject() const override;
    pindra::io::PropertyIdentifier const& readPropertyBegin() override;
    void readPropertyEnd() override { acceptComma(); }
    void readObjectListBegin() override;
    bool isEndOfObjectList() const override;
    pindra::io::TypeIdentifier* readObjectListItemType() override;
    void readObjectListEnd() override;
    void readByteArray(std::vector<unsigned char>* values) override;
    void readInt16Array(std::vector<short>* values) override;
    void readInt32Array(std::vector<int32_t>* values) override;
    void readInt64Array(std::vector<int64_t>* values) override;
    void readFloatArray(std::vector<float>* values) override;
    void readDoubleArray(std::vector<double>* values) override;
    void readStringArray(std::vector<base::core::String>* values) override;
    void readBoolArray(std::vector<bool>* values) override;

    // The string literal consumed; UnexpectedIdentifierException when its value is not name.
    base::core::SmartPtr<StringLiteralToken> expectIdentifier(base::core::String const& name);
    // The string literal consumed when its value is name; otherwise null, nothing consumed.
    base::core::SmartPtr<StringLiteralToken> acceptIdentifier(base::core::String const& name);
    // Advances the scanner; its lexical errors arrive as ScannerException.
    void readToken();

private:
    enum Context : int32_t { TOP_LEVEL = 0, OBJECT = 1, LIST = 2, MAP = 3 };

    // When the current token is a T: consumes and returns it; otherwise UnexpectedTokenException naming
    // T's kind.
    template <typename T>
    base::core::SmartPtr<T> expect();
    template <typename T>
    bool isAt() const;
    void acceptComma();
    // Splits name(id), name or id.
    void splitIdentification(base::core::String const& text, Token* token, base::core::String& name, int32_t& id);
    // Expects "[", then elements of kind T (commas optional) up to "]" and the wrapper's "}".
    template <typename T, typename Add>
    void readArray(Add add);
    void enter(Context context);
    void leave();

    base::core::SmartPtr<base::json_scanner::JSONScanner> mScanner;
    std::vector<int32_t> mContexts;
    std::vector<bool> mItemFirst;
    bool mEndOfMap = false;
    int32_t mNesting = 0;
};

} // namespace pindra::json_io
