/*
 * Pushes single values through attribute definitions and checks what ends up in the object, which
 * exception refuses a value, and with what text. A read starts in readInto, goes through the
 * definition's readIntoObject and is judged by the object's getter, so a refusal can be told from
 * a store. One fixture works on a track object preset with its default initial values; the other
 * builds a small module and class by hand for bounds and defaults the test model does not have.
 * Range and length limits belong to reading alone: the tests that set values directly expect
 * out-of-range numbers to be stored. The later tests cover boxing, writing, cloning and the holder
 * objects, and the last one expects illegal calls to end the process.
 */
#include "pindra/core/BoolAttribute.h"
#include "pindra/core/DoubleAttribute.h"
#include "pindra/core/EnumAttribute.h"
#include "pindra/core/Int32Attribute.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/StringAttribute.h"
#include "pindra/core/StringTooLongException.h"
#include "pindra/core/StringTooShortException.h"
#include "pindra/core/UnknownEnumValueException.h"
#include "base/core/Value.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/CannotConvertTypeException.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/test/RecordingObjectOutput.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "pindra/test/TestModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::AttributeDefinition;
using pindra::core::ModelObject;
using pindra::core::PropertyDefinition;
using pindra::io::TypeIdentifier;
using pindra::test::RecordingObjectOutput;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;
using testmodel::Shade;
using testmodel::Track;
using testmodel::TrackClass;

namespace {

// Reads one announced value into the object through the definition.
void readInto(PropertyDefinition const* definition, ModelObject* object, Token value, TypeIdentifier* type) {
    // The token and the type identifier are passed separately, so a caller has to keep them in
    // step, for example Token::BYTE with TypeIdentifier::BYTE. The definition is told the type;
    // the input only delivers the token.
    SmartPtr<ScriptedObjectInput> in(new ScriptedObjectInput);
    in->add(value);
    // The two null arguments stand in the places of the read options and the read info, so a read
    // made this way has to get by without either.
    definition->readIntoObject(in.get(), nullptr, nullptr, type, object);
    // Reached only when the read succeeds. An exception from readIntoObject leaves before this
    // check, so refusals say nothing about how much input was consumed.
    EXPECT_EQ(in->remaining(), 0u);
}

// An object and an attribute outside the test module: bounds the schema never has, and a local setter
// that records what reaches it.
class ProbeObject : public ModelObject {
public:
    // Keeps a plain pointer to the definition, so the class definition has to outlive the object.
    // ProbeTest arranges that through the order of its members.
    explicit ProbeObject(pindra::core::ClassDefinition* definition) : mDefinition(definition) {}
    pindra::core::ClassDefinition* getDefinition() const override { return mDefinition; }

    int32_t int32Value = 0;
    int64_t int64Value = 0;
    // Filled by ProbeInt32Definition::setInt32Value and not by initValue, which lets a test tell a
    // local change from a direct initialisation of the field.
    std::vector<int32_t> localChanges;

private:
    pindra::core::ClassDefinition* mDefinition;
};

// An int32 attribute whose limits are chosen by the test. A null box means no limit on that side,
// and no default value is passed on.
class ProbeInt32Definition : public pindra::core::Int32AttributeDefinition {
public:
    ProbeInt32Definition(base::core::Int32* minValue, base::core::Int32* maxValue)
        : Int32AttributeDefinition(String("probe_int32"), 1, false, nullptr, minValue, maxValue) {}
    // The probe is added straight to one class and never inherited, so the class that holds it is
    // also the class that declares it.
    pindra::core::ClassDefinition* getDeclaringClass() const override { return getClassDefinition(); }
    SmartPtr<pindra::core::Member> getMember(ModelObject const* object) const override {
        return SmartPtr<pindra::core::Member>(new pindra::core::Int32Attribute(object, this));
    }
    int32_t getInt32Value(ModelObject const* object) const override {
        // The cast is unchecked, here and in the other accessors of both probe definitions: they
        // may only be handed a ProbeObject.
        return static_cast<ProbeObject const*>(object)->int32Value;
    }
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<ProbeObject*>(object)->int32Value = value;
    }
    // Records the value first and then stores it through initValue, so the list shows each call,
    // even one that repeats the current value.
    void setInt32Value(ModelObject* object, int32_t value) const override {
        static_cast<ProbeObject*>(object)->localChanges.push_back(value);
        initValue(object, value);
    }
};

// An int64 attribute with a default and no limits. It makes no holder objects, so getMember must
// not be relied on for it.
class ProbeInt64Definition : public pindra::core::Int64AttributeDefinition {
public:
    explicit ProbeInt64Definition(base::core::Int64* defaultValue)
        : Int64AttributeDefinition(String("probe_int64"), 2, false, defaultValue, nullptr, nullptr) {}
    pindra::core::ClassDefinition* getDeclaringClass() const override { return getClassDefinition(); }
    SmartPtr<pindra::core::Member> getMember(ModelObject const*) const override { return nullptr; }
    int64_t getInt64Value(ModelObject const* object) const override {
        return static_cast<ProbeObject const*>(object)->int64Value;
    }
    void initValue(ModelObject* object, int64_t value) const override {
        static_cast<ProbeObject*>(object)->int64Value = value;
    }
};

class ProbeTest : public ::testing::Test {
protected:
    // The order matters: the class has to exist before members are added to it, and the probe
    // object comes last because it takes the class as its definition.
    void SetUp() override {
        module = new pindra::core::ModuleDefinition(String("probe"));
        probeClass = new pindra::core::ObjectClassDefinition(String("probe_class"), 77);
        // Registration puts the class into the module, which is where the prefix in the expected
        // name "probe.probe_class" comes from.
        module->registerClass(probeClass.get());
        onlyMaximum = new ProbeInt32Definition(nullptr, new base::core::Int32(10));
        probeClass->addMember(onlyMaximum.get());
        // The default is 2^53, or 9007199254740992. From there on a double can no longer hold
        // every integer, which Int64DefaultsAreComparedAsDoubles depends on.
        hugeDefault = new ProbeInt64Definition(new base::core::Int64(int64_t(1) << 53));
        probeClass->addMember(hugeDefault.get());
        object = new ProbeObject(probeClass.get());
    }

    // Members are destroyed in reverse order, so the object goes first, then the attribute
    // definitions, then the class and the module. Moving the object up would let its plain
    // definition pointer outlive what it points to.
    SmartPtr<pindra::core::ModuleDefinition> module;
    SmartPtr<pindra::core::ObjectClassDefinition> probeClass;
    SmartPtr<ProbeInt32Definition> onlyMaximum;
    SmartPtr<ProbeInt64Definition> hugeDefault;
    SmartPtr<ProbeObject> object;
};

} // namespace

// Gives every test a fresh track whose properties hold their default initial values, for instance
// 2 for pitch_bend_range_up and "Track" for name. Tests that expect an untouched value after a
// refusal build on these.
class AttributeTest : public TestModelTest {
protected:
    void SetUp() override {
        TestModelTest::SetUp();
        object = trackClass()->allocate();
        object->afterAllocation();
        track = static_cast<Track*>(object.get());
        // Each property writes its own initial value. allocate and afterAllocation alone are not
        // relied on for that, so a test that allocates a second object and needs defaults repeats
        // this loop.
        for (PropertyDefinition* property : trackClass()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(track);
    }

    SmartPtr<ModelObject> object;
    // The same object as above under its concrete type. It owns nothing and is valid as long as
    // the smart pointer holds the object.
    Track* track = nullptr;
};

// Limits are 1 and 24. Both ends must be stored, and the nearest values outside, 0 and 25, must be
// refused along with the smallest int32.
TEST_F(AttributeTest, BoundsAreInclusiveAndARefusedValueIsNotStored) {
    auto* pitch = trackClass()->getPitchBendRangeUpAttributeDefinition();
    readInto(pitch, track, Token::number(Token::INT32, 1), TypeIdentifier::INT32);
    EXPECT_EQ(track->getPitchBendRangeUp(), 1);
    readInto(pitch, track, Token::number(Token::INT32, 24), TypeIdentifier::INT32);
    EXPECT_EQ(track->getPitchBendRangeUp(), 24);
    // The smallest int32 is written as a subtraction because 2147483648 does not fit an int. As a
    // plain negated literal it would have a wider type, and the list could not settle on one
    // element type.
    for (int32_t refused : {0, 25, -2147483647 - 1}) {
        SCOPED_TRACE(refused);
        try {
            readInto(pitch, track, Token::number(Token::INT32, refused), TypeIdentifier::INT32);
            // FAIL returns from the whole test, so the first value that is wrongly accepted also
            // ends the loop.
            FAIL() << "no exception";
        } catch (pindra::core::ValueOutOfRangeException const& e) {
            EXPECT_EQ(text(e.getMessage()),
                      "Invalid value " + std::to_string(refused) +
                          " for attribute pitch_bend_range_up in class test_model.track:\n"
                          "Expected a value in the range 1...24.");
            EXPECT_EQ(e.getPropertyDefinition(), pitch);
            // The exception carries the refused value as a box. Reading it as a double loses
            // nothing, since a double holds every int32 exactly.
            EXPECT_EQ(e.getValue()->getDoubleValue(), refused);
            // The range check itself is the origin of the error, so there is no underlying
            // exception to report.
            EXPECT_EQ(e.getCause(), nullptr);
        }
        // 24 is the last accepted value. Seeing it after each refusal shows that the check comes
        // before the store.
        EXPECT_EQ(track->getPitchBendRangeUp(), 24);
    }
    // The hook never runs while reading.
    EXPECT_TRUE(track->hookCalls.empty());
}

// The length attribute has a minimum of 0 and no maximum, while volume runs from 0.0 to 2.0.
// Together they cover the message for an open end and the message for real numbers.
TEST_F(AttributeTest, RangeMessagesNameMissingBoundsAndPrintRealsWithAPoint) {
    try {
        readInto(trackClass()->getLengthAttributeDefinition(), track, Token::number(Token::INT64, -1),
                 TypeIdentifier::INT64);
        FAIL() << "no exception";
    } catch (pindra::core::ValueOutOfRangeException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid value -1 for attribute length in class test_model.track:\n"
                                        "Expected a value in the range 0...no maximum.");
    }
    // With no maximum even the largest int64 has to pass. A double cannot hold this number
    // exactly, so the equality below also shows that the stored value was not rounded on the way.
    readInto(trackClass()->getLengthAttributeDefinition(), track, Token::number(Token::INT64, INT64_MAX),
             TypeIdentifier::INT64);
    EXPECT_EQ(track->getLength(), INT64_MAX);
    try {
        // 2.5 is beyond the maximum of 2. The limits are whole numbers but have to appear as 0.0
        // and 2.0 in the text.
        readInto(trackClass()->getVolumeAttributeDefinition(), track, Token::floating(Token::DOUBLE, 2.5),
                 TypeIdentifier::DOUBLE);
        FAIL() << "no exception";
    } catch (pindra::core::ValueOutOfRangeException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid value 2.5 for attribute volume in class test_model.track:\n"
                                        "Expected a value in the range 0.0...2.0.");
    }
    // Still the default from SetUp, as the refused 2.5 never reached the field.
    EXPECT_EQ(track->getVolume(), 1.0);
}

TEST_F(ProbeTest, OnlyAMaximumRefusesOnlyLargerValues) {
    // With a null minimum there must be no hidden lower limit, not even at the smallest value the
    // type can hold.
    readInto(onlyMaximum.get(), object.get(), Token::number(Token::INT32, -2147483647 - 1), TypeIdentifier::INT32);
    EXPECT_EQ(object->int32Value, -2147483647 - 1);
    try {
        // 11 is the first value past the maximum of 10.
        readInto(onlyMaximum.get(), object.get(), Token::number(Token::INT32, 11), TypeIdentifier::INT32);
        FAIL() << "no exception";
    } catch (pindra::core::ValueOutOfRangeException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid value 11 for attribute probe_int32 in class probe.probe_class:\n"
                                        "Expected a value in the range no minimum...10.");
        // The exception is copied through its base class, so the cast that follows checks that
        // clone kept the concrete type and not just the message.
        SmartPtr<base::core::Exception> copy(e.clone());
        auto* cloned = dynamic_cast<pindra::core::ValueOutOfRangeException*>(copy.get());
        // Stops the test here if the cast failed; the lines after it dereference the pointer.
        ASSERT_NE(cloned, nullptr);
        EXPECT_EQ(text(cloned->getMessage()), text(e.getMessage()));
        EXPECT_EQ(cloned->getPropertyDefinition(), onlyMaximum.get());
        // Compares the boxes by address: the copy has to share the refused value with the
        // exception it came from.
        EXPECT_EQ(cloned->getValue(), e.getValue());
    }
}

// Covers the two places where comparing floating-point limits can surprise: rounding to the
// narrower type, and a value that is unordered against both limits.
TEST_F(AttributeTest, FloatBoundsAreComparedInSinglePrecisionAndNaNPasses) {
    auto* pan = trackClass()->getPanAttributeDefinition();
    // Above 1 as a double, exactly 1 once it is a float.
    readInto(pan, track, Token::floating(Token::DOUBLE, 1.00000001), TypeIdentifier::DOUBLE);
    // Floats just above 1 are about 0.00000012 apart, so 1.00000001 rounds down to 1. Acceptance
    // shows the value is narrowed before it is compared; as a double it would have been over the
    // maximum.
    EXPECT_EQ(track->getPan(), 1.0f);
    // 1.5 has an exact float form, so this refusal owes nothing to rounding.
    EXPECT_THROW(readInto(pan, track, Token::floating(Token::FLOAT, 1.5), TypeIdentifier::FLOAT),
                 pindra::core::ValueOutOfRangeException);
    // Any ordering comparison with NaN is false, so it is neither below the minimum nor above the
    // maximum and gets through. Code that uses these attributes has to expect NaN despite the
    // limits.
    readInto(pan, track, Token::floating(Token::FLOAT, std::nan("")), TypeIdentifier::FLOAT);
    // NaN is not equal to itself, so an equality check would fail here even with the right value
    // stored.
    EXPECT_TRUE(std::isnan(track->getPan()));
    readInto(trackClass()->getVolumeAttributeDefinition(), track, Token::floating(Token::DOUBLE, std::nan("")),
             TypeIdentifier::DOUBLE);
    EXPECT_TRUE(std::isnan(track->getVolume()));
}

// The code attribute takes 1 to 3 characters. The cases are exactly 3, then 3 that need more
// bytes, then one too many and one too few.
TEST_F(AttributeTest, StringLengthsAreCountedInCodePoints) {
    auto* code = trackClass()->getCodeAttributeDefinition();
    readInto(code, track, Token::string(Token::STRING, "abc"), TypeIdentifier::STRING);
    EXPECT_EQ(text(track->getCode()), "abc");
    // Three code points in six bytes.
    readInto(code, track, Token::string(Token::STRING, "\xC3\xA4\xC3\xB6\xC3\xBC"), TypeIdentifier::STRING);
    // getLength counts code points as well. Had the limit been applied to the six bytes, the read
    // above would have thrown.
    EXPECT_EQ(track->getCode().getLength(), 3u);
    try {
        // Four characters against a maximum of 3. The text quotes the string in full, and the
        // exception also hands it out unchanged.
        readInto(code, track, Token::string(Token::STRING, "abcd"), TypeIdentifier::STRING);
        FAIL() << "no exception";
    } catch (pindra::core::StringTooLongException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid string value \"abcd\" for attribute code in class test_model.track:\n"
                                        "Expected a string with a maximum of 3 characters");
        EXPECT_EQ(text(e.getValue()), "abcd");
        EXPECT_EQ(e.getPropertyDefinition(), code);
    }
    try {
        // Length 0 is below the minimum of 1. The message keeps the plural "characters" even for
        // 1, so the text is compared as it stands.
        readInto(code, track, Token::string(Token::STRING, ""), TypeIdentifier::STRING);
        FAIL() << "no exception";
    } catch (pindra::core::StringTooShortException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid string value \"\" for attribute code in class test_model.track:\n"
                                        "Expected a string with at least 1 characters");
        EXPECT_TRUE(e.getValue().isEmpty());
    }
    // Neither refusal replaced the three-character string read before them.
    EXPECT_EQ(track->getCode().getLength(), 3u);
    // The usual limits, 0 to 2147483647: the empty string is accepted.
    readInto(trackClass()->getNameAttributeDefinition(), track, Token::string(Token::STRING, ""),
             TypeIdentifier::STRING);
    EXPECT_TRUE(track->getName().isEmpty());
    // The limit is reported as an unsigned number; 2147483647 is the largest int32.
    EXPECT_EQ(trackClass()->getNameAttributeDefinition()->getMaxLength(), 2147483647u);
}

// An enumeration value travels as its number: 6 stands for CYCLIC, while 3 belongs to no value of
// this enumeration and must not be stored.
TEST_F(AttributeTest, EnumerationsReadIdsAndRefuseUnknownOnes) {
    auto* shade = trackClass()->getShadeAttributeDefinition();
    readInto(shade, track, Token::number(Token::INT32, 6), TypeIdentifier::INT32);
    EXPECT_EQ(track->getShade(), Shade::CYCLIC);
    try {
        readInto(shade, track, Token::number(Token::INT32, 3), TypeIdentifier::INT32);
        FAIL() << "no exception";
    } catch (pindra::core::PropertyException const& e) {
        // The id is only available on the concrete type, so the base reference has to be cast
        // before it can be asked for.
        auto const* unknown = dynamic_cast<pindra::core::UnknownEnumValueException const*>(&e);
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(text(e.getMessage()), "Unknown enum value");
        EXPECT_EQ(unknown->getId(), 3);
        EXPECT_EQ(e.getPropertyDefinition(), shade);
        SmartPtr<base::core::Exception> copy(e.clone());
        // The message does not mention the id, so a copy that lost it would go unnoticed without
        // this check.
        EXPECT_EQ(static_cast<pindra::core::UnknownEnumValueException*>(copy.get())->getId(), 3);
    }
    // CYCLIC was read before the refused 3 and has to survive it.
    EXPECT_EQ(track->getShade(), Shade::CYCLIC);
}

// The announced type decides how the token is fetched, and the result is then converted to the
// attribute's own type. Numbers may widen or turn into text, but text is not parsed into a number.
TEST_F(AttributeTest, ValuesAreConvertedFromTheAnnouncedKindOrRefused) {
    auto* pitch = trackClass()->getPitchBendRangeUpAttributeDefinition();
    // A byte widens to int32 without loss, and 3 lies within 1 to 24.
    readInto(pitch, track, Token::number(Token::BYTE, 3), TypeIdentifier::BYTE);
    EXPECT_EQ(track->getPitchBendRangeUp(), 3);
    // 2147483648 is one more than an int32 can hold. It is refused as a conversion error and not
    // as a range error, so conversion comes before the limits are looked at.
    EXPECT_THROW(readInto(pitch, track, Token::number(Token::INT64, 2147483648LL), TypeIdentifier::INT64),
                 pindra::io::CannotConvertTypeException);
    // The string "4" would be a valid pitch value as a number, so it is the type that is refused
    // here and not the value.
    EXPECT_THROW(readInto(pitch, track, Token::string(Token::STRING, "4"), TypeIdentifier::STRING),
                 pindra::io::CannotConvertTypeException);
    EXPECT_EQ(track->getPitchBendRangeUp(), 3);
    // The other direction is allowed: a string attribute accepts a number. The expected text is
    // the exponent form with ".0" behind it, so the exact output "1e+06.0" is pinned down here.
    readInto(trackClass()->getNameAttributeDefinition(), track, Token::floating(Token::FLOAT, 1000000.0),
             TypeIdentifier::FLOAT);
    EXPECT_EQ(text(track->getName()), "1e+06.0");
    readInto(trackClass()->getArmAttributeDefinition(), track, Token::number(Token::BOOLEAN, 1), TypeIdentifier::BOOL);
    EXPECT_TRUE(track->isArm());
    // An int32 read into a double attribute. 2 is also the maximum of volume, so the inclusive
    // limit is met after the conversion.
    readInto(trackClass()->getVolumeAttributeDefinition(), track, Token::number(Token::INT32, 2), TypeIdentifier::INT32);
    EXPECT_EQ(track->getVolume(), 2.0);
}

// Pins down the initial value of each track property, then which of them declare a default and
// which are required.
TEST_F(AttributeTest, DefaultsAndWhatIsRequired) {
    EXPECT_EQ(track->getPitchBendRangeUp(), 2);
    EXPECT_EQ(text(track->getName()), "Track");
    // The code attribute has a minimum length of 1 but starts out empty. Initial values are not
    // held against the limits, so an object can carry a value that a read would refuse.
    EXPECT_TRUE(track->getCode().isEmpty());
    EXPECT_FALSE(track->isArm());
    EXPECT_EQ(track->getVolume(), 1.0);
    EXPECT_EQ(track->getPan(), 0.0f);
    EXPECT_EQ(track->getLength(), 0);
    EXPECT_EQ(track->getShade(), Shade::DARK);
    // Without a default an enumeration takes its first value.
    EXPECT_EQ(track->getFade(), Shade::LIGHT);
    EXPECT_EQ(track->getScratch(), 0);

    // In this table a property with a default is never required. code, length and fade have no
    // default and are required, while managed_object_ID and scratch are neither.
    struct Case {
        char const* name;
        bool hasDefault;
        bool required;
    } const cases[] = {
        {"managed_object_ID", false, false}, {"pitch_bend_range_up", true, false}, {"name", true, false},
        {"code", false, true},               {"arm", true, false},                 {"volume", true, false},
        {"pan", true, false},                {"length", false, true},              {"shade", true, false},
        {"fade", false, true},               {"scratch", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyDefinition* property = trackClass()->getPropertyDefinition(String(c.name));
        EXPECT_EQ(property->hasADefaultValue(), c.hasDefault);
        EXPECT_EQ(property->isRequired(), c.required);
        // Asked only where a default exists, because without one the answer is false whatever the
        // field holds.
        if (c.hasDefault) {
            EXPECT_TRUE(property->isAtDefaultValue(track));
        }
    }

    // The audio class narrows the inherited name with a default of its own. Going through the
    // audio class's property list, and not the track's, is what makes the name start as "Audio"
    // instead of "Track".
    SmartPtr<ModelObject> audio(testmodel::AudioTrackClass::getInstance()->allocate());
    for (PropertyDefinition* property : testmodel::AudioTrackClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(audio.get());
    EXPECT_EQ(text(static_cast<Track*>(audio.get())->getName()), "Audio");
    EXPECT_EQ(static_cast<testmodel::AudioTrackBase*>(audio.get())->getChannelCount(), 2);
    EXPECT_TRUE(testmodel::ClipClass::getInstance()->getSourceIdAttributeDefinition()->isRequired());
}

// Each attribute is moved off its default by a small step, to catch comparisons that are too loose
// or that look at addresses instead of values.
TEST_F(AttributeTest, AtDefaultValueComparesBoxesAndValueObjects) {
    auto* pitch = trackClass()->getPitchBendRangeUpAttributeDefinition();
    readInto(pitch, track, Token::number(Token::INT32, 3), TypeIdentifier::INT32);
    EXPECT_FALSE(pitch->isAtDefaultValue(track));
    // The default DARK has the number 2, so reading 1 selects a different value.
    readInto(trackClass()->getShadeAttributeDefinition(), track, Token::number(Token::INT32, 1), TypeIdentifier::INT32);
    EXPECT_FALSE(trackClass()->getShadeAttributeDefinition()->isAtDefaultValue(track));
    // "Trac" is the beginning of the default "Track". A comparison that stopped at the shorter
    // length would wrongly call them equal.
    readInto(trackClass()->getNameAttributeDefinition(), track, Token::string(Token::STRING, "Trac"),
             TypeIdentifier::STRING);
    EXPECT_FALSE(trackClass()->getNameAttributeDefinition()->isAtDefaultValue(track));
    // Without a default nothing is at its default.
    EXPECT_FALSE(trackClass()->getLengthAttributeDefinition()->isAtDefaultValue(track));
    // The field does hold the first enumeration value from SetUp, but that is a fallback and not a
    // declared default, so the answer stays false.
    EXPECT_FALSE(trackClass()->getFadeAttributeDefinition()->isAtDefaultValue(track));
}

// Pins down a loss of precision: two different int64 values count as equal when they turn into the
// same double.
TEST_F(ProbeTest, Int64DefaultsAreComparedAsDoubles) {
    // 2^53 + 1 has no double of its own and rounds to 2^53, which is the default, so the attribute
    // reports being at its default although the stored integer differs by one.
    hugeDefault->initValue(object.get(), (int64_t(1) << 53) + 1);
    EXPECT_TRUE(hugeDefault->isAtDefaultValue(object.get()));
    // 2^53 + 2 can be held exactly as a double and so is seen as different again.
    hugeDefault->initValue(object.get(), (int64_t(1) << 53) + 2);
    EXPECT_FALSE(hugeDefault->isAtDefaultValue(object.get()));
}

// setValue takes any number box and converts it to int32 before it calls the definition's own
// setter, which records what it was given.
TEST_F(ProbeTest, SetValueConvertsAnyNumberForTheLocalSetter) {
    // 2.7 and -2.7 are cut towards zero, giving 2 and -2. The float 1e20 is held at the largest
    // int32 and NaN becomes 0. An int64 is not held at the limit but keeps its low 32 bits, so
    // 2^40 gives 0.
    struct Case {
        base::core::Number* box;
        int32_t expected;
    } const cases[] = {
        {new base::core::Double(2.7), 2},
        {new base::core::Double(-2.7), -2},
        {new base::core::Float(1e20f), std::numeric_limits<int32_t>::max()},
        {new base::core::Double(std::nan("")), 0},
        {new base::core::Int64(int64_t(1) << 40), 0},
        {new base::core::Int8(-5), -5},
    };
    std::vector<int32_t> expected;
    for (Case const& c : cases) {
        // The table holds plain pointers, so each box is handed to a smart pointer as its turn
        // comes. The loop has to visit every row for all boxes to be released.
        SmartPtr<base::core::Number> box(c.box);
        onlyMaximum->setValue(object.get(), box.get());
        expected.push_back(c.expected);
    }
    // Comparing the whole list checks order and count too: exactly one setter call for each
    // setValue.
    EXPECT_EQ(object->localChanges, expected);
    // No bound is checked outside reading.
    SmartPtr<base::core::Int32> large(new base::core::Int32(1000));
    onlyMaximum->setValue(object.get(), large.get());
    EXPECT_EQ(object->int32Value, 1000);
}

// The kind of attribute decides how a value is boxed: a new box for numbers, shared objects for
// booleans and enumerations, and a generic value box for strings.
TEST_F(AttributeTest, GetValueBoxesTheFieldAsTheKindSays) {
    auto* pitch = trackClass()->getPitchBendRangeUpAttributeDefinition();
    SmartPtr<base::core::Object> first(pitch->getValue(track));
    SmartPtr<base::core::Object> second(pitch->getValue(track));
    // Two calls give two boxes, so number boxes must be compared by value and not by address.
    EXPECT_NE(first.get(), second.get());
    // The caller holds the only reference, which means the definition does not keep the box it
    // gave out.
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(text(first->asString()), "2");
    ASSERT_NE(dynamic_cast<base::core::Int32*>(first.get()), nullptr);

    auto* arm = trackClass()->getArmAttributeDefinition();
    SmartPtr<base::core::Object> armValue(arm->getValue(track));
    // There is one shared object for false, so here an address comparison is right, and a repeated
    // call returns the same object.
    EXPECT_EQ(armValue.get(), base::core::BoolObject::VALUE_FALSE);
    SmartPtr<base::core::Object> again(arm->getValue(track));
    EXPECT_EQ(again.get(), armValue.get());

    SmartPtr<base::core::Object> shade(trackClass()->getShadeAttributeDefinition()->getValue(track));
    // An enumeration value is an object already and is returned as it is, without a box around it.
    EXPECT_EQ(shade.get(), Shade::DARK);

    SmartPtr<base::core::Object> name(trackClass()->getNameAttributeDefinition()->getValue(track));
    auto* boxed = dynamic_cast<base::core::Value<String>*>(name.get());
    // The value is read through this pointer next, so the test has to stop if the box has another
    // type.
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(text(boxed->getValue()), "Track");
}

// write puts the value between a begin and an end record with the property's name and id, while
// writeValue emits the bare value. Both are recorded here in call order.
TEST_F(AttributeTest, ValuesAreWrittenInTheirOwnForm) {
    SmartPtr<RecordingObjectOutput> out(new RecordingObjectOutput);
    trackClass()->getPitchBendRangeUpAttributeDefinition()->write(track, nullptr, out.get(), nullptr);
    // The enumeration is written as the number 2 for DARK, in the same form that reading accepts.
    trackClass()->getShadeAttributeDefinition()->write(track, nullptr, out.get(), nullptr);
    trackClass()->getNameAttributeDefinition()->writeValue(track, nullptr, out.get(), nullptr);
    trackClass()->getArmAttributeDefinition()->writeValue(track, nullptr, out.get(), nullptr);
    trackClass()->getLengthAttributeDefinition()->writeValue(track, nullptr, out.get(), nullptr);
    EXPECT_EQ(out->calls, (std::vector<std::string>{"propertyBegin pitch_bend_range_up 4803", "int32 2", "propertyEnd",
                                                    "propertyBegin shade 4810", "int32 2", "propertyEnd",
                                                    "string Track", "bool false", "int64 0"}));

    SmartPtr<ModelObject> clip(testmodel::ClipClass::getInstance()->allocate());
    auto* sourceId = testmodel::ClipClass::getInstance()->getSourceIdAttributeDefinition();
    // The text form of a UUID is accepted on reading, but the attribute later writes it as a UUID
    // and not as a string.
    readInto(sourceId, clip.get(), Token::string(Token::STRING, "00000000-0000-0000-0000-0000000000ff"),
             TypeIdentifier::STRING);
    // The recorder keeps adding to its list, so the earlier calls are dropped before the next
    // comparison.
    out->calls.clear();
    sourceId->writeValue(clip.get(), nullptr, out.get(), nullptr);
    EXPECT_EQ(out->calls, std::vector<std::string>{"UUID 00000000-0000-0000-0000-0000000000ff"});
}

// Three properties are moved off their initial values first, so a copy that merely had defaults
// would not pass.
TEST_F(AttributeTest, ClonesCopyEveryValueWithoutHooks) {
    readInto(trackClass()->getPitchBendRangeUpAttributeDefinition(), track, Token::number(Token::INT32, 9),
             TypeIdentifier::INT32);
    readInto(trackClass()->getCodeAttributeDefinition(), track, Token::string(Token::STRING, "xy"),
             TypeIdentifier::STRING);
    readInto(trackClass()->getFadeAttributeDefinition(), track, Token::number(Token::INT32, 6), TypeIdentifier::INT32);
    // The copy is only allocated and not given defaults. Whatever it holds afterwards, including
    // the volume of 1.0, has to come from initFromClone.
    SmartPtr<ModelObject> copy(trackClass()->allocate());
    // The copy comes first and the track is passed both as the second and as the last argument.
    // There is no clone information, so the properties have to cope with null there.
    for (PropertyDefinition* property : trackClass()->getPropertyDefinitions())
        property->initFromClone(copy.get(), track, nullptr, track);
    auto* cloned = static_cast<Track*>(copy.get());
    EXPECT_EQ(cloned->getPitchBendRangeUp(), 9);
    EXPECT_EQ(text(cloned->getCode()), "xy");
    EXPECT_EQ(cloned->getFade(), Shade::CYCLIC);
    EXPECT_EQ(cloned->getVolume(), 1.0);
    // Copying fills the fields directly. Had it gone through the doSet methods, the hooks would
    // have left entries here.
    EXPECT_TRUE(cloned->hookCalls.empty());
    // There is no expectation to check: an exception from any property would fail the test.
    for (PropertyDefinition* property : trackClass()->getPropertyDefinitions())
        property->checkInvariant(cloned);
}

// Types and type identifiers are compared by address, so each kind has to hand out one shared
// object and not an equal new one.
TEST_F(AttributeTest, TypesAndTypeIdentifiersAreShared) {
    struct Case {
        char const* name;
        TypeIdentifier* typeIdentifier;
        pindra::core::Type* type;
    } const cases[] = {
        {"pitch_bend_range_up", TypeIdentifier::INT32, pindra::core::ValueType::getInt32ValueType()},
        {"name", TypeIdentifier::STRING, pindra::core::ValueType::getStringValueType()},
        {"arm", TypeIdentifier::BOOL, pindra::core::ValueType::getBoolValueType()},
        {"volume", TypeIdentifier::DOUBLE, pindra::core::ValueType::getDoubleValueType()},
        {"pan", TypeIdentifier::FLOAT, pindra::core::ValueType::getFloatValueType()},
        {"length", TypeIdentifier::INT64, pindra::core::ValueType::getInt64ValueType()},
        // Enumerations carry their ids; their types are never made.
        {"shade", TypeIdentifier::INT32, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyDefinition* property = trackClass()->getPropertyDefinition(String(c.name));
        EXPECT_EQ(property->getTypeIdentifier(), c.typeIdentifier);
        EXPECT_EQ(property->getType(), c.type);
    }
    // The audio class has its own definition for id 4803, separate from the track's, but both
    // refer to the same shared type.
    EXPECT_EQ(testmodel::AudioTrackClass::getInstance()->getPropertyDefinition(4803)->getType(),
              pindra::core::ValueType::getInt32ValueType());
    EXPECT_EQ(text(pindra::core::ValueType::getInt32ValueType()->asString()), "value<int32>");
    EXPECT_EQ(testmodel::ClipClass::getInstance()->getSourceIdAttributeDefinition()->getType(),
              pindra::core::ValueType::getUUIDValueType());
}

// A holder is a light object that joins a definition to one model object. Its identity comes from
// that pair, so separate holders can be equal.
TEST_F(AttributeTest, HoldersForwardToTheDefinitionWithTheirObject) {
    SmartPtr<pindra::core::Member> first = track->getPitchBendRangeUpAttribute();
    SmartPtr<pindra::core::Member> second = track->getPitchBendRangeUpAttribute();
    auto* holder = dynamic_cast<pindra::core::Int32Attribute*>(first.get());
    ASSERT_NE(holder, nullptr);
    // Each call makes a new holder, which is why the comparisons below have to use equals or
    // isSameAs and not addresses.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(holder->equals(second.get()));
    EXPECT_TRUE(first->isSameAs(second.get()));
    EXPECT_EQ(holder->getParent(), track);
    EXPECT_EQ(text(holder->getName()), "pitch_bend_range_up");
    // The limits come back as number boxes; read as doubles, 1 and 24 compare exactly.
    EXPECT_EQ(holder->getMinValue()->getDoubleValue(), 1.0);
    EXPECT_EQ(holder->getMaxValue()->getDoubleValue(), 24.0);
    EXPECT_FALSE(holder->isObservable());
    EXPECT_TRUE(holder->isSettable());
    EXPECT_TRUE(holder->canHaveDefaultValue());
    EXPECT_TRUE(holder->isAtDefaultValue());
    std::string shown = text(holder->asString());
    EXPECT_NE(shown.find("Int32Attribute"), std::string::npos) << shown;
    // "[value=2]" is nine characters long, so only the end of the text is compared. A text shorter
    // than that would make substr throw.
    EXPECT_EQ(shown.substr(shown.size() - 9), "[value=2]") << shown;

    // The same member of another object, and another member of this one, are different.
    SmartPtr<ModelObject> other(trackClass()->allocate());
    // The second object has had no defaults set. That does not matter here, because only the
    // object's identity enters the comparison and not the value.
    SmartPtr<pindra::core::Member> elsewhere = static_cast<Track*>(other.get())->getPitchBendRangeUpAttribute();
    EXPECT_FALSE(holder->equals(elsewhere.get()));
    EXPECT_FALSE(first->isSameAs(elsewhere.get()));
    SmartPtr<pindra::core::Member> shade = track->getShadeAttribute();
    EXPECT_FALSE(holder->equals(shade.get()));
    EXPECT_FALSE(first->isSameAs(shade.get()));
    EXPECT_FALSE(holder->equals(nullptr));
    // equals accepts any object, so a type that is no holder has to give false and not be cast
    // blindly.
    EXPECT_FALSE(holder->equals(base::core::BoolObject::VALUE_TRUE));

    SmartPtr<pindra::core::Member> code = trackClass()->getCodeAttributeDefinition()->getMember(track);
    // The code attribute declares no default, in contrast to the pitch attribute above.
    EXPECT_FALSE(static_cast<pindra::core::Property*>(code.get())->canHaveDefaultValue());
    EXPECT_EQ(text(static_cast<pindra::core::Attribute*>(shade.get())->asString()).find("[value=dark]") !=
                  std::string::npos,
              true);
}

// doSetValue on a holder ends in the track's doSet method, where the hook is recorded. It is a
// separate route from both reading and setValue.
TEST_F(AttributeTest, ChangesFromThePeerRunTheHookEveryTime) {
    SmartPtr<pindra::core::Member> member = track->getPitchBendRangeUpAttribute();
    auto* holder = static_cast<pindra::core::Int32Attribute*>(member.get());
    // No range check on this path.
    holder->doSetValue(30);
    // The same value again still has to reach the hook: there is no shortcut for an unchanged
    // value. The stored 30 also lies above the maximum of 24.
    holder->doSetValue(30);
    EXPECT_EQ(track->getPitchBendRangeUp(), 30);
    EXPECT_EQ(track->hookCalls, (std::vector<std::string>{"doSetPitchBendRangeUp 30", "doSetPitchBendRangeUp 30"}));

    SmartPtr<pindra::core::Member> shade = track->getShadeAttribute();
    static_cast<pindra::core::EnumAttribute*>(shade.get())->doSetValue(Shade::LIGHT);
    EXPECT_EQ(track->getShade(), Shade::LIGHT);
    // The unchecked casts here and below depend on each definition returning the holder type of
    // its own kind from getMember.
    SmartPtr<pindra::core::Member> arm = trackClass()->getArmAttributeDefinition()->getMember(track);
    static_cast<pindra::core::BoolAttribute*>(arm.get())->doSetValue(true);
    EXPECT_TRUE(track->isArm());
    SmartPtr<pindra::core::Member> name = trackClass()->getNameAttributeDefinition()->getMember(track);
    static_cast<pindra::core::StringAttribute*>(name.get())->doSetValue(String("Bass"));
    EXPECT_EQ(text(static_cast<pindra::core::StringAttribute*>(name.get())->getStringValue()), "Bass");
}

TEST_F(AttributeTest, MissingPropertiesNameTheirClass) {
    // The exception is created directly and not provoked by a read, so only its text, its property
    // and its copy are checked.
    pindra::core::MissingPropertyException e(trackClass()->getCodeAttributeDefinition());
    EXPECT_EQ(text(e.getMessage()), "Required property code in class test_model.track not found.");
    EXPECT_EQ(e.getMissingProperties(), trackClass()->getCodeAttributeDefinition());
    SmartPtr<base::core::Exception> copy(e.clone());
    // The copy has to point to the same definition, since that pointer is what a handler would use
    // to find the property.
    EXPECT_EQ(static_cast<pindra::core::MissingPropertyException*>(copy.get())->getMissingProperties(),
              trackClass()->getCodeAttributeDefinition());
}

using AttributeDeathTest = AttributeTest;

// The alias gives the same fixture a name ending in DeathTest, and GoogleTest runs such suites
// before the others. Each EXPECT_DEATH statement runs in a child process, so the track in this
// process is not changed by it.
TEST_F(AttributeDeathTest, UnchangeableAndUnobservableAttributesStopTheProcess) {
    auto* pitch = trackClass()->getPitchBendRangeUpAttributeDefinition();
    // 5 lies within 1 to 24, so it is the attempt to change the attribute that is refused and not
    // the number.
    SmartPtr<base::core::Int32> five(new base::core::Int32(5));
    EXPECT_DEATH(pitch->setValue(track, five.get()),
                 "Illegal state: The value of the pitch_bend_range_up attribute cannot be changed");
    // For this attribute even doSetValue is illegal, while the pitch, shade, arm and name
    // attributes accept it in the test above.
    EXPECT_DEATH(trackClass()->getCodeAttributeDefinition()->doSetValue(track, String("x")),
                 "Illegal state: The value of the code attribute cannot be changed");
    EXPECT_DEATH(trackClass()->getShadeAttributeDefinition()->setValue(track, Shade::LIGHT),
                 "Illegal state: The value of the shade attribute cannot be changed");
    SmartPtr<pindra::core::Member> member = track->getPitchBendRangeUpAttribute();
    // The expected text is about observability, so this check has to come before the null listener
    // is put to use.
    EXPECT_DEATH(static_cast<pindra::core::Attribute*>(member.get())->addListener(nullptr),
                 "Illegal state: attribute pitch_bend_range_up is not observable");
    EXPECT_DEATH(trackClass()->getArmAttributeDefinition()->removeListener(track, nullptr),
                 "Illegal state: attribute arm is not observable");
}
