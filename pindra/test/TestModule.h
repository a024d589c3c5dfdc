// A small schema module written by hand exactly in the form the model generator produces: enumeration
// value classes with static values and a Definition class, XClass singletons with nested member
// definitions and create<Member>Definition factories, XBase storage classes with doSet<Member> hooks,
// hand-written classes on top, and a module with registerModule, init and the three phases. The tests
// of the framework run against it, so the contract the generated code relies on is tested before the
// generator exists. Outgoing setters are left out: they need the protocol client's reduction buffer.
//
// Module "test_model" (depends on "core"):
//   enum "shade" (700): "light" 1, "dark" 2, "cyclic" 6
//   class "track" (1001, parent "object"):
//     "pitch_bend_range_up" int32 4803 default 2, 1..24; "name" string 4804 default "Track";
//     "code" string 4805 no default, length 1..3; "arm" bool 4806 default false;
//     "volume" double 4807 default 1.0, 0.0..2.0; "pan" float 4808 default 0, -1..1;
//     "length" int64 4809 no default, minimum 0; "shade" enum 4810 default "dark";
//     "fade" enum 4811 no default; "scratch" int32 0 (no id) transient;
//     operation "set_value_from_automation_playback" 2975 (value: double)
//   class "audio_track" (1002, parent "track"): narrows "name" (default "Audio"); "channel_count" int32
//     4812 default 2, 1..64
//   class "group" (1003, parent "object", abstract, no own members)
//   class "clip" (1004, parent "unique_object", default constructor): "gain" double 4830; "source_id" UUID 4831
// Module "test_model_ext" (depends on "test_model"):
//   class "midi_track" (1010, parent "track"): "channel" int32 4820 default 1, 1..16
#pragma once

#include "base/core/BoxedValues.h"
#include "pindra/core/BoolAttribute.h"
#include "pindra/core/DoubleAttribute.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/EnumAttribute.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/FloatAttribute.h"
#include "pindra/core/Int32Attribute.h"
#include "pindra/core/Int64Attribute.h"
#include "pindra/core/StringAttribute.h"
#include "pindra/core/UUIDAttribute.h"
#include "pindra/core/VoidType.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"
#include "pindra/core/UniqueObject.h"
#include "pindra/core/UniqueObjectClassDefinition.h"

#include <string>
#include <utility>
#include <vector>

namespace testmodel {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using base::core::UUID;
using pindra::core::ClassDefinition;
using pindra::core::EnumDefinition;
using pindra::core::EnumValueDefinition;
using pindra::core::EnumValue;
using pindra::core::Member;
using pindra::core::ModelObject;
using pindra::core::Type;

// ---- enumeration "shade" ----

class Shade : public EnumValue {
public:
    // Hands name and id to EnumValue, so the enumeration value itself keeps no data of its own.
    // get() below is a second way to read the same id.
    Shade(String const& name, int32_t id) : EnumValue(name, id) {}
    String getEnumName() const override { return String("test_model.shade"); }
    int32_t getEnumId() const override { return 700; }
    int32_t get() const { return getId(); }

    // The storage classes keep plain Shade pointers and own nothing, so a value has to outlive the
    // tracks that point to it. Static storage gives that. The pointers declared after the values
    // are const themselves and cannot be redirected to another value.
    static Shade LIGHT_VALUE;
    static Shade DARK_VALUE;
    static Shade CYCLIC_VALUE;
    static Shade* const LIGHT;
    static Shade* const DARK;
    static Shade* const CYCLIC;
};

// One definition serves both enumeration members of the track class: "shade" and "fade" each
// return this singleton from getEnumDefinition, and "shade" also looks its default up in it.
class ShadeDefinition : public pindra::core::EnumDefinition {
public:
    ShadeDefinition();
    static ShadeDefinition* getInstance();
};

// ---- class definitions ----

class TrackClass : public pindra::core::ObjectClassDefinition {
public:
    // The member definitions are only declared here. Their inline bodies write private fields of
    // TrackBase, while TrackBase calls TrackClass::getInstance, so the order has to be class
    // definition, storage class, then the nested definitions.
    class PitchBendRangeUpAttributeDefinition;
    class NameAttributeDefinition;
    class CodeAttributeDefinition;
    class ArmAttributeDefinition;
    class VolumeAttributeDefinition;
    class PanAttributeDefinition;
    class LengthAttributeDefinition;
    class ShadeAttributeDefinition;
    class FadeAttributeDefinition;
    class ScratchAttributeDefinition;
    class SetValueFromAutomationPlaybackOperationDefinition;

    TrackClass();
    // Kept without an inline body because the SmartPtr fields point to types that are only
    // declared at this point. Destroying them needs the complete nested classes, so the body
    // belongs where those are visible. GroupClass has no such fields and declares no destructor.
    ~TrackClass() override;
    static TrackClass* getInstance();

    bool isAbstract() const override { return false; }
    // The result must derive from TrackBase, since the member definitions cast to it with
    // static_cast. TrackBase itself cannot be created, because its setValueFromAutomationPlayback
    // is pure virtual; a class such as Track has to be used.
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    // Each member has its own virtual factory so that a subclass can swap in a narrower definition
    // for one member and leave the others as they are. AudioTrackClass does this for "name". A
    // replacement must derive from the definition type returned here.
    virtual PitchBendRangeUpAttributeDefinition* createPitchBendRangeUpDefinition() const;
    virtual NameAttributeDefinition* createNameDefinition() const;
    virtual CodeAttributeDefinition* createCodeDefinition() const;
    virtual ArmAttributeDefinition* createArmDefinition() const;
    virtual VolumeAttributeDefinition* createVolumeDefinition() const;
    virtual PanAttributeDefinition* createPanDefinition() const;
    virtual LengthAttributeDefinition* createLengthDefinition() const;
    virtual ShadeAttributeDefinition* createShadeDefinition() const;
    virtual FadeAttributeDefinition* createFadeDefinition() const;
    virtual ScratchAttributeDefinition* createScratchDefinition() const;
    virtual SetValueFromAutomationPlaybackOperationDefinition* createSetValueFromAutomationPlaybackDefinition() const;

    // The typed getters spare callers a cast from the general member type. They return raw
    // pointers, while the SmartPtr fields below hold the references.
    PitchBendRangeUpAttributeDefinition* getPitchBendRangeUpAttributeDefinition() const;
    NameAttributeDefinition* getNameAttributeDefinition() const;
    CodeAttributeDefinition* getCodeAttributeDefinition() const;
    ArmAttributeDefinition* getArmAttributeDefinition() const;
    VolumeAttributeDefinition* getVolumeAttributeDefinition() const;
    PanAttributeDefinition* getPanAttributeDefinition() const;
    LengthAttributeDefinition* getLengthAttributeDefinition() const;
    ShadeAttributeDefinition* getShadeAttributeDefinition() const;
    FadeAttributeDefinition* getFadeAttributeDefinition() const;
    ScratchAttributeDefinition* getScratchAttributeDefinition() const;
    SetValueFromAutomationPlaybackOperationDefinition* getSetValueFromAutomationPlaybackOperationDefinition() const;

protected:
    // For subclasses, which need to pass their own name and id; the public constructor takes
    // neither.
    TrackClass(String const& name, int32_t id);

private:
    // These are instance fields, so an AudioTrackClass or MidiTrackClass object has its own set
    // and does not share the slots of the TrackClass singleton. That is what allows a narrowed
    // "name" in one class without changing it in the others.
    SmartPtr<PitchBendRangeUpAttributeDefinition> mPitchBendRangeUp;
    SmartPtr<NameAttributeDefinition> mName;
    SmartPtr<CodeAttributeDefinition> mCode;
    SmartPtr<ArmAttributeDefinition> mArm;
    SmartPtr<VolumeAttributeDefinition> mVolume;
    SmartPtr<PanAttributeDefinition> mPan;
    SmartPtr<LengthAttributeDefinition> mLength;
    SmartPtr<ShadeAttributeDefinition> mShade;
    SmartPtr<FadeAttributeDefinition> mFade;
    SmartPtr<ScratchAttributeDefinition> mScratch;
    SmartPtr<SetValueFromAutomationPlaybackOperationDefinition> mSetValueFromAutomationPlayback;
};

// Derives from TrackClass in C++ as well as in the schema, so it inherits the member factories,
// getters and fields and adds only what differs.
class AudioTrackClass : public TrackClass {
public:
    // Hides the class of the same name in TrackClass. Inside this class the unqualified name means
    // the narrowed definition, which is why createNameDefinition below spells out TrackClass:: in
    // its return type.
    class NameAttributeDefinition;
    class ChannelCountAttributeDefinition;

    AudioTrackClass();
    ~AudioTrackClass() override;
    static AudioTrackClass* getInstance();

    bool isAbstract() const override { return false; }
    // Must return an object derived from AudioTrackBase; an object that is only a Track would not
    // have the field that the "channel_count" definition reads and writes.
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    // Narrows the inherited member in its parent's position.
    TrackClass::NameAttributeDefinition* createNameDefinition() const override;
    // A member that is new in this class gets a new virtual factory instead of an override, so
    // further subclasses could narrow it in the same way as "name".
    virtual ChannelCountAttributeDefinition* createChannelCountDefinition() const;

    ChannelCountAttributeDefinition* getChannelCountAttributeDefinition() const;

private:
    SmartPtr<ChannelCountAttributeDefinition> mChannelCount;
};

// An abstract class without members: it overrides neither allocate nor addMembers and needs no
// nested definitions, only its place in the class hierarchy.
class GroupClass : public pindra::core::ObjectClassDefinition {
public:
    GroupClass();
    static GroupClass* getInstance();

    bool isAbstract() const override { return true; }
    void initParentClass() override;
};

// The only class here built on UniqueObjectClassDefinition, matched by ClipBase deriving from
// UniqueObject. The object's own UUID goes through getUUID and setUUID and has no member
// definition here; "source_id" is an ordinary attribute beside it.
class ClipClass : public pindra::core::UniqueObjectClassDefinition {
public:
    class GainAttributeDefinition;
    class SourceIdAttributeDefinition;

    ClipClass();
    ~ClipClass() override;
    static ClipClass* getInstance();

    bool isAbstract() const override { return false; }
    // A leaf: a subclass would inherit newInstance and make objects of this class.
    bool hasDefaultConstructor() const override { return true; }
    // Returns a SmartPtr that holds the object, whereas allocate returns a raw pointer that its
    // caller has to take over.
    SmartPtr<ModelObject> newInstance() const override;
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    virtual GainAttributeDefinition* createGainDefinition() const;
    virtual SourceIdAttributeDefinition* createSourceIdDefinition() const;

    GainAttributeDefinition* getGainAttributeDefinition() const;
    SourceIdAttributeDefinition* getSourceIdAttributeDefinition() const;

private:
    SmartPtr<GainAttributeDefinition> mGain;
    SmartPtr<SourceIdAttributeDefinition> mSourceId;
};

// Lives in the extension module but derives from TrackClass of the base module, which tests
// inheritance across modules. It does not override createNameDefinition, so unlike AudioTrackClass
// it leaves "name" as it is inherited.
class MidiTrackClass : public TrackClass {
public:
    class ChannelAttributeDefinition;

    MidiTrackClass();
    ~MidiTrackClass() override;
    static MidiTrackClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    virtual ChannelAttributeDefinition* createChannelDefinition() const;
    ChannelAttributeDefinition* getChannelAttributeDefinition() const;

private:
    SmartPtr<ChannelAttributeDefinition> mChannel;
};

// ---- storage classes ----

class TrackBase : public ModelObject {
public:
    // Track does not override this, so a plain Track reports TrackClass. AudioTrackBase and
    // MidiTrackBase must override it, otherwise their objects would be described without their
    // additional member.
    ClassDefinition* getDefinition() const override { return TrackClass::getInstance(); }

    int32_t getPitchBendRangeUp() const { return mPitchBendRangeUp; }
    String getName() const { return mName; }
    String getCode() const { return mCode; }
    bool isArm() const { return mArm; }
    double getVolume() const { return mVolume; }
    float getPan() const { return mPan; }
    int64_t getLength() const { return mLength; }
    Shade* getShade() const { return mShade; }
    // Can return null: the field starts as null and the "fade" definition supplies no default.
    // Callers have to check before they call get() on the result.
    Shade* getFade() const { return mFade; }
    int32_t getScratch() const { return mScratch; }

    SmartPtr<Member> getPitchBendRangeUpAttribute() const;
    SmartPtr<Member> getShadeAttribute() const;

    // Hooks of the changes from the peer: store when different.
    virtual void doSetPitchBendRangeUp(int32_t value);
    virtual void doSetName(String const& value);
    virtual void doSetArm(bool value);
    virtual void doSetShade(Shade* value);

    // Handled by the engine.
    virtual void setValueFromAutomationPlayback(double value) = 0;

private:
    // Lets the definitions nested in TrackClass write the private fields directly in initValue and
    // moveInitValue. Friendship is not inherited, so the definitions nested in AudioTrackClass or
    // MidiTrackClass cannot reach these fields.
    friend class TrackClass;

    // The initializers are neutral values and not the schema defaults, which live in the member
    // definitions. A freshly constructed track has pitch bend range 0, which is outside 1..24, and
    // volume 0.0 where the default is 1.0, until values are stored through initValue.
    int32_t mPitchBendRangeUp = 0;
    String mName;
    String mCode;
    bool mArm = false;
    double mVolume = 0.0;
    float mPan = 0.0f;
    int64_t mLength = 0;
    // Plain pointers without ownership; they refer to the static Shade values.
    Shade* mShade = nullptr;
    Shade* mFade = nullptr;
    int32_t mScratch = 0;
};

// The hand-written class: records what reaches it.
class Track : public TrackBase {
public:
    std::vector<std::string> hookCalls;
    // One entry for each call of setValueFromAutomationPlayback, in call order and without
    // comparing values: two calls with 0.5 leave two entries. The volume field is not touched by
    // such a call.
    std::vector<double> automationValues;

    // The only one of the four doSet hooks overridden here. Changes to name, arm and shade go to
    // the versions in TrackBase, so this is the place that shows whether an override in a
    // hand-written class is reached.
    void doSetPitchBendRangeUp(int32_t value) override;
    void setValueFromAutomationPlayback(double value) override { automationValues.push_back(value); }
};

// Derives from the hand-written Track and not from TrackBase, so audio tracks inherit its hook
// override and its automation handling. With TrackBase as parent the pure virtual operation would
// still be open.
class AudioTrackBase : public Track {
public:
    ClassDefinition* getDefinition() const override { return AudioTrackClass::getInstance(); }
    int32_t getChannelCount() const { return mChannelCount; }

private:
    // Gives access to mChannelCount only. The narrowed "name" definition needs no access to
    // TrackBase's fields, because it inherits the functions that write them from
    // TrackClass::NameAttributeDefinition.
    friend class AudioTrackClass;

    int32_t mChannelCount = 0;
};

// Holds two separate UUIDs: mUUID identifies the clip itself and is set through setUUID, mSourceId
// is the value of the "source_id" attribute. Changing one has no effect on the other.
class ClipBase : public pindra::core::UniqueObject {
public:
    ClassDefinition* getDefinition() const override { return ClipClass::getInstance(); }
    base::core::UUID getUUID() const override { return mUUID; }
    void setUUID(base::core::UUID const& uuid) override { mUUID = uuid; }

    double getGain() const { return mGain; }
    base::core::UUID getSourceId() const { return mSourceId; }

private:
    friend class ClipClass;

    base::core::UUID mUUID;
    double mGain = 0.0;
    base::core::UUID mSourceId;
};

// Derives from Track for the same reason as AudioTrackBase. The "channel" definition casts to this
// type, so objects of MidiTrackClass must derive from it.
class MidiTrackBase : public Track {
public:
    ClassDefinition* getDefinition() const override { return MidiTrackClass::getInstance(); }
    int32_t getChannel() const { return mChannel; }

private:
    friend class MidiTrackClass;

    int32_t mChannel = 0;
};

// ---- nested member definitions ----

class TrackClass::PitchBendRangeUpAttributeDefinition : public pindra::core::Int32AttributeDefinition {
public:
    // After the name, the id and the transient flag come the default, the minimum and the maximum.
    // They are boxed so that a null pointer can mean "none", as "length" and "scratch" use it. All
    // three have the same type, so the compiler would not notice a swap.
    PitchBendRangeUpAttributeDefinition()
        : Int32AttributeDefinition("pitch_bend_range_up", 4803, false, new base::core::Int32(2),
                                   new base::core::Int32(1), new base::core::Int32(24)) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    // Makes a new attribute on each call that ties the object to this definition. Two calls for
    // the same object give different instances, so members must not be compared by pointer.
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    // Object must be a track: the static_cast does not test the type. The same holds for the casts
    // in the other definitions, each with its own storage class.
    int32_t getInt32Value(ModelObject const* object) const override {
        return static_cast<TrackBase const*>(object)->getPitchBendRangeUp();
    }
    // Writes the field directly and bypasses the virtual hook, so initial values do not reach
    // Track's override. The range 1..24 is not applied at this point either; the value is stored
    // as given.
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<TrackBase*>(object)->mPitchBendRangeUp = value;
    }
    // Goes through the virtual hook instead of the field, so a hand-written class sees the change:
    // on a Track this ends in Track::doSetPitchBendRangeUp.
    void doSetValue(ModelObject* object, int32_t value) const override {
        static_cast<TrackBase*>(object)->doSetPitchBendRangeUp(value);
    }
};

class TrackClass::NameAttributeDefinition : public pindra::core::StringAttributeDefinition {
public:
    // Delegates to the protected constructor, so the id and the length limits are written once and
    // a narrowed definition differs only in its default.
    NameAttributeDefinition() : NameAttributeDefinition(String("Track")) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::StringAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    String getStringValue(ModelObject const* object) const override {
        return static_cast<TrackBase const*>(object)->getName();
    }
    void initValue(ModelObject* object, String const& value) const override {
        static_cast<TrackBase*>(object)->mName = value;
    }
    // Same target as initValue, but the caller gives up its string, which lets the assignment take
    // over the content instead of copying it. The caller must not rely on the argument's value
    // afterwards.
    void moveInitValue(ModelObject* object, String&& value) const override {
        static_cast<TrackBase*>(object)->mName = std::move(value);
    }
    void doSetValue(ModelObject* object, String const& value) const override {
        static_cast<TrackBase*>(object)->doSetName(value);
    }

protected:
    // The flag before defaultValue tells that there is a default; "code" passes false there. The
    // last argument is the largest int32, so the length has no practical upper limit. A subclass
    // can change the default here, but neither the id nor the limits.
    explicit NameAttributeDefinition(String const& defaultValue)
        : StringAttributeDefinition("name", 4804, false, true, defaultValue, String::EMPTY, 0, 2147483647) {}
};

class TrackClass::CodeAttributeDefinition : public pindra::core::StringAttributeDefinition {
public:
    // With the flag for a default set to false, the String() after it is only a filler for the
    // parameter. The last two arguments are the length limits, so "ab" fits and "abcd" does not.
    CodeAttributeDefinition() : StringAttributeDefinition("code", 4805, false, false, String(), String::EMPTY, 1, 3) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::StringAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    // The only attribute here that overrides this. It declares that its changes must not be
    // reduced; the other attributes keep the answer of their base class.
    bool canChangesBeReduced() const override { return false; }
    String getStringValue(ModelObject const* object) const override {
        return static_cast<TrackBase const*>(object)->getCode();
    }
    void initValue(ModelObject* object, String const& value) const override {
        static_cast<TrackBase*>(object)->mCode = value;
    }
};

class TrackClass::ArmAttributeDefinition : public pindra::core::BoolAttributeDefinition {
public:
    // Uses the shared boxed constant where the numeric attributes allocate a box of their own.
    // There are no limits to pass for a bool.
    ArmAttributeDefinition() : BoolAttributeDefinition("arm", 4806, false, base::core::BoolObject::VALUE_FALSE) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::BoolAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    void initValue(ModelObject* object, bool value) const override { static_cast<TrackBase*>(object)->mArm = value; }
    bool getBoolValue(ModelObject const* object) const override { return static_cast<TrackBase const*>(object)->isArm(); }
    void doSetValue(ModelObject* object, bool value) const override {
        static_cast<TrackBase*>(object)->doSetArm(value);
    }
};

class TrackClass::VolumeAttributeDefinition : public pindra::core::DoubleAttributeDefinition {
public:
    // Default 1.0 first, then the limits 0.0 and 2.0. The default lies in the middle of the range,
    // so a test can tell it from either limit and from the field's initial 0.0.
    VolumeAttributeDefinition()
        : DoubleAttributeDefinition("volume", 4807, false, new base::core::Double(1.0), new base::core::Double(0.0),
                                    new base::core::Double(2.0)) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::DoubleAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    double getDoubleValue(ModelObject const* object) const override {
        return static_cast<TrackBase const*>(object)->getVolume();
    }
    // The only way this definition itself writes the field: there is no doSetVolume hook in
    // TrackBase and no doSetValue override here. The same goes for "code", "pan", "length" and
    // "fade".
    void initValue(ModelObject* object, double value) const override {
        static_cast<TrackBase*>(object)->mVolume = value;
    }
};

class TrackClass::PanAttributeDefinition : public pindra::core::FloatAttributeDefinition {
public:
    // The only float attribute, and the only one with a negative minimum. Its default 0 equals the
    // field's initial value, so reading 0 does not show whether the default was applied.
    PanAttributeDefinition()
        : FloatAttributeDefinition("pan", 4808, false, new base::core::Float(0.0f), new base::core::Float(-1.0f),
                                   new base::core::Float(1.0f)) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::FloatAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    float getFloatValue(ModelObject const* object) const override { return static_cast<TrackBase const*>(object)->getPan(); }
    void initValue(ModelObject* object, float value) const override { static_cast<TrackBase*>(object)->mPan = value; }
};

class TrackClass::LengthAttributeDefinition : public pindra::core::Int64AttributeDefinition {
public:
    // Covers a limit on one side only: no default, minimum 0 and no maximum. The null pointers
    // stand for the absent values and are different from a boxed 0.
    LengthAttributeDefinition()
        : Int64AttributeDefinition("length", 4809, false, nullptr, new base::core::Int64(0), nullptr) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int64Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    int64_t getInt64Value(ModelObject const* object) const override {
        return static_cast<TrackBase const*>(object)->getLength();
    }
    void initValue(ModelObject* object, int64_t value) const override {
        static_cast<TrackBase*>(object)->mLength = value;
    }
};

class TrackClass::ShadeAttributeDefinition : public pindra::core::EnumAttributeDefinition {
public:
    // Unlike the other types, the enumeration attribute takes no default in its constructor. It is
    // supplied by overriding getDefaultValue, so constructing this definition does not need the
    // enumeration yet.
    ShadeAttributeDefinition() : EnumAttributeDefinition("shade", 4810, false) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::EnumAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    EnumDefinition* getEnumDefinition() const override { return ShadeDefinition::getInstance(); }
    // Looks up id 2, "dark", on each call. ShadeDefinition must therefore be available and hold
    // its values by the time the default is asked for, but not earlier.
    EnumValueDefinition* getDefaultValue() const override { return getEnumDefinition()->getValueDefinitionWithId(2); }
    Object* getValue(ModelObject const* object) const override { return static_cast<TrackBase const*>(object)->getShade(); }
    // Value must be a Shade or null. The static_cast keeps a null pointer null, and the field
    // takes no ownership. A value of a different enumeration must not be passed in.
    void initValue(ModelObject* object, EnumValue* value) const override {
        static_cast<TrackBase*>(object)->mShade = static_cast<Shade*>(value);
    }
    void doSetValue(ModelObject* object, EnumValue* value) const override {
        static_cast<TrackBase*>(object)->doSetShade(static_cast<Shade*>(value));
    }
};

// Uses the same enumeration as "shade" but leaves getDefaultValue to the base class, so the two
// together cover an enumeration member with and without a default.
class TrackClass::FadeAttributeDefinition : public pindra::core::EnumAttributeDefinition {
public:
    FadeAttributeDefinition() : EnumAttributeDefinition("fade", 4811, false) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::EnumAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    EnumDefinition* getEnumDefinition() const override { return ShadeDefinition::getInstance(); }
    // Returns null as long as nothing was stored, so null is a normal result here and means that
    // no value is set.
    Object* getValue(ModelObject const* object) const override { return static_cast<TrackBase const*>(object)->getFade(); }
    void initValue(ModelObject* object, EnumValue* value) const override {
        static_cast<TrackBase*>(object)->mFade = static_cast<Shade*>(value);
    }
};

class TrackClass::ScratchAttributeDefinition : public pindra::core::Int32AttributeDefinition {
public:
    // Id 0 stands for no id, and true marks the member as transient; the other attributes here
    // pass false. It has no default and no limits.
    ScratchAttributeDefinition() : Int32AttributeDefinition("scratch", 0, true, nullptr, nullptr, nullptr) {}
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    // Closes the member to ordinary setting. initValue below remains and still stores a value.
    bool isSettable() const override { return false; }
    int32_t getInt32Value(ModelObject const* object) const override {
        return static_cast<TrackBase const*>(object)->getScratch();
    }
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<TrackBase*>(object)->mScratch = value;
    }
};

class TrackClass::SetValueFromAutomationPlaybackOperationDefinition : public pindra::core::OperationDefinition {
public:
    class ValueParam : public pindra::core::ParameterDefinition {
    public:
        ValueParam() : ParameterDefinition("value") {}
        Type* getType() const override { return pindra::core::DoubleType::INSTANCE.get(); }
    };

    SetValueFromAutomationPlaybackOperationDefinition()
        : OperationDefinition("set_value_from_automation_playback", 2975) {
        // The order in which parameters are added is the order in which invoke reads its
        // arguments: "value" is added first and read as arguments[0]. A further parameter has to
        // be added after it, or the index in invoke must change as well.
        addParameterDefinition(new ValueParam);
    }
    ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    bool isAbstract() const override { return false; }
    Type* getReturnType() const override { return pindra::core::VoidType::INSTANCE.get(); }
    // Allows calls to be reduced, the opposite of what the "code" attribute declares for its
    // changes.
    bool canBeReduced() const override { return true; }
    // Needs at least one argument, and the first must be a non-null base::core::Double, as the
    // parameter's type declares. With a boxed 0.5 on a Track, the virtual call appends 0.5 to
    // automationValues. The null result stands for the void return type.
    SmartPtr<Object> invoke(ModelObject* target, std::vector<SmartPtr<Object>> const& arguments) const override {
        static_cast<TrackBase*>(target)->setValueFromAutomationPlayback(
            static_cast<base::core::Double*>(arguments[0].get())->getDoubleValue());
        return nullptr;
    }
};

// Changes only the default and the declaring class. Name, id and access functions are inherited
// and work because AudioTrackBase is also a TrackBase, so a change from the peer still goes
// through doSetName.
class AudioTrackClass::NameAttributeDefinition : public TrackClass::NameAttributeDefinition {
public:
    NameAttributeDefinition() : TrackClass::NameAttributeDefinition(String("Audio")) {}
    ClassDefinition* getDeclaringClass() const override { return AudioTrackClass::getInstance(); }
};

class AudioTrackClass::ChannelCountAttributeDefinition : public pindra::core::Int32AttributeDefinition {
public:
    // The default 2 lies inside 1..64, while the field starts at 0, which is outside. Reading 0
    // therefore shows that no initial value was stored.
    ChannelCountAttributeDefinition()
        : Int32AttributeDefinition("channel_count", 4812, false, new base::core::Int32(2), new base::core::Int32(1),
                                   new base::core::Int32(64)) {}
    ClassDefinition* getDeclaringClass() const override { return AudioTrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    int32_t getInt32Value(ModelObject const* object) const override {
        return static_cast<AudioTrackBase const*>(object)->getChannelCount();
    }
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<AudioTrackBase*>(object)->mChannelCount = value;
    }
};

class ClipClass::GainAttributeDefinition : public pindra::core::DoubleAttributeDefinition {
public:
    // All three boxes are null: no default and no limits in either direction, in contrast to
    // "volume" with all three.
    GainAttributeDefinition() : DoubleAttributeDefinition("gain", 4830, false, nullptr, nullptr, nullptr) {}
    ClassDefinition* getDeclaringClass() const override { return ClipClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::DoubleAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    double getDoubleValue(ModelObject const* object) const override { return static_cast<ClipBase const*>(object)->getGain(); }
    void initValue(ModelObject* object, double value) const override { static_cast<ClipBase*>(object)->mGain = value; }
};

class ClipClass::SourceIdAttributeDefinition : public pindra::core::UUIDAttributeDefinition {
public:
    SourceIdAttributeDefinition() : UUIDAttributeDefinition("source_id", 4831, false) {}
    ClassDefinition* getDeclaringClass() const override { return ClipClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::UUIDAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    // Returns the UUID by value, so the result stays valid when the clip changes or goes away.
    UUID getUUIDValue(ModelObject const* object) const override {
        return static_cast<ClipBase const*>(object)->getSourceId();
    }
    void initValue(ModelObject* object, UUID const& value) const override {
        static_cast<ClipBase*>(object)->mSourceId = value;
    }
};

class MidiTrackClass::ChannelAttributeDefinition : public pindra::core::Int32AttributeDefinition {
public:
    // Default and minimum are both 1 but need a box each, one for every parameter. The range
    // starts at 1, so the field's initial 0 is not a valid channel.
    ChannelAttributeDefinition()
        : Int32AttributeDefinition("channel", 4820, false, new base::core::Int32(1), new base::core::Int32(1),
                                   new base::core::Int32(16)) {}
    ClassDefinition* getDeclaringClass() const override { return MidiTrackClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    int32_t getInt32Value(ModelObject const* object) const override {
        return static_cast<MidiTrackBase const*>(object)->getChannel();
    }
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<MidiTrackBase*>(object)->mChannel = value;
    }
};

// ---- modules ----

class TestModelModule : public pindra::core::ModuleDefinition {
public:
    // Registers the modules it depends on first; does nothing when the module exists already.
    static void registerModule(pindra::core::Model* model);
    // Null until a module exists, so callers that cannot rely on registration should ask
    // hasBeenRegistered first. There is one instance for the process, not one for each model.
    static TestModelModule* getInstance() { return sInstance; }
    static bool hasBeenRegistered() { return sInstance != nullptr; }

    TestModelModule();
    ~TestModelModule() override;
    void init();

    // The getters return raw pointers that are valid only as long as something holds the
    // definition; the module does so through its SmartPtr fields. Before a field is filled its
    // getter gives null.
    TrackClass* getTrackClass() const { return mTrackClass.get(); }
    AudioTrackClass* getAudioTrackClass() const { return mAudioTrackClass.get(); }
    GroupClass* getGroupClass() const { return mGroupClass.get(); }
    ClipClass* getClipClass() const { return mClipClass.get(); }
    ShadeDefinition* getShadeEnum() const { return mShadeEnum.get(); }

private:
    // A plain pointer that does not keep the module alive.
    static TestModelModule* sInstance;

    // Fields are destroyed in reverse order, so the enumeration is released before the classes
    // whose members refer to it. The members ask ShadeDefinition::getInstance when needed and
    // store no pointer of their own.
    SmartPtr<TrackClass> mTrackClass;
    SmartPtr<AudioTrackClass> mAudioTrackClass;
    SmartPtr<GroupClass> mGroupClass;
    SmartPtr<ClipClass> mClipClass;
    SmartPtr<ShadeDefinition> mShadeEnum;
};

// Keeps its own sInstance, separate from that of TestModelModule, so the two can be registered and
// queried independently of each other's state. It holds only the class it adds; the parent
// TrackClass stays with the base module.
class TestModelExtensionModule : public pindra::core::ModuleDefinition {
public:
    static void registerModule(pindra::core::Model* model);
    static TestModelExtensionModule* getInstance() { return sInstance; }
    static bool hasBeenRegistered() { return sInstance != nullptr; }

    TestModelExtensionModule();
    ~TestModelExtensionModule() override;
    void init();

    MidiTrackClass* getMidiTrackClass() const { return mMidiTrackClass.get(); }

private:
    static TestModelExtensionModule* sInstance;

    SmartPtr<MidiTrackClass> mMidiTrackClass;
};

} // namespace testmodel
