/*
 * Builds two modules of classes for the tests, the second depending on the first, and implements
 * part of the objects' storage. registerModule creates a module, whose constructor creates and
 * registers the class definitions; init then links the parents and fills in the members, which
 * needs the model to be known. Subclasses run their parent's addMembers on themselves, so they
 * hold definitions of their own for inherited members. The getInstance functions of the classes
 * and of the enumeration go through the static module instances and work only while those modules
 * exist.
 */
#include "pindra/test/TestModule.h"

#include "pindra/core/CoreModuleDefinition.h"

namespace testmodel {

// ---- enumeration "shade" ----

Shade Shade::LIGHT_VALUE("light", 1);
Shade Shade::DARK_VALUE("dark", 2);
// The numbers 1, 2 and 6 leave a gap, so a value's number is not its position in the enumeration.
Shade Shade::CYCLIC_VALUE("cyclic", 6);
// Code passes shades around as these pointers, and doSetShade compares them by address, so each
// shade must exist as one object only.
Shade* const Shade::LIGHT = &Shade::LIGHT_VALUE;
Shade* const Shade::DARK = &Shade::DARK_VALUE;
Shade* const Shade::CYCLIC = &Shade::CYCLIC_VALUE;

ShadeDefinition::ShadeDefinition() : EnumDefinition("shade", 700) {
    addValueDefinition(Shade::LIGHT);
    addValueDefinition(Shade::DARK);
    addValueDefinition(Shade::CYCLIC);
}

// Dereferences the module instance, so the module has to be registered first; the same holds for
// the getInstance functions of the classes below.
ShadeDefinition* ShadeDefinition::getInstance() {
    return TestModelModule::getInstance()->getShadeEnum();
}

// ---- "track" ----

TrackClass::TrackClass() : TrackClass("track", 1001) {}

// Lets subclasses pass their own name and id: "audio_track" comes in with 1002, "midi_track" with
// 1010.
TrackClass::TrackClass(String const& name, int32_t id) : ObjectClassDefinition(name, id) {}

// Runs after the destructor of a subclass, so a member such as mChannelCount is gone before the
// ones here are released.
TrackClass::~TrackClass() {
    // Own members in reverse member order.
    mSetValueFromAutomationPlayback = nullptr;
    mScratch = nullptr;
    mFade = nullptr;
    mShade = nullptr;
    mLength = nullptr;
    mPan = nullptr;
    mVolume = nullptr;
    mArm = nullptr;
    mCode = nullptr;
    mName = nullptr;
    mPitchBendRangeUp = nullptr;
}

TrackClass* TrackClass::getInstance() {
    return TestModelModule::getInstance()->getTrackClass();
}

// Hands out a bare pointer that the caller has to take over. The class is Track rather than
// TrackBase, so pitch bend changes are recorded in hookCalls.
ModelObject* TrackClass::allocate() const {
    return new Track;
}

void TrackClass::initParentClass() {
    // getModel() is needed here, so the module must already be registered with the model.
    setParentClass(getModel()->getCoreModuleDefinition()->getObjectClassDefinition());
}

// The order of the calls is the order of the members, after those of the core object class. Each
// definition is stored in its field and then added, so the getters below and the member list refer
// to the same object. AudioTrackClass and MidiTrackClass call this too, and each then creates its
// own eleven definitions: the volume definition of "audio_track" is a different object from that
// of "track".
void TrackClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mPitchBendRangeUp = createPitchBendRangeUpDefinition();
    addMember(mPitchBendRangeUp.get());
    mName = createNameDefinition();
    addMember(mName.get());
    mCode = createCodeDefinition();
    addMember(mCode.get());
    mArm = createArmDefinition();
    addMember(mArm.get());
    mVolume = createVolumeDefinition();
    addMember(mVolume.get());
    mPan = createPanDefinition();
    addMember(mPan.get());
    mLength = createLengthDefinition();
    addMember(mLength.get());
    mShade = createShadeDefinition();
    addMember(mShade.get());
    mFade = createFadeDefinition();
    addMember(mFade.get());
    mScratch = createScratchDefinition();
    addMember(mScratch.get());
    mSetValueFromAutomationPlayback = createSetValueFromAutomationPlaybackDefinition();
    addMember(mSetValueFromAutomationPlayback.get());
}

// The create functions return a new object on every call, and addMembers puts it into the field
// that owns it. A definition created elsewhere belongs to no class, so use the getters to look one
// up.
TrackClass::PitchBendRangeUpAttributeDefinition* TrackClass::createPitchBendRangeUpDefinition() const {
    return new PitchBendRangeUpAttributeDefinition;
}
TrackClass::NameAttributeDefinition* TrackClass::createNameDefinition() const {
    return new NameAttributeDefinition;
}
TrackClass::CodeAttributeDefinition* TrackClass::createCodeDefinition() const {
    return new CodeAttributeDefinition;
}
TrackClass::ArmAttributeDefinition* TrackClass::createArmDefinition() const {
    return new ArmAttributeDefinition;
}
TrackClass::VolumeAttributeDefinition* TrackClass::createVolumeDefinition() const {
    return new VolumeAttributeDefinition;
}
TrackClass::PanAttributeDefinition* TrackClass::createPanDefinition() const {
    return new PanAttributeDefinition;
}
TrackClass::LengthAttributeDefinition* TrackClass::createLengthDefinition() const {
    return new LengthAttributeDefinition;
}
TrackClass::ShadeAttributeDefinition* TrackClass::createShadeDefinition() const {
    return new ShadeAttributeDefinition;
}
TrackClass::FadeAttributeDefinition* TrackClass::createFadeDefinition() const {
    return new FadeAttributeDefinition;
}
TrackClass::ScratchAttributeDefinition* TrackClass::createScratchDefinition() const {
    return new ScratchAttributeDefinition;
}
// An operation, not an attribute, yet it goes into the same member list, as its last entry for
// "track".
TrackClass::SetValueFromAutomationPlaybackOperationDefinition*
TrackClass::createSetValueFromAutomationPlaybackDefinition() const {
    return new SetValueFromAutomationPlaybackOperationDefinition;
}

// The getters return null until addMembers has run. The class keeps ownership, so the pointers are
// valid no longer than the class definition.
TrackClass::PitchBendRangeUpAttributeDefinition* TrackClass::getPitchBendRangeUpAttributeDefinition() const {
    return mPitchBendRangeUp.get();
}
TrackClass::NameAttributeDefinition* TrackClass::getNameAttributeDefinition() const {
    return mName.get();
}
TrackClass::CodeAttributeDefinition* TrackClass::getCodeAttributeDefinition() const {
    return mCode.get();
}
TrackClass::ArmAttributeDefinition* TrackClass::getArmAttributeDefinition() const {
    return mArm.get();
}
TrackClass::VolumeAttributeDefinition* TrackClass::getVolumeAttributeDefinition() const {
    return mVolume.get();
}
TrackClass::PanAttributeDefinition* TrackClass::getPanAttributeDefinition() const {
    return mPan.get();
}
TrackClass::LengthAttributeDefinition* TrackClass::getLengthAttributeDefinition() const {
    return mLength.get();
}
TrackClass::ShadeAttributeDefinition* TrackClass::getShadeAttributeDefinition() const {
    return mShade.get();
}
TrackClass::FadeAttributeDefinition* TrackClass::getFadeAttributeDefinition() const {
    return mFade.get();
}
TrackClass::ScratchAttributeDefinition* TrackClass::getScratchAttributeDefinition() const {
    return mScratch.get();
}
TrackClass::SetValueFromAutomationPlaybackOperationDefinition*
TrackClass::getSetValueFromAutomationPlaybackOperationDefinition() const {
    return mSetValueFromAutomationPlayback.get();
}

// ---- "audio_track" ----

AudioTrackClass::AudioTrackClass() : TrackClass("audio_track", 1002) {}

// Clears only the member added here; the inherited ones follow in the destructor of TrackClass.
AudioTrackClass::~AudioTrackClass() {
    mChannelCount = nullptr;
}

AudioTrackClass* AudioTrackClass::getInstance() {
    return TestModelModule::getInstance()->getAudioTrackClass();
}

ModelObject* AudioTrackClass::allocate() const {
    return new AudioTrackBase;
}

void AudioTrackClass::initParentClass() {
    // The parent belongs to the same module, whose constructor has created all its classes before
    // init calls this.
    setParentClass(TrackClass::getInstance());
}

void AudioTrackClass::addMembers() {
    // Fills the inherited fields of this object, not those of the "track" definition. The channel
    // count therefore comes after all track members.
    TrackClass::addMembers();
    mChannelCount = createChannelCountDefinition();
    addMember(mChannelCount.get());
}

// Takes the place of the TrackClass function of the same name for this class. The return type
// stays that of TrackClass, so the definition created here must convert to it.
TrackClass::NameAttributeDefinition* AudioTrackClass::createNameDefinition() const {
    return new NameAttributeDefinition;
}

AudioTrackClass::ChannelCountAttributeDefinition* AudioTrackClass::createChannelCountDefinition() const {
    return new ChannelCountAttributeDefinition;
}

AudioTrackClass::ChannelCountAttributeDefinition* AudioTrackClass::getChannelCountAttributeDefinition() const {
    return mChannelCount.get();
}

// ---- "group" ----

GroupClass::GroupClass() : ObjectClassDefinition("group", 1003) {}

GroupClass* GroupClass::getInstance() {
    return TestModelModule::getInstance()->getGroupClass();
}

void GroupClass::initParentClass() {
    setParentClass(getModel()->getCoreModuleDefinition()->getObjectClassDefinition());
}

// ---- "clip" ----

ClipClass::ClipClass() : UniqueObjectClassDefinition("clip", 1004) {}

// Releases the two members in the reverse of the order in which addMembers creates them.
ClipClass::~ClipClass() {
    mSourceId = nullptr;
    mGain = nullptr;
}

ClipClass* ClipClass::getInstance() {
    return TestModelModule::getInstance()->getClipClass();
}

// Creates the object and runs both hooks, allocation before construction. The smart pointer holds
// the object before the first hook runs, so it is released if a hook throws.
SmartPtr<ModelObject> ClipClass::newInstance() const {
    SmartPtr<ModelObject> object(new ClipBase);
    object->afterAllocation();
    object->afterConstruction();
    return object;
}

// Only the bare object: neither hook has been called on it, unlike one from newInstance.
ModelObject* ClipClass::allocate() const {
    return new ClipBase;
}

void ClipClass::initParentClass() {
    // The parent set here has to match the C++ base class, whose addMembers supplies the first
    // members below.
    setParentClass(getModel()->getCoreModuleDefinition()->getUniqueObjectClassDefinition());
}

void ClipClass::addMembers() {
    // The parent is the core "unique_object": its members, "UUID" included, come first.
    UniqueObjectClassDefinition::addMembers();
    // The clip's own members follow the inherited ones, the gain before the source id.
    mGain = createGainDefinition();
    addMember(mGain.get());
    mSourceId = createSourceIdDefinition();
    addMember(mSourceId.get());
}

ClipClass::GainAttributeDefinition* ClipClass::createGainDefinition() const {
    return new GainAttributeDefinition;
}

ClipClass::SourceIdAttributeDefinition* ClipClass::createSourceIdDefinition() const {
    return new SourceIdAttributeDefinition;
}

ClipClass::GainAttributeDefinition* ClipClass::getGainAttributeDefinition() const {
    return mGain.get();
}

ClipClass::SourceIdAttributeDefinition* ClipClass::getSourceIdAttributeDefinition() const {
    return mSourceId.get();
}

// ---- "midi_track" ----

MidiTrackClass::MidiTrackClass() : TrackClass("midi_track", 1010) {}

MidiTrackClass::~MidiTrackClass() {
    mChannel = nullptr;
}

// Goes through the extension module, so registering "test_model" alone is not enough.
MidiTrackClass* MidiTrackClass::getInstance() {
    return TestModelExtensionModule::getInstance()->getMidiTrackClass();
}

ModelObject* MidiTrackClass::allocate() const {
    return new MidiTrackBase;
}

void MidiTrackClass::initParentClass() {
    // The parent lies in a dependency, registered and initialised before this module was constructed.
    setParentClass(TrackClass::getInstance());
}

void MidiTrackClass::addMembers() {
    // Creates a further set of the track definitions for this class, after which the channel comes
    // last.
    TrackClass::addMembers();
    mChannel = createChannelDefinition();
    addMember(mChannel.get());
}

MidiTrackClass::ChannelAttributeDefinition* MidiTrackClass::createChannelDefinition() const {
    return new ChannelAttributeDefinition;
}

MidiTrackClass::ChannelAttributeDefinition* MidiTrackClass::getChannelAttributeDefinition() const {
    return mChannel.get();
}

// ---- storage ----

SmartPtr<Member> TrackBase::getPitchBendRangeUpAttribute() const {
    // Takes the definition from TrackClass whatever the class of this object, so the separate
    // definition that a subclass holds for the same member is not used.
    return TrackClass::getInstance()->getPitchBendRangeUpAttributeDefinition()->getMember(this);
}

SmartPtr<Member> TrackBase::getShadeAttribute() const {
    return TrackClass::getInstance()->getShadeAttributeDefinition()->getMember(this);
}

// This setter and the ones below write only when the value differs; setting the current value
// again leaves the field untouched.
void TrackBase::doSetPitchBendRangeUp(int32_t value) {
    if (mPitchBendRangeUp != value)
        mPitchBendRangeUp = value;
}

void TrackBase::doSetName(String const& value) {
    if (mName != value)
        mName = value;
}

void TrackBase::doSetArm(bool value) {
    if (mArm != value)
        mArm = value;
}

void TrackBase::doSetShade(Shade* value) {
    // Compares pointers, which is enough because the shades are single static objects.
    if (mShade != value)
        mShade = value;
}

// Stores first and records afterwards. The entry is added even when the value has not changed:
// setting 2 twice leaves two entries "doSetPitchBendRangeUp 2".
void Track::doSetPitchBendRangeUp(int32_t value) {
    TrackBase::doSetPitchBendRangeUp(value);
    hookCalls.push_back("doSetPitchBendRangeUp " + std::to_string(value));
}

// ---- modules ----

TestModelModule* TestModelModule::sInstance = nullptr;

void TestModelModule::registerModule(pindra::core::Model* model) {
    // The instance is shared by the whole process: while a module exists, a call with a different
    // model does nothing either.
    if (sInstance)
        return;
    // Keeps a reference for the rest of this function, which still uses the module after handing
    // it over.
    SmartPtr<TestModelModule> module(new TestModelModule);
    model->registerModule(module.get());
    // Only after the registration, because init and the classes reach the core module through
    // getModel().
    module->init();
}

// Creates and registers the definitions only. Parents and members wait for init, since the module
// has no model yet.
TestModelModule::TestModelModule() : ModuleDefinition("test_model") {
    sInstance = this;
    mTrackClass = new TrackClass;
    registerClass(mTrackClass.get());
    mAudioTrackClass = new AudioTrackClass;
    registerClass(mAudioTrackClass.get());
    mGroupClass = new GroupClass;
    registerClass(mGroupClass.get());
    mClipClass = new ClipClass;
    registerClass(mClipClass.get());
    mShadeEnum = new ShadeDefinition;
    registerEnum(mShadeEnum.get());
}

TestModelModule::~TestModelModule() {
    // Cleared first, so that getInstance returns null instead of a module being destroyed, and so
    // that the next test can register a new one. The definitions then go in reverse order,
    // "audio_track" before its parent "track".
    sInstance = nullptr;
    mShadeEnum = nullptr;
    mClipClass = nullptr;
    mGroupClass = nullptr;
    mAudioTrackClass = nullptr;
    mTrackClass = nullptr;
}

void TestModelModule::init() {
    addDependency(getModel()->getCoreModuleDefinition());
    // A parent stands before its subclass: "track" comes before "audio_track".
    pindra::core::ObjectClassDefinition* classes[] = {mTrackClass.get(), mAudioTrackClass.get(), mGroupClass.get(),
                                                      mClipClass.get()};
    // Three passes instead of one: every class has its parent before members are added to the
    // first, and all members of the module exist before the first addInvariants.
    for (auto* classDefinition : classes)
        classDefinition->initParentClass();
    for (auto* classDefinition : classes)
        classDefinition->addMembers();
    for (auto* classDefinition : classes)
        classDefinition->addInvariants();
}

TestModelExtensionModule* TestModelExtensionModule::sInstance = nullptr;

void TestModelExtensionModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    // Must come first, because init uses the instance of "test_model" and the class "track" in it.
    // If that module exists already, the call returns at once.
    TestModelModule::registerModule(model);
    SmartPtr<TestModelExtensionModule> module(new TestModelExtensionModule);
    model->registerModule(module.get());
    module->init();
}

TestModelExtensionModule::TestModelExtensionModule() : ModuleDefinition("test_model_ext") {
    sInstance = this;
    mMidiTrackClass = new MidiTrackClass;
    registerClass(mMidiTrackClass.get());
}

TestModelExtensionModule::~TestModelExtensionModule() {
    // Affects this module's instance only; "test_model" clears its own in its own destructor.
    sInstance = nullptr;
    mMidiTrackClass = nullptr;
}

void TestModelExtensionModule::init() {
    // The base module has completed its init by now, so "track" already has its parent and members
    // when "midi_track" is linked to it.
    addDependency(TestModelModule::getInstance());
    // The same order as in TestModelModule::init, without loops because there is a single class.
    mMidiTrackClass->initParentClass();
    mMidiTrackClass->addMembers();
    mMidiTrackClass->addInvariants();
}

} // namespace testmodel
