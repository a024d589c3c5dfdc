// An ObjectInput that hands out a prepared sequence of tokens, for tests of type identifiers and
// definitions without an encoding. Reading something else than the next token throws std::logic_error.
#pragma once

#include "pindra/io/ObjectInput.h"
#include "pindra/io/TypeIdentifier.h"

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace pindra::test {

// One step of the script: a kind, plus the payload field that the matching read method looks at.
// The other fields keep their defaults and are ignored.
struct Token {
    // The exception messages print these as plain numbers counted from BYTE = 0, so "wanted token
    // 2" means INT32 and "wanted token 7" means STRING. A kind inserted in the middle shifts the
    // numbers after it.
    enum Kind {
        BYTE, INT16, INT32, INT64, BOOLEAN, FLOAT, DOUBLE, STRING, UUID, OBJECT_REFERENCE, EXTERNAL_REFERENCE,
        OBJECT_BEGIN, OBJECT_END, PROPERTY_BEGIN, VALUE_TYPE, PROPERTY_END, LIST_BEGIN, LIST_ITEM_TYPE, LIST_END,
        MAP_BEGIN, MAP_KEY, MAP_END, BYTE_ARRAY, INT16_ARRAY, INT32_ARRAY, INT64_ARRAY, FLOAT_ARRAY, DOUBLE_ARRAY,
        STRING_ARRAY, BOOL_ARRAY,
    };

    Kind kind;
    // Payload of BYTE to INT64, of BOOLEAN and of OBJECT_REFERENCE.
    int64_t integer = 0;
    double real = 0.0;
    // Payload of STRING, EXTERNAL_REFERENCE and MAP_KEY.
    base::core::String text;
    base::core::UUID uuid;
    pindra::io::ClassIdentifier classIdentifier;
    pindra::io::PropertyIdentifier propertyIdentifier;
    // A plain pointer that the token does not own; the type must live until the script has been
    // read.
    pindra::io::TypeIdentifier* type = nullptr;
    // Payload of the numeric and boolean arrays alike. As doubles they hold integers exactly only
    // up to 2^53, which matters for INT64_ARRAY.
    std::vector<double> numbers;
    std::vector<base::core::String> texts;

    // Explicit, so that a bare kind passed to add() does not silently become a token with an empty
    // payload.
    explicit Token(Kind k) : kind(k) {}

    static Token of(Kind kind) { return Token(kind); }
    // The factories do not check that kind and payload belong together: number(FLOAT, 5) fills
    // integer, while readFloat takes real and returns 0.
    static Token number(Kind kind, int64_t value) {
        Token t(kind);
        t.integer = value;
        return t;
    }
    static Token floating(Kind kind, double value) {
        Token t(kind);
        t.real = value;
        return t;
    }
    static Token string(Kind kind, base::core::String const& value) {
        Token t(kind);
        t.text = value;
        return t;
    }
    static Token uuidValue(base::core::UUID const& value) {
        Token t(UUID);
        t.uuid = value;
        return t;
    }
    static Token objectBegin(pindra::io::ClassIdentifier const& identifier) {
        Token t(OBJECT_BEGIN);
        t.classIdentifier = identifier;
        return t;
    }
    static Token propertyBegin(pindra::io::PropertyIdentifier const& identifier) {
        Token t(PROPERTY_BEGIN);
        t.propertyIdentifier = identifier;
        return t;
    }
    // For VALUE_TYPE and LIST_ITEM_TYPE.
    static Token typed(Kind kind, pindra::io::TypeIdentifier* type) {
        Token t(kind);
        t.type = type;
        return t;
    }
    static Token array(Kind kind, std::vector<double> values) {
        Token t(kind);
        t.numbers = std::move(values);
        return t;
    }
    static Token stringArray(std::vector<base::core::String> values) {
        Token t(STRING_ARRAY);
        t.texts = std::move(values);
        return t;
    }
};

class ScriptedObjectInput : public pindra::io::ObjectInput {
public:
    // Appends at the end, so tokens are added in the order in which they will be read. Returning
    // the input allows chained calls.
    ScriptedObjectInput& add(Token token) {
        mTokens.push_back(std::move(token));
        return *this;
    }
    // A property header and the kind of its value.
    ScriptedObjectInput& property(pindra::io::PropertyIdentifier const& identifier, pindra::io::TypeIdentifier* type) {
        // Queues two tokens only; the value itself and the closing PROPERTY_END are left to the
        // caller.
        add(Token::propertyBegin(identifier));
        return add(Token::typed(Token::VALUE_TYPE, type));
    }
    // Zero after a read shows that the reader consumed the whole script.
    size_t remaining() const { return mTokens.size(); }

    void close() override {}
    bool shouldUseIdsInsteadOfNames() const override { return true; }
    pindra::io::TypeIdentifier* readPropertyValueType() override { return take(Token::VALUE_TYPE).type; }
    // The narrower reads cast without a range check: a BYTE token of 200 comes back as -56, an
    // INT16 token of 40000 as -25536.
    signed char readByte() override { return static_cast<signed char>(take(Token::BYTE).integer); }
    short readInt16() override { return static_cast<short>(take(Token::INT16).integer); }
    int32_t readInt32() override { return static_cast<int32_t>(take(Token::INT32).integer); }
    int64_t readInt64() override { return take(Token::INT64).integer; }
    bool readBoolean() override { return take(Token::BOOLEAN).integer != 0; }
    float readFloat() override { return static_cast<float>(take(Token::FLOAT).real); }
    double readDouble() override { return take(Token::DOUBLE).real; }
    base::core::String readString() override { return take(Token::STRING).text; }
    int32_t readObjectReference() override { return static_cast<int32_t>(take(Token::OBJECT_REFERENCE).integer); }
    base::core::String readExternalObjectReference() override { return take(Token::EXTERNAL_REFERENCE).text; }
    base::core::UUID readUUID() override { return take(Token::UUID).uuid; }
    pindra::io::ClassIdentifier readObjectBegin() override {
        mCurrentClassIdentifier = take(Token::OBJECT_BEGIN).classIdentifier;
        return mCurrentClassIdentifier;
    }
    void readObjectEnd() override { take(Token::OBJECT_END); }
    void readStringToObjectMapBegin() override { take(Token::MAP_BEGIN); }
    void readStringToObjectMapEnd() override { take(Token::MAP_END); }
    base::core::String readStringToObjectMapKey() override { return take(Token::MAP_KEY).text; }
    // The isEnd methods only peek, so the end token still has to be taken by the matching read
    // method. On an empty script they return false, and the reader's next read throws instead of
    // the container seeming complete.
    bool isEndOfMap() const override { return next(Token::MAP_END); }
    bool isEndOfObject() const override { return next(Token::OBJECT_END); }
    pindra::io::PropertyIdentifier const& readPropertyBegin() override {
        // The result is a reference, so the identifier is kept in a member that outlives the taken
        // token. The next call overwrites it.
        mCurrentPropertyIdentifier = take(Token::PROPERTY_BEGIN).propertyIdentifier;
        return mCurrentPropertyIdentifier;
    }
    void readPropertyEnd() override { take(Token::PROPERTY_END); }
    void readObjectListBegin() override { take(Token::LIST_BEGIN); }
    bool isEndOfObjectList() const override { return next(Token::LIST_END); }
    pindra::io::TypeIdentifier* readObjectListItemType() override { return take(Token::LIST_ITEM_TYPE).type; }
    void readObjectListEnd() override { take(Token::LIST_END); }
    void readByteArray(std::vector<unsigned char>* values) override { appendNumbers(Token::BYTE_ARRAY, values); }
    void readInt16Array(std::vector<short>* values) override { appendNumbers(Token::INT16_ARRAY, values); }
    void readInt32Array(std::vector<int32_t>* values) override { appendNumbers(Token::INT32_ARRAY, values); }
    void readInt64Array(std::vector<int64_t>* values) override { appendNumbers(Token::INT64_ARRAY, values); }
    void readFloatArray(std::vector<float>* values) override { appendNumbers(Token::FLOAT_ARRAY, values); }
    void readDoubleArray(std::vector<double>* values) override { appendNumbers(Token::DOUBLE_ARRAY, values); }
    void readStringArray(std::vector<base::core::String>* values) override {
        Token token = take(Token::STRING_ARRAY);
        // Appends like the numeric arrays do: elements already in the vector stay in front.
        values->insert(values->end(), token.texts.begin(), token.texts.end());
    }
    void readBoolArray(std::vector<bool>* values) override { appendNumbers(Token::BOOL_ARRAY, values); }

private:
    bool next(Token::Kind kind) const { return !mTokens.empty() && mTokens.front().kind == kind; }
    // The single way tokens leave the script. Both checks throw before anything is removed, so a
    // failed read leaves the queue as it was.
    Token take(Token::Kind kind) {
        if (mTokens.empty())
            throw std::logic_error("read past the end of the script, wanted token " + std::to_string(kind));
        if (mTokens.front().kind != kind)
            throw std::logic_error("wanted token " + std::to_string(kind) + ", script has " +
                                   std::to_string(mTokens.front().kind));
        // Moved out before pop_front, which destroys the front element.
        Token token = std::move(mTokens.front());
        mTokens.pop_front();
        return token;
    }
    // Converts each double to the element type: 2.7 becomes 2 in an integer array, and for bool
    // every value other than 0 becomes true.
    template <typename T>
    void appendNumbers(Token::Kind kind, std::vector<T>* values) {
        // The loop binds to a field of the temporary token, which keeps the whole token alive
        // until the loop ends.
        for (double value : take(kind).numbers)
            values->push_back(static_cast<T>(value));
    }

    std::deque<Token> mTokens;
};

} // namespace pindra::test
