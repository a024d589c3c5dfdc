// The stretch settings: the members' ids, defaults and ranges, the range check of a whole object, and
// which changes reach the engine-wide settings the stretch workers read.
#include "base/core/BoxedValues.h"
#include "model-gen/mavro_engine_configuration/DrevanoSettingsClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/NumericAttributeDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "src/main/model-cpp/engine_configuration/DrevanoSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::engine_configuration::DrevanoSettings;
using mvr::engine_configuration::DrevanoSettingsClass;
using pindra::core::ModelObject;

// Allocates an instance through the class object, runs its after-allocation step and then has each
// property definition write its initial value, so the result holds the model defaults. The model
// is registered before the class object is asked for its definitions. `object` still holds the
// instance when the second SmartPtr is built from the raw pointer, so the two must share one count
// kept in the instance itself.
SmartPtr<DrevanoSettings> makeSettings() {
    modeltest::registeredModel();
    SmartPtr<ModelObject> object(DrevanoSettingsClass::getInstance()->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : DrevanoSettingsClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    auto* settings = dynamic_cast<DrevanoSettings*>(object.get());
    EXPECT_NE(settings, nullptr);
    return SmartPtr<DrevanoSettings>(settings);
}

// Serialises with the default write options. Tests hand the bytes straight back to readObject or
// search them for one member's encoding, so they must form one complete object.
std::vector<unsigned char> bytesOf(ModelObject const* object) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
    return bytes;
}

// The engine-wide settings are process-wide and outlive a test, so a test that publishes to them
// calls this first and last; otherwise one test's 12 ms fade would be the next one's starting
// value. UHD_FADE_TIME is put at 50, apart from the model default of 80, so a published default
// can be told from no change.
void resetEngineSettings() {
    mvr::core::DREVANO_FADE_MS = 7.0;
    mvr::core::DREVANO_ONSET_EXTEND_MS = 30.0;
    mvr::core::UHD_SOLO_BAND = -1;
    mvr::core::UHD_FILTER_LEN = 1.0;
    mvr::core::UHD_ENABLE_AMPLIFIER = true;
    mvr::core::UHD_FADE_TIME = 50;
}

TEST(StretchSettingsTest, MembersHaveTheirIdsDefaultsAndRanges) {
    modeltest::registeredModel();
    SmartPtr<DrevanoSettings> settings = makeSettings();
    struct Member {
        char const* name;
        int32_t id;
        std::string type;
        double defaultValue;
        std::optional<double> minimum;
        std::optional<double> maximum;
    };
    // Rows stand in the order of the class's definitions, since the loop pairs row i with
    // attribute i + 1. An empty optional means that the definition must return a null limit, not a
    // limit of zero. Bools write their default as 1 or 0.
    Member const expected[] = {
        {"step_ms", 2543, "double", 30.0, {}, {}},
        {"onset_extend_ms", 3786, "double", 30.0, {}, {}},
        {"fade_ms", 2544, "double", 7.0, {}, {}},
        {"onset_lookahead_offset_ms", 2546, "double", 0.0, {}, {}},
        {"solo_subband", 2550, "int32", -1, -1, 99},
        {"uhd_filterlen", 7541, "double", 1.0, 0.1, 10.0},
        {"uhd_release", 7542, "double", 4.0, 1.0, 6.0},
        {"uhd_transient_boost", 7543, "double", 1.0, 0.0, 10.0},
        {"uhd_weight", 7544, "double", 1.0, 0.0, 10.0},
        {"uhd_enable_amplifier", 7545, "bool", 1, {}, {}},
        {"uhd_fade_time", 7546, "int32", 80, 0, 400},
        {"uhd_megabands", 7547, "bool", 0, {}, {}},
    };
    auto* d = DrevanoSettingsClass::getInstance();
    EXPECT_EQ(d->getId(), 622);
    std::vector<pindra::core::AttributeDefinition*> attributes = d->getAttributeDefinitions();
    // Twelve rows plus the object id make 13. The assertion stops the test before the loop can
    // index past a shorter list.
    ASSERT_EQ(attributes.size(), 13u);  // the transient object id first
    EXPECT_EQ(attributes[0]->getId(), 14);
    for (size_t i = 0; i < std::size(expected); ++i) {
        Member const& m = expected[i];
        SCOPED_TRACE(m.name);
        pindra::core::AttributeDefinition* a = attributes[i + 1];
        EXPECT_EQ(modeltest::text(a->getName()), m.name);
        EXPECT_EQ(a->getId(), m.id);
        EXPECT_FALSE(a->isTransient());
        EXPECT_TRUE(a->isSettable());
        EXPECT_TRUE(a->canChangesBeReduced());
        SmartPtr<base::core::Object> value(a->getValue(settings.get()));
        ASSERT_NE(value.get(), nullptr);
        // Bools are compared by address with the two shared BoolObject instances. They leave the
        // loop here because the numeric checks that follow do not apply to them.
        if (m.type == "bool") {
            EXPECT_EQ(value.get(), m.defaultValue ? base::core::BoolObject::VALUE_TRUE
                                                  : base::core::BoolObject::VALUE_FALSE);
            continue;
        }
        auto* numeric = dynamic_cast<pindra::core::NumericAttributeDefinition*>(a);
        ASSERT_NE(numeric, nullptr);
        EXPECT_EQ(dynamic_cast<base::core::Number*>(value.get())->getDoubleValue(), m.defaultValue);
        ASSERT_NE(numeric->getDefaultValue(), nullptr);
        // The default is checked in two places, the value the fresh object carries and the one the
        // definition reports. For uhd_fade_time both must be 80.
        EXPECT_EQ(numeric->getDefaultValue()->getDoubleValue(), m.defaultValue);
        // Presence is compared before value. A limit that is unexpectedly missing is reported
        // here, and the guarded blocks below then skip it instead of dereferencing null.
        EXPECT_EQ(numeric->getMinValue() != nullptr, m.minimum.has_value());
        EXPECT_EQ(numeric->getMaxValue() != nullptr, m.maximum.has_value());
        if (m.minimum && numeric->getMinValue()) {
            EXPECT_EQ(numeric->getMinValue()->getDoubleValue(), *m.minimum);
        }
        if (m.maximum && numeric->getMaxValue()) {
            EXPECT_EQ(numeric->getMaxValue()->getDoubleValue(), *m.maximum);
        }
        // The boxed type tells int32 from double, which the comparisons above cannot do, because
        // 80 and 80.0 are equal once both are doubles.
        bool const isInt = dynamic_cast<base::core::Int32*>(value.get()) != nullptr;
        EXPECT_EQ(isInt, m.type == "int32");
    }
}

// A whole object is written with one member moved to the value, then read back.
TEST(StretchSettingsTest, AWholeObjectWithAValueOutsideItsRangeIsRefused) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto* d = DrevanoSettingsClass::getInstance();
    struct Case {
        char const* name;
        std::function<void(ModelObject*)> set;
        bool refused;
    };
    // These turn a typed definition and a value into a setter of one common signature. Both are
    // captured by value, so a setter stays usable after the helper has returned. initValue has to
    // take out-of-range values here: the setter runs outside the try block below, where a throw
    // would fail the test.
    auto i32 = [](auto* definition, int32_t v) { return [=](ModelObject* o) { definition->initValue(o, v); }; };
    auto f64 = [](auto* definition, double v) { return [=](ModelObject* o) { definition->initValue(o, v); }; };
    // Most values sit on a limit or just beyond it, which shows that the limits themselves are
    // allowed: 99 is read and 100 refused, 0.1 is read and 0.09 refused. step_ms has neither
    // limit, so even -1e9 must pass.
    Case const cases[] = {
        {"solo_subband 100", i32(d->getSoloSubbandAttributeDefinition(), 100), true},
        {"solo_subband -2", i32(d->getSoloSubbandAttributeDefinition(), -2), true},
        {"solo_subband 99", i32(d->getSoloSubbandAttributeDefinition(), 99), false},
        {"solo_subband -1", i32(d->getSoloSubbandAttributeDefinition(), -1), false},
        {"uhd_fade_time 401", i32(d->getUhdFadeTimeAttributeDefinition(), 401), true},
        {"uhd_fade_time -1", i32(d->getUhdFadeTimeAttributeDefinition(), -1), true},
        {"uhd_fade_time 400", i32(d->getUhdFadeTimeAttributeDefinition(), 400), false},
        {"uhd_fade_time 0", i32(d->getUhdFadeTimeAttributeDefinition(), 0), false},
        {"uhd_filterlen 0.09", f64(d->getUhdFilterlenAttributeDefinition(), 0.09), true},
        {"uhd_filterlen 10.5", f64(d->getUhdFilterlenAttributeDefinition(), 10.5), true},
        {"uhd_filterlen 0.1", f64(d->getUhdFilterlenAttributeDefinition(), 0.1), false},
        {"uhd_release 0.5", f64(d->getUhdReleaseAttributeDefinition(), 0.5), true},
        {"uhd_release 6.5", f64(d->getUhdReleaseAttributeDefinition(), 6.5), true},
        {"uhd_transient_boost -0.1", f64(d->getUhdTransientBoostAttributeDefinition(), -0.1), true},
        {"uhd_weight 10.1", f64(d->getUhdWeightAttributeDefinition(), 10.1), true},
        {"uhd_weight 10", f64(d->getUhdWeightAttributeDefinition(), 10.0), false},
        {"step_ms has no range", f64(d->getStepMsAttributeDefinition(), -1e9), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps an earlier case's value out of this one, so a refusal
        // points to the named member.
        SmartPtr<DrevanoSettings> settings = makeSettings();
        c.set(settings.get());
        std::vector<unsigned char> bytes = bytesOf(settings.get());
        // Both outcomes are checked. Getting past readObject means the object was accepted, and
        // the handler means it was refused. An exception of another type is not caught here and
        // fails the test.
        try {
            SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            EXPECT_FALSE(c.refused) << "was read";
        } catch (pindra::core::ValueOutOfRangeException const&) {
            EXPECT_TRUE(c.refused) << "was refused";
        }
    }
}

// 300 would fit the 8-bit field once wrapped (as 44): the reader must refuse it before it is stored.
TEST(StretchSettingsTest, AValueThatWouldWrapIntoRangeInANarrowFieldIsRefusedOnRead) {
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<DrevanoSettings> settings = makeSettings();
    // 44 is 300 - 256, what 300 leaves in 8 bits. Starting from it, a change to one byte turns the
    // valid encoding into 300 while the low byte 0x2C stays as it is.
    DrevanoSettingsClass::getInstance()->getSoloSubbandAttributeDefinition()->initValue(settings.get(), 44);
    std::vector<unsigned char> bytes = bytesOf(settings.get());
    // The member as a four-byte big-endian integer. It is written wider than its field, which is
    // why the stream can carry 300 at all.
    std::vector<unsigned char> const fortyFour = {0x00, 0x00, 0x00, 0x2C};
    auto at = std::search(bytes.begin(), bytes.end(), fortyFour.begin(), fortyFour.end());
    ASSERT_NE(at, bytes.end());
    // The pattern must occur once. With a second match the edit could land in other bytes, and the
    // refusal would prove nothing about this member.
    ASSERT_EQ(std::search(at + 1, bytes.end(), fortyFour.begin(), fortyFour.end()), bytes.end());
    at[2] = 0x01;  // 0x12C = 300
    EXPECT_THROW(model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES),
                 pindra::core::ValueOutOfRangeException);
    // The control: with the byte put back the same buffer must be readable, so the refusal came
    // from the value and not from a damaged stream.
    at[2] = 0x00;
    EXPECT_NO_THROW(model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));
}

TEST(StretchSettingsTest, AnObjectReadWholeTakesEffectAtOnce) {
    pindra::core::Model* model = modeltest::registeredModel();
    resetEngineSettings();
    auto* d = DrevanoSettingsClass::getInstance();
    SmartPtr<DrevanoSettings> settings = makeSettings();
    // Each value differs from the one resetEngineSettings stored (12 against 7, 25 against 30, 3
    // against -1, 2.5 against 1, false against true), so a member that was not published cannot
    // pass by chance.
    d->getFadeMsAttributeDefinition()->initValue(settings.get(), 12.0);
    d->getOnsetExtendMsAttributeDefinition()->initValue(settings.get(), 25.0);
    d->getSoloSubbandAttributeDefinition()->initValue(settings.get(), 3);
    d->getUhdFilterlenAttributeDefinition()->initValue(settings.get(), 2.5);
    d->getUhdEnableAmplifierAttributeDefinition()->initValue(settings.get(), false);
    SmartPtr<ModelObject> read =
        model->readObject(bytesOf(settings.get()), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    ASSERT_NE(dynamic_cast<DrevanoSettings*>(read.get()), nullptr);
    EXPECT_EQ(mvr::core::DREVANO_FADE_MS.load(), 12.0);
    EXPECT_EQ(mvr::core::DREVANO_ONSET_EXTEND_MS.load(), 25.0);
    EXPECT_EQ(mvr::core::UHD_SOLO_BAND.load(), 3);
    EXPECT_EQ(mvr::core::UHD_FILTER_LEN.load(), 2.5);
    EXPECT_FALSE(mvr::core::UHD_ENABLE_AMPLIFIER.load());
    // The object carries the model default 80, which replaces the workers' own 50.
    EXPECT_EQ(mvr::core::UHD_FADE_TIME.load(), 80);
    resetEngineSettings();
}

TEST(StretchSettingsTest, ChangesFromTheApplicationReachTheEngineWideSettings) {
    modeltest::registeredModel();
    resetEngineSettings();
    auto* d = DrevanoSettingsClass::getInstance();
    SmartPtr<DrevanoSettings> settings = makeSettings();
    EXPECT_EQ(mvr::core::UHD_FADE_TIME.load(), 50);  // a default-made object publishes nothing

    // doSetValue changes one member of a live object and has to store the value and publish it in
    // the same call. 99 and 400 are the tops of their ranges and must be accepted.
    d->getFadeMsAttributeDefinition()->doSetValue(settings.get(), 9.5);
    d->getOnsetExtendMsAttributeDefinition()->doSetValue(settings.get(), 31.0);
    d->getSoloSubbandAttributeDefinition()->doSetValue(settings.get(), 99);
    d->getUhdFilterlenAttributeDefinition()->doSetValue(settings.get(), 0.5);
    d->getUhdEnableAmplifierAttributeDefinition()->doSetValue(settings.get(), false);
    d->getUhdFadeTimeAttributeDefinition()->doSetValue(settings.get(), 400);
    EXPECT_EQ(mvr::core::DREVANO_FADE_MS.load(), 9.5);
    EXPECT_EQ(mvr::core::DREVANO_ONSET_EXTEND_MS.load(), 31.0);
    EXPECT_EQ(mvr::core::UHD_SOLO_BAND.load(), 99);
    EXPECT_EQ(mvr::core::UHD_FILTER_LEN.load(), 0.5);
    EXPECT_FALSE(mvr::core::UHD_ENABLE_AMPLIFIER.load());
    EXPECT_EQ(mvr::core::UHD_FADE_TIME.load(), 400);
    // The object's side of the same changes: the narrow fields must give back 99 and 400
    // unaltered.
    EXPECT_EQ(settings->getSoloSubband(), 99);
    EXPECT_EQ(settings->getUhdFadeTime(), 400);

    // Members the engine does not use change no engine-wide setting.
    d->getUhdMegabandsAttributeDefinition()->doSetValue(settings.get(), true);
    d->getUhdWeightAttributeDefinition()->doSetValue(settings.get(), 5.0);
    EXPECT_TRUE(settings->getUhdMegabands());
    EXPECT_EQ(settings->getUhdWeight(), 5.0);
    // 9.5 and 400 are neither defaults nor reset values, so a setter that republished either of
    // those would show here.
    EXPECT_EQ(mvr::core::DREVANO_FADE_MS.load(), 9.5);
    EXPECT_EQ(mvr::core::UHD_FADE_TIME.load(), 400);
    resetEngineSettings();
}

// The two narrow members would wrap in their fields (200 becomes -56 in 8 bits), so a change outside
// the range is refused and leaves both the object and the engine-wide setting as they were.
TEST(StretchSettingsTest, ChangesOutsideTheRangeOfANarrowFieldAreRefused) {
    modeltest::registeredModel();
    resetEngineSettings();
    auto* d = DrevanoSettingsClass::getInstance();
    struct Case {
        char const* name;
        pindra::core::Int32AttributeDefinition* definition;
        int32_t value;
        // `stored` reads the object's field and `setting` points to the engine-wide value, so the
        // loop can check both sides of a refused change without knowing which member it has.
        std::function<int32_t(DrevanoSettings*)> stored;
        std::atomic<int32_t>* setting;
    };
    // Two kinds of refusal: 200 and 40000 lie beyond signed 8 and 16 bits (127 and 32767), while
    // -2 and 401 would fit those widths and break just the declared range.
    Case const cases[] = {
        {"solo_subband 200", d->getSoloSubbandAttributeDefinition(), 200,
         [](DrevanoSettings* s) { return s->getSoloSubband(); }, &mvr::core::UHD_SOLO_BAND},
        {"solo_subband -2", d->getSoloSubbandAttributeDefinition(), -2,
         [](DrevanoSettings* s) { return s->getSoloSubband(); }, &mvr::core::UHD_SOLO_BAND},
        {"uhd_fade_time 40000", d->getUhdFadeTimeAttributeDefinition(), 40000,
         [](DrevanoSettings* s) { return s->getUhdFadeTime(); }, &mvr::core::UHD_FADE_TIME},
        {"uhd_fade_time 401", d->getUhdFadeTimeAttributeDefinition(), 401,
         [](DrevanoSettings* s) { return s->getUhdFadeTime(); }, &mvr::core::UHD_FADE_TIME},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<DrevanoSettings> settings = makeSettings();
        // The two are kept apart because they can differ: for uhd_fade_time the object holds 80
        // and the engine-wide setting 50. If the exception came after either store, one of the
        // comparisons below would fail. A passing loop leaves the settings as they were reset, so
        // no second reset follows.
        int32_t const before = c.stored(settings.get());
        int32_t const settingBefore = c.setting->load();
        EXPECT_THROW(c.definition->doSetValue(settings.get(), c.value), pindra::core::ValueOutOfRangeException);
        EXPECT_EQ(c.stored(settings.get()), before);
        EXPECT_EQ(c.setting->load(), settingBefore);
    }
}

} // namespace
