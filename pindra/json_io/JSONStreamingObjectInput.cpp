/*
 * Turns JSON text into typed values for a caller that asks for them in text order. For an object
 * the caller runs readObjectBegin, then until isEndOfObject a round of readPropertyBegin,
 * readPropertyValueType, the read method for the type answered and readPropertyEnd, and last
 * readObjectEnd. readPropertyValueType leaves the scanner exactly where that read method starts,
 * so the two belong together. The methods test the current token with isAt or take it with expect,
 * and readToken turns scanner failures into this package's exceptions. A stack of contexts, one
 * first-item flag per open list and a single end-of-map flag are shared between the calls.
 */
#include "pindra/json_io/JSONStreamingObjectInput.h"

#include "base/core/Exception.h"
#include "base/core/StringBuilder.h"
#include "pindra/io/InvalidUUIDException.h"
#include "pindra/io/SerializationException.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/json_io/InvalidItemFoundInObjectListException.h"
#include "pindra/json_io/JSONStreamKeys.h"
#include "pindra/json_io/ScannerException.h"
#include "pindra/json_io/UnexpectedIdentifierException.h"
#include "pindra/json_io/UnexpectedTokenException.h"
#include "pindra/json_io/UnknownTypeIdentifierException.h"

namespace pindra::json_io {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using base::json_scanner::JSONScanner;
using pindra::io::SerializationException;
using pindra::io::TypeIdentifier;

namespace {

// A malformed number (a lone minus sign) is the base library's NumberFormatException; text from outside
// must fail as a serialisation error, so it is carried as the cause.
[[noreturn]] void throwNumberFormat(base::core::NumberFormatException const& e) {
    throw SerializationException(e.getMessage(), &e);
}

// Restores the scanner unless dropped, so that no path leaves a mark behind.
class Mark {
public:
    // The token current at construction is the one a restore returns to, so build this before the
    // first readToken of a look-ahead.
    explicit Mark(JSONScanner* scanner) : mScanner(scanner) { mScanner->mark(); }
    ~Mark() {
        if (mScanner)
            mScanner->restore();
    }
    void restore() {
        mScanner->restore();
        // A null pointer means the mark is settled; without it the destructor would restore a
        // second time.
        mScanner = nullptr;
    }
    void unmark() {
        mScanner->unmark();
        mScanner = nullptr;
    }

private:
    JSONScanner* mScanner;
};

} // namespace

JSONStreamingObjectInput::JSONStreamingObjectInput(JSONScanner* scanner) : mScanner(scanner) {
    // leave() keeps this bottom entry, so mContexts.back() is valid even when no object, list or
    // map is open.
    mContexts.push_back(TOP_LEVEL);
}

JSONStreamingObjectInput::~JSONStreamingObjectInput() = default;

JSONStreamingObjectInput* JSONStreamingObjectInput::create(JSONScanner* scanner) {
    return new JSONStreamingObjectInput(scanner);
}

JSONStreamingObjectInput* JSONStreamingObjectInput::create(base::core::InputStream* stream) {
    // Holds the scanner until the constructor's own SmartPtr member has taken its reference.
    SmartPtr<JSONScanner> scanner;
    try {
        scanner = JSONScanner::create(stream);
    } catch (JSONScanner::Exception const& e) {
        throw ScannerException(&e);
    } catch (base::core::NumberFormatException const& e) {
        throwNumberFormat(e);
    }
    return create(scanner.get());
}

JSONStreamingObjectInput* JSONStreamingObjectInput::create(String const& text) {
    SmartPtr<base::core::InputStream> stream(new base::core::StringInputStream(text));
    return create(stream.get());
}

void JSONStreamingObjectInput::close() {
    mScanner->close();
}

// Advance through here and not on the scanner directly: a bare call would let the scanner's own
// exception types reach callers that catch serialisation errors.
void JSONStreamingObjectInput::readToken() {
    try {
        mScanner->readToken();
    } catch (JSONScanner::Exception const& e) {
        throw ScannerException(&e);
    } catch (base::core::NumberFormatException const& e) {
        throwNumberFormat(e);
    }
}

template <typename T>
bool JSONStreamingObjectInput::isAt() const {
    // dynamic_cast also matches classes derived from T, so asking for a general kind such as
    // NumericLiteralToken accepts its special kinds too.
    return dynamic_cast<T*>(mScanner->getToken()) != nullptr;
}

// Consuming a token means reading the next one at once. A scanning error in the following token
// therefore surfaces here, while the token asked for was fine, and the value of that token is then
// lost with the exception.
template <typename T>
SmartPtr<T> JSONStreamingObjectInput::expect() {
    // This reference keeps the token alive while readToken moves the scanner on; typed is a plain
    // pointer to the same object.
    SmartPtr<Token> token(mScanner->getToken());
    T* typed = dynamic_cast<T*>(token.get());
    if (!typed)
        throw UnexpectedTokenException(token.get(), T::NAME);
    readToken();
    return SmartPtr<T>(typed);
}

void JSONStreamingObjectInput::acceptComma() {
    if (isAt<JSONScanner::CommaToken>())
        readToken();
}

// The token is consumed before its text is compared, so after a mismatch the scanner stands behind
// it. Where a name is optional, use acceptIdentifier, which compares first.
SmartPtr<JSONStreamingObjectInput::StringLiteralToken> JSONStreamingObjectInput::expectIdentifier(String const& name) {
    SmartPtr<StringLiteralToken> token = expect<StringLiteralToken>();
    if (token->getValue() != name)
        throw UnexpectedIdentifierException(token.get());
    return token;
}

SmartPtr<JSONStreamingObjectInput::StringLiteralToken> JSONStreamingObjectInput::acceptIdentifier(String const& name) {
    auto* token = dynamic_cast<StringLiteralToken*>(mScanner->getToken());
    if (!token || token->getValue() != name)
        return nullptr;
    // Taken before readToken, because the scanner gives up its current token when it advances and
    // the caller still gets this one.
    SmartPtr<StringLiteralToken> held(token);
    readToken();
    return held;
}

// The first character decides. "12" gives id 12 and an empty name; "Node" gives the name and id 0;
// "Node(12)" has its bracket at index 4, so the name is characters 0 to 3 and the id is the text
// from index 5 up to the last character, "12". "(7)" gives an empty name and id 7. An id of 0
// stands for no id, so "0" alone is refused below, while "Node(0)" passes on its name.
void JSONStreamingObjectInput::splitIdentification(String const& text, Token* token, String& name, int32_t& id) {
    name = String();
    id = 0;
    try {
        uint32_t first = text.getCharAt(0).getValue();
        if (!text.isEmpty() && first >= '0' && first <= '9') {
            id = text.asInt32(10);
        } else {
            uint64_t open = text.indexOf(base::core::Char(uint32_t('(')));
            if (open != String::NoIndex) {
                name = open == 0 ? String() : text.substring(0, open);
                id = text.substring(open + 1, text.getLength() - 1).asInt32(10);
            } else {
                name = text;
            }
        }
    } catch (base::core::NumberFormatException const& e) {
        throwNumberFormat(e);
    }
    // An object or property that names nothing cannot be matched to any definition.
    if (id == 0 && name.isEmpty())
        throw SerializationException(String(StringBuilder("Missing class or property identification at ") +
                                            token->getStartLocation().asString() + "."),
                                     nullptr);
}

// With 256 levels open the next one is refused. Objects, lists and maps each take a level, so an
// object in a list in an object is three deep. mNesting stays one less than the size of mContexts,
// as both change together here and in leave().
void JSONStreamingObjectInput::enter(Context context) {
    if (mNesting >= MAX_NESTING)
        throw SerializationException(String(StringBuilder("Objects and lists nested deeper than ") + MAX_NESTING +
                                            " levels at " + mScanner->getToken()->getStartLocation().asString() + "."),
                                     nullptr);
    ++mNesting;
    mContexts.push_back(context);
}

void JSONStreamingObjectInput::leave() {
    // Calls outside the reading protocol must not pop the top level.
    if (mContexts.size() > 1) {
        mContexts.pop_back();
        --mNesting;
    }
}

// Takes everything from the opening brace to the second one after "data", leaving the scanner on
// the first property or, for an object without properties, on the closing brace. The commas in
// this header are required, unlike those between properties.
pindra::io::ClassIdentifier JSONStreamingObjectInput::readObjectBegin() {
    enter(OBJECT);
    expect<JSONScanner::OpenBraceToken>();
    expectIdentifier(JSONStreamKeys::CLASS);
    expect<JSONScanner::ColonToken>();
    SmartPtr<StringLiteralToken> classText = expect<StringLiteralToken>();
    String name;
    int32_t id;
    splitIdentification(classText->getValue(), classText.get(), name, id);
    expect<JSONScanner::CommaToken>();
    // The number is checked to be an integer and then dropped; nothing in this reader uses it.
    if (acceptIdentifier(JSONStreamKeys::OBJECT_ID)) {
        expect<JSONScanner::ColonToken>();
        expect<JSONScanner::Int32LiteralToken>();
        expect<JSONScanner::CommaToken>();
    }
    expectIdentifier(JSONStreamKeys::DATA);
    expect<JSONScanner::ColonToken>();
    expect<JSONScanner::OpenBraceToken>();
    // The class identifier takes the id first and the name second; the property identifier in
    // readPropertyBegin takes them the other way round.
    mCurrentClassIdentifier = pindra::io::ClassIdentifier(static_cast<uint32_t>(id), name);
    return mCurrentClassIdentifier;
}

// The first brace closes the "data" part and the second the envelope around it.
void JSONStreamingObjectInput::readObjectEnd() {
    // Must come before the test of mContexts.back() below, which asks about the surroundings of
    // this object and not about the object itself.
    leave();
    expect<JSONScanner::CloseBraceToken>();
    expect<JSONScanner::CloseBraceToken>();
    // Map values have no end call of their own, so the step to the next entry happens here.
    // mEndOfMap is one flag for all nested maps: a map inside this object may have changed it, and
    // setting it again makes it true to the outer map.
    if (mContexts.back() == MAP) {
        acceptComma();
        mEndOfMap = isAt<JSONScanner::CloseBraceToken>();
    }
}

bool JSONStreamingObjectInput::isEndOfObject() const {
    return isAt<JSONScanner::CloseBraceToken>();
}

// The result refers to a field that later calls overwrite, those for properties of nested objects
// included. Copy what is needed before reading a value that may hold objects.
pindra::io::PropertyIdentifier const& JSONStreamingObjectInput::readPropertyBegin() {
    SmartPtr<StringLiteralToken> label = expect<StringLiteralToken>();
    expect<JSONScanner::ColonToken>();
    String name;
    int32_t id;
    splitIdentification(label->getValue(), label.get(), name, id);
    mCurrentPropertyIdentifier = pindra::io::PropertyIdentifier(name, id);
    return mCurrentPropertyIdentifier;
}

// The answer describes the text and not the declared type of the property: a small whole number
// may come back as BYTE for a wider property. Values whose read method expects the opening token
// are left untouched, while the wrapper of arrays and maps is consumed up to the colon after
// "data", where readArray and readStringToObjectMapBegin take over.
TypeIdentifier* JSONStreamingObjectInput::readPropertyValueType() {
    if (isAt<JSONScanner::OpenBraceToken>()) {
        // The label behind the brace tells the kinds apart, and readObjectBegin and the two
        // reference readers expect that brace themselves, so their cases go back to it.
        Mark mark(mScanner.get());
        readToken();
        SmartPtr<StringLiteralToken> envelope = expect<StringLiteralToken>();
        String kind = envelope->getValue();
        if (kind == JSONStreamKeys::CLASS) {
            mark.restore();
            return TypeIdentifier::OBJECT;
        }
        if (kind == JSONStreamKeys::OBJECT_REF) {
            mark.restore();
            return TypeIdentifier::OBJECT_REFERENCE;
        }
        if (kind == JSONStreamKeys::EXT_OBJECT_REF) {
            mark.restore();
            return TypeIdentifier::EXTERNAL_OBJECT_REFERENCE;
        }
        if (kind != JSONStreamKeys::TYPE)
            throw UnexpectedIdentifierException(envelope.get());
        expect<JSONScanner::ColonToken>();
        SmartPtr<StringLiteralToken> typeName = expect<StringLiteralToken>();
        TypeIdentifier* type = TypeIdentifier::get(typeName->getValue());
        if (!type)
            throw UnknownTypeIdentifierException(typeName.get());
        expect<JSONScanner::CommaToken>();
        expectIdentifier(JSONStreamKeys::DATA);
        expect<JSONScanner::ColonToken>();
        // From here the consumed wrapper must stay consumed; until this line a failure puts the
        // scanner back on the brace.
        mark.unmark();
        return type;
    }
    if (isAt<JSONScanner::OpenSquareBracketToken>())
        return TypeIdentifier::OBJECT_LIST;
    if (isAt<JSONScanner::BooleanLiteralToken>())
        return TypeIdentifier::BOOL;
    // The narrower integer kinds are asked first: if a narrow literal's class derives from a wider
    // one, the wider test would match it too.
    if (isAt<JSONScanner::ByteLiteralToken>())
        return TypeIdentifier::BYTE;
    if (isAt<JSONScanner::Int16LiteralToken>())
        return TypeIdentifier::INT16;
    if (isAt<JSONScanner::Int32LiteralToken>())
        return TypeIdentifier::INT32;
    if (isAt<JSONScanner::Int64LiteralToken>())
        return TypeIdentifier::INT64;
    if (isAt<JSONScanner::RealLiteralToken>())
        return TypeIdentifier::DOUBLE;
    if (isAt<StringLiteralToken>())
        return TypeIdentifier::STRING;
    if (isAt<JSONScanner::NullToken>()) {
        // A null has no read method, so it is consumed here and the caller goes straight on to
        // readPropertyEnd.
        readToken();
        return TypeIdentifier::NULL_OBJECT;
    }
    throw UnexpectedTokenException(mScanner->getToken(), String());
}

signed char JSONStreamingObjectInput::readByte() {
    return static_cast<signed char>(expect<JSONScanner::ByteLiteralToken>()->getByteValue());
}

short JSONStreamingObjectInput::readInt16() {
    return expect<JSONScanner::Int16LiteralToken>()->getInt16Value();
}

int32_t JSONStreamingObjectInput::readInt32() {
    return expect<JSONScanner::Int32LiteralToken>()->getInt32Value();
}

int64_t JSONStreamingObjectInput::readInt64() {
    return expect<JSONScanner::Int64LiteralToken>()->getInt64Value();
}

bool JSONStreamingObjectInput::readBoolean() {
    return expect<JSONScanner::BooleanLiteralToken>()->getValue();
}

float JSONStreamingObjectInput::readFloat() {
    return expect<JSONScanner::RealLiteralToken>()->getFloatValue();
}

double JSONStreamingObjectInput::readDouble() {
    return expect<JSONScanner::RealLiteralToken>()->getDoubleValue();
}

String JSONStreamingObjectInput::readString() {
    return expect<StringLiteralToken>()->getValue();
}

// The base library and this package each have an InvalidUUIDException; the first is caught and the
// second thrown, carrying the text that did not parse.
base::core::UUID JSONStreamingObjectInput::readUUID() {
    String text = readString();
    try {
        return base::core::UUID(text);
    } catch (base::core::InvalidUUIDException const&) {
        throw pindra::io::InvalidUUIDException(text);
    }
}

int32_t JSONStreamingObjectInput::readObjectReference() {
    expect<JSONScanner::OpenBraceToken>();
    expectIdentifier(JSONStreamKeys::OBJECT_REF);
    expect<JSONScanner::ColonToken>();
    int32_t index = expect<JSONScanner::Int32LiteralToken>()->getInt32Value();
    expect<JSONScanner::CloseBraceToken>();
    return index;
}

String JSONStreamingObjectInput::readExternalObjectReference() {
    expect<JSONScanner::OpenBraceToken>();
    expectIdentifier(JSONStreamKeys::EXT_OBJECT_REF);
    expect<JSONScanner::ColonToken>();
    String key = readString();
    expect<JSONScanner::CloseBraceToken>();
    return key;
}

// Starts on "[", after readPropertyValueType has taken the wrapper's head. The bracket is tested
// at the top of each round, so "[]" gives no elements and "[1,]" and "[1 2]" are accepted; "[,1]"
// fails because a comma is not a T.
template <typename T, typename Add>
void JSONStreamingObjectInput::readArray(Add add) {
    expect<JSONScanner::OpenSquareBracketToken>();
    for (;;) {
        if (isAt<JSONScanner::CloseSquareBracketToken>()) {
            readToken();
            expect<JSONScanner::CloseBraceToken>();
            return;
        }
        add(*expect<T>());
        acceptComma();
    }
}

// Elements are signed in the text: -56 is stored as 200. Like the other array readers it appends,
// so earlier contents of the vector stay, as do elements read before a failure.
void JSONStreamingObjectInput::readByteArray(std::vector<unsigned char>* values) {
    readArray<JSONScanner::ByteLiteralToken>(
        [values](auto const& t) { values->push_back(static_cast<unsigned char>(t.getByteValue())); });
}

void JSONStreamingObjectInput::readInt16Array(std::vector<short>* values) {
    readArray<JSONScanner::Int16LiteralToken>([values](auto const& t) { values->push_back(t.getInt16Value()); });
}

void JSONStreamingObjectInput::readInt32Array(std::vector<int32_t>* values) {
    readArray<JSONScanner::Int32LiteralToken>([values](auto const& t) { values->push_back(t.getInt32Value()); });
}

void JSONStreamingObjectInput::readInt64Array(std::vector<int64_t>* values) {
    readArray<JSONScanner::Int64LiteralToken>([values](auto const& t) { values->push_back(t.getInt64Value()); });
}

// The general numeric token lets "[1, 2.5]" through, where the real literal that readFloat asks
// for would refuse the 1.
void JSONStreamingObjectInput::readFloatArray(std::vector<float>* values) {
    readArray<JSONScanner::NumericLiteralToken>([values](auto const& t) { values->push_back(t.getFloatValue()); });
}

void JSONStreamingObjectInput::readDoubleArray(std::vector<double>* values) {
    readArray<JSONScanner::NumericLiteralToken>([values](auto const& t) { values->push_back(t.getDoubleValue()); });
}

void JSONStreamingObjectInput::readStringArray(std::vector<String>* values) {
    readArray<StringLiteralToken>([values](auto const& t) { values->push_back(t.getValue()); });
}

void JSONStreamingObjectInput::readBoolArray(std::vector<bool>* values) {
    readArray<JSONScanner::BooleanLiteralToken>([values](auto const& t) { values->push_back(t.getValue()); });
}

void JSONStreamingObjectInput::readObjectListBegin() {
    enter(LIST);
    expect<JSONScanner::OpenSquareBracketToken>();
    // One flag per open list; a nested list gets its own, so the outer list still knows on return
    // that its next item needs a comma.
    mItemFirst.push_back(true);
}

bool JSONStreamingObjectInput::isEndOfObjectList() const {
    return isAt<JSONScanner::CloseSquareBracketToken>();
}

// Call it once per item, after isEndOfObjectList has said no, because it consumes the comma before
// the item. In "[null, ]" the second call takes the comma, finds the bracket and throws.
TypeIdentifier* JSONStreamingObjectInput::readObjectListItemType() {
    if (!mItemFirst.empty() && mItemFirst.back())
        mItemFirst.back() = false;
    else
        expect<JSONScanner::CommaToken>();
    if (isAt<JSONScanner::OpenBraceToken>()) {
        Mark mark(mScanner.get());
        readToken();
        String kind = expect<StringLiteralToken>()->getValue();
        if (kind == JSONStreamKeys::CLASS) {
            mark.restore();
            return TypeIdentifier::OBJECT;
        }
        if (kind == JSONStreamKeys::OBJECT_REF) {
            mark.restore();
            return TypeIdentifier::OBJECT_REFERENCE;
        }
        if (kind == JSONStreamKeys::EXT_OBJECT_REF) {
            mark.restore();
            return TypeIdentifier::EXTERNAL_OBJECT_REFERENCE;
        }
        mark.unmark();
    }
    if (isAt<StringLiteralToken>())
        return TypeIdentifier::OBJECT_REFERENCE;
    if (isAt<JSONScanner::NullToken>()) {
        readToken();
        return TypeIdentifier::NULL_OBJECT;
    }
    throw InvalidItemFoundInObjectListException(mScanner->getToken());
}

void JSONStreamingObjectInput::readObjectListEnd() {
    expect<JSONScanner::CloseSquareBracketToken>();
    leave();
    if (!mItemFirst.empty())
        mItemFirst.pop_back();
}

// The brace taken here is the one after "data"; the wrapper's own was consumed by
// readPropertyValueType.
void JSONStreamingObjectInput::readStringToObjectMapBegin() {
    expect<JSONScanner::OpenBraceToken>();
    // Decided before any key is read, so that an empty map ends the caller's loop at once.
    mEndOfMap = isAt<JSONScanner::CloseBraceToken>();
    enter(MAP);
}

// Leaves the scanner on the entry's value. Keys are not compared with earlier ones: a repeated key
// is returned again.
String JSONStreamingObjectInput::readStringToObjectMapKey() {
    String key = readString();
    expect<JSONScanner::ColonToken>();
    return key;
}

// One brace for the entries and one for the wrapper with the type name.
void JSONStreamingObjectInput::readStringToObjectMapEnd() {
    expect<JSONScanner::CloseBraceToken>();
    expect<JSONScanner::CloseBraceToken>();
    leave();
}

} // namespace pindra::json_io
