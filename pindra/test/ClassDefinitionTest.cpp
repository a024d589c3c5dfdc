/*
 * Checks how class definitions collect their members and what lookups, inheritance, object
 * creation and invariants make of them. addMember is the way in: it ties a member to its class,
 * appends it to the lists of its kind and enters it in the maps by name and id, which the lookups
 * then read. The test model supplies the ordinary cases, where a subclass starts with its own
 * copies of its parent's members. Cases the model cannot supply, such as duplicate ids, ownership
 * kinds and invariants, are built by hand from small probe classes. Tests that provoke a failed
 * assertion or an illegal state need a pushed handler or a death test around the call.
 */
#include "base/core/Assert.h"
#include "pindra/core/Assertion.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/Int32Attribute.h"
#include "pindra/core/InvariantCouldNotBeEvaluatedException.h"
#include "pindra/core/Literal.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/PropertyDefinitionFilters.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/core/UUIDAttribute.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/test/TestModelFixture.h"
#include "pindra/test/TestModule.h"

#include <gtest/gtest.h>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::MemberDefinition;
using pindra::core::PropertyDefinition;
using pindra::core::PropertyDefinitionFilters;
using pindra::io::PropertyIdentifier;
using testmodel::AudioTrackClass;
using testmodel::ClipClass;
using testmodel::GroupClass;
using testmodel::MidiTrackClass;
using testmodel::TrackClass;

namespace {

// The names in member order, inherited ones first. The entries match TRACK_IDS by position, and
// the single operation has to stay last because MembersAreSortedIntoTheirKindLists cuts it off to
// get the properties.
std::vector<std::string> const TRACK_MEMBERS = {
    "managed_object_ID", "pitch_bend_range_up", "name", "code", "arm", "volume", "pan", "length", "shade", "fade",
    "scratch", "set_value_from_automation_playback",
};
// The 0 belongs to "scratch" and means that the member has no id. Both lists have twelve entries
// and have to grow together.
std::vector<int32_t> const TRACK_IDS = {14, 4803, 4804, 4805, 4806, 4807, 4808, 4809, 4810, 4811, 0, 2975};

// Turns a list of definitions of any kind into their names, so lists can be compared by content
// and a failure prints readable text instead of addresses.
template <typename T>
std::vector<std::string> namesOf(std::vector<T*> const& definitions) {
    std::vector<std::string> names;
    for (T* definition : definitions)
        names.push_back(text(definition->getName()));
    return names;
}

// A relationship stand-in: only its ownership matters to the member lists.
class ProbeRelationship : public pindra::core::RelationshipDefinition {
public:
    ProbeRelationship(char const* name, int32_t id, pindra::core::Ownership* ownership)
        : RelationshipDefinition(String(name), id, ownership, String(name), false) {}
    // The null and zero results from here on are enough because the tests only file and look up
    // these members. A test that asked one for its type or value would have to override more.
    ClassDefinition* getToClass() const override { return nullptr; }
    // A probe is added directly to one class, so the holding class and the declaring class are the
    // same.
    ClassDefinition* getDeclaringClass() const override { return getClassDefinition(); }
    SmartPtr<pindra::core::Member> getMember(pindra::core::ModelObject const*) const override { return nullptr; }
    pindra::core::Type* getType() const override { return nullptr; }
    pindra::io::TypeIdentifier* getTypeIdentifier() const override { return nullptr; }
    base::core::Object* getValue(pindra::core::ModelObject const*) const override { return nullptr; }
    bool isRequired() const override { return false; }
    bool hasADefaultValue() const override { return true; }
    bool isAtDefaultValue(pindra::core::ModelObject const*) const override { return true; }
    void initWithDefaultInitialValue(pindra::core::ModelObject*) const override {}
    void initFromClone(pindra::core::ModelObject*, pindra::core::ModelObject const*, pindra::core::CloneInformation*,
                       pindra::core::ModelObject const*) const override {}
    void readIntoObject(pindra::io::ObjectInput*, pindra::core::ReadOptions*, pindra::core::ReadInfo*,
                        pindra::io::TypeIdentifier*, pindra::core::ModelObject*) const override {}
    void writeValue(pindra::core::ModelObject const*, pindra::core::WriteOptions*, pindra::io::ObjectOutput*,
                    pindra::core::WriteInfo*) const override {}
    uint64_t getMinCount() const override { return 0; }
    bool hasMaxCount() const override { return false; }
    uint64_t getMaxCount() const override { return 0; }
    uint64_t getCount(pindra::core::ModelObject const*) const override { return 0; }
    pindra::core::ModelObject* getValueAt(pindra::core::ModelObject const*, uint64_t) const override { return nullptr; }
    void listValues(pindra::core::ModelObject const*, std::vector<pindra::core::ModelObject*>&, bool) const override {}
    void releaseValues(pindra::core::ModelObject*) const override {}
};

// A member that is neither a property nor an operation.
class ProbeMember : public MemberDefinition {
public:
    // Derives from the plain member base on purpose, so that addMember finds no kind list to put
    // it in.
    ProbeMember(char const* name, int32_t id) : MemberDefinition(String(name), id) {}
    ClassDefinition* getDeclaringClass() const override { return getClassDefinition(); }
    SmartPtr<pindra::core::Member> getMember(pindra::core::ModelObject const*) const override { return nullptr; }
    pindra::core::Type* getType() const override { return nullptr; }
};

} // namespace

// Checks the two built-in root classes: the object class with its id attribute, and below it the
// unique object class, which adds a UUID.
TEST_F(TestModelTest, TheRootClassesHoldTheBuiltInMembers) {
    pindra::core::ObjectClassDefinition* object = core()->getObjectClassDefinition();
    pindra::core::UniqueObjectClassDefinition* unique = core()->getUniqueObjectClassDefinition();
    EXPECT_EQ(text(object->getName()), "object");
    EXPECT_EQ(text(object->getFullName()), "core.object");
    EXPECT_EQ(object->getClassIdentifier().getClassID(), 10u);
    EXPECT_EQ(text(object->getClassIdentifier().getClassName()), "object");
    EXPECT_EQ(object->getParentClass(), nullptr);
    EXPECT_EQ(unique->getParentClass(), object);
    EXPECT_TRUE(object->isAbstract());
    EXPECT_TRUE(unique->isAbstract());
    EXPECT_FALSE(object->hasDefaultConstructor());
    EXPECT_EQ(memberNames(object), std::vector<std::string>{"managed_object_ID"});
    // The parent's 14 comes before the class's own 15, the same order that the test model's
    // classes follow.
    EXPECT_EQ(memberIds(unique), (std::vector<int32_t>{14, 15}));
    EXPECT_EQ(memberNames(unique), (std::vector<std::string>{"managed_object_ID", "UUID"}));

    auto* id = object->getIDAttributeDefinition();
    // Stops before the pointer is used, as the following lines call through it.
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(object->getAttributeDefinition(String("managed_object_ID")), id);
    EXPECT_TRUE(id->isTransient());
    EXPECT_FALSE(id->isRequired());
    EXPECT_EQ(id->getTypeIdentifier(), pindra::io::TypeIdentifier::INT32);
    // The unique object class does not share its parent's attribute but has a definition of its
    // own with the same name and id.
    EXPECT_NE(unique->getIDAttributeDefinition(), id);
    auto* uuid = unique->getUUIDAttributeDefinition();
    ASSERT_NE(uuid, nullptr);
    EXPECT_FALSE(uuid->isTransient());
    EXPECT_EQ(uuid->getTypeIdentifier(), pindra::io::TypeIdentifier::UUID);
    // Here the declaring and the holding class agree. In a subclass such as clip they differ,
    // which a later test checks on the same attribute.
    EXPECT_EQ(uuid->getDeclaringClass(), unique);
    EXPECT_EQ(uuid->getClassDefinition(), unique);
}

// A subclass takes over its parent's members in the parent's order and then adds its own.
// Positions in the parent's list therefore stay valid in the subclass.
TEST_F(TestModelTest, MembersStartWithTheRootAndEveryClassHoldsItsOwnDefinitions) {
    EXPECT_EQ(memberNames(trackClass()), TRACK_MEMBERS);
    EXPECT_EQ(memberIds(trackClass()), TRACK_IDS);

    // Built from the track's list plus one name, so a change to the track's members has to show up
    // in both subclasses as well.
    std::vector<std::string> audio = TRACK_MEMBERS;
    audio.push_back("channel_count");
    EXPECT_EQ(memberNames(AudioTrackClass::getInstance()), audio);
    std::vector<std::string> midi = TRACK_MEMBERS;
    midi.push_back("channel");
    EXPECT_EQ(memberNames(MidiTrackClass::getInstance()), midi);
    EXPECT_EQ(memberNames(ClipClass::getInstance()),
              (std::vector<std::string>{"managed_object_ID", "UUID", "gain", "source_id"}));
    // clip descends from the unique object class, so it starts with both built-in ids, 14 and 15,
    // before its own.
    EXPECT_EQ(memberIds(ClipClass::getInstance()), (std::vector<int32_t>{14, 15, 4830, 4831}));
    // A class without members of its own has exactly its parent's list.
    EXPECT_EQ(memberNames(GroupClass::getInstance()), std::vector<std::string>{"managed_object_ID"});

    // Inherited members are objects of the subclass, held in the parent's positions.
    ClassDefinition* audioClass = AudioTrackClass::getInstance();
    // The same index is used for both classes and for the two expected lists. The subclass's extra
    // member comes after the last index visited.
    for (size_t i = 0; i < TRACK_MEMBERS.size(); ++i) {
        SCOPED_TRACE(TRACK_MEMBERS[i]);
        MemberDefinition* inherited = audioClass->getMemberDefinitions()[i].get();
        // It has to be a different object: a definition knows a single holding class, so one
        // shared by both classes could not name the right one.
        EXPECT_NE(inherited, trackClass()->getMemberDefinitions()[i].get());
        EXPECT_EQ(inherited->getClassDefinition(), audioClass);
        EXPECT_EQ(inherited->getId(), TRACK_IDS[i]);
    }
    // The narrowed "name" sits where the parent has it.
    auto* name = dynamic_cast<pindra::core::StringAttributeDefinition*>(audioClass->getMemberDefinitions()[2].get());
    // The narrowed attribute keeps position 2. The test stops here if that position no longer
    // holds a string attribute.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text(name->getDefaultValue()), "Audio");
    // Redefining a member makes the subclass its declaring class, unlike members that are merely
    // inherited, such as the pitch attribute below.
    EXPECT_EQ(name->getDeclaringClass(), audioClass);
    // Narrowing the name in the subclass must leave the parent's own default alone.
    EXPECT_EQ(text(trackClass()->getNameAttributeDefinition()->getDefaultValue()), "Track");

    // Declaring class against holding class.
    MemberDefinition* pitch = audioClass->getMemberDefinition(4803);
    // The definition was found through the audio class, but the track class remains the one that
    // declares it.
    EXPECT_EQ(pitch->getDeclaringClass(), trackClass());
    EXPECT_EQ(pitch->getModuleDefinition(), testmodel::TestModelModule::getInstance());
    EXPECT_EQ(pitch->getModel(), model.get());
    MemberDefinition* id = audioClass->getMemberDefinition(14);
    // The root is named as the declaring class even though track lies between it and audio, so the
    // answer is passed down the whole chain and is not just the direct parent.
    EXPECT_EQ(id->getDeclaringClass(), core()->getObjectClassDefinition());
    EXPECT_EQ(id->getClassDefinition(), audioClass);
}

// Every member of the track except the last is an attribute, so the property list and the
// attribute list have to be identical and in member order.
TEST_F(TestModelTest, MembersAreSortedIntoTheirKindLists) {
    std::vector<std::string> properties(TRACK_MEMBERS.begin(), TRACK_MEMBERS.end() - 1);
    EXPECT_EQ(namesOf(trackClass()->getPropertyDefinitions()), properties);
    EXPECT_EQ(namesOf(trackClass()->getAttributeDefinitions()), properties);
    EXPECT_EQ(namesOf(trackClass()->getOperationDefinitions()),
              std::vector<std::string>{"set_value_from_automation_playback"});
    EXPECT_TRUE(trackClass()->getRelationshipDefinitions().empty());
    EXPECT_TRUE(trackClass()->getOwnedRelationshipDefinitions().empty());
    EXPECT_TRUE(trackClass()->getInvariants().empty());

    // The list starts with the pitch attribute already in it. The expected result has that name
    // twice, which shows that the call neither clears the list nor skips what it already contains.
    std::vector<PropertyDefinition*> nonTransient{trackClass()->getPropertyDefinitions()[1]};
    trackClass()->getPropertyDefinitions(nonTransient, PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES);
    // Appended after what was there; "managed_object_ID" and "scratch" are transient.
    EXPECT_EQ(namesOf(nonTransient),
              (std::vector<std::string>{"pitch_bend_range_up", "pitch_bend_range_up", "name", "code", "arm", "volume",
                                        "pan", "length", "shade", "fade"}));
    std::vector<PropertyDefinition*> all;
    // With this filter the transient members are included, so the result equals the full property
    // list.
    trackClass()->getPropertyDefinitions(all, PropertyDefinitionFilters::ALL_PROPERTIES);
    EXPECT_EQ(namesOf(all), properties);
}

// Covers lookups by name, by id and by an identifier that can carry both. An id that is present
// decides alone, and the name counts only when there is none.
TEST_F(TestModelTest, LookupsByNameAndIdAndNeverFromIdToName) {
    ClassDefinition* track = trackClass();
    EXPECT_EQ(track->getMemberDefinition(String("pitch_bend_range_up")), track->getMemberDefinition(4803));
    // "scratch" has no id: found by name only.
    EXPECT_NE(track->getMemberDefinition(String("scratch")), nullptr);
    // 0 means no id, so "scratch" must not be found under it.
    EXPECT_EQ(track->getMemberDefinition(0), nullptr);
    EXPECT_EQ(track->getMemberDefinition(String("missing")), nullptr);
    EXPECT_EQ(track->getMemberDefinition(4812), nullptr);  // a subclass's member

    PropertyDefinition* pitch = track->getPropertyDefinition(4803);
    EXPECT_EQ(track->getPropertyDefinition(PropertyIdentifier(String("pitch_bend_range_up"), 4803)), pitch);
    EXPECT_EQ(track->getPropertyDefinition(PropertyIdentifier(4803)), pitch);
    EXPECT_EQ(track->getPropertyDefinition(PropertyIdentifier(String("pitch_bend_range_up"))), pitch);
    // The name would match, but 999 belongs to no member, and there is no second try by name. A
    // wrong id therefore hides a right name.
    EXPECT_EQ(track->getPropertyDefinition(PropertyIdentifier(String("pitch_bend_range_up"), 999)), nullptr);
    // With the id 0 the identifier counts as having a name only, so this one is found.
    EXPECT_EQ(track->getPropertyDefinition(PropertyIdentifier(String("scratch"), 0)),
              track->getPropertyDefinition(String("scratch")));
    EXPECT_EQ(pitch->getPropertyIdentifier().getId(), 4803);
    EXPECT_EQ(text(pitch->getPropertyIdentifier().getName()), "pitch_bend_range_up");

    // Typed lookups refuse members of another kind.
    EXPECT_NE(track->getMemberDefinition(2975), nullptr);
    EXPECT_NE(track->getMemberDefinition(String("set_value_from_automation_playback")), nullptr);
    // 2975 is the operation's id. The general lookup above finds it, but the property lookup gives
    // null instead of a pointer of the wrong type.
    EXPECT_EQ(track->getPropertyDefinition(2975), nullptr);
    EXPECT_EQ(track->getAttributeDefinition(String("set_value_from_automation_playback")), nullptr);
    // The typed lookup and a cast of the general result have to lead to the same definition
    // object.
    EXPECT_EQ(track->getAttributeDefinition(String("managed_object_ID")),
              static_cast<pindra::core::AttributeDefinition*>(track->getMemberDefinition(14)));
    EXPECT_EQ(track->getRelationshipDefinition(String("managed_object_ID")), nullptr);
    EXPECT_EQ(track->getRelationshipDefinition(14), nullptr);
}

// Three members share names and ids in part: "twin" with 7, "twin" with 8 and "other" with 7.
// Adding a duplicate is not refused, so the order of the calls decides what a lookup finds.
TEST(ClassDefinition, AddMemberKeepsDuplicatesInTheListsAndTheLastInTheMaps) {
    SmartPtr<pindra::core::ObjectClassDefinition> c(new pindra::core::ObjectClassDefinition(String("c"), 30));
    SmartPtr<MemberDefinition> first(new ProbeMember("twin", 7));
    SmartPtr<MemberDefinition> second(new ProbeMember("twin", 8));
    SmartPtr<MemberDefinition> sameId(new ProbeMember("other", 7));
    c->addMember(first.get());
    c->addMember(second.get());
    c->addMember(sameId.get());
    EXPECT_EQ(c->getMemberDefinitions().size(), 3u);
    // The second "twin" replaced the first under that name, and "other" replaced it under 7. After
    // that the first member can be reached only through the list.
    EXPECT_EQ(c->getMemberDefinition(String("twin")), second.get());
    EXPECT_EQ(c->getMemberDefinition(7), sameId.get());
    EXPECT_EQ(c->getMemberDefinition(8), second.get());
    // A member that both maps have dropped is still tied to its class.
    EXPECT_EQ(first->getClassDefinition(), c.get());
    // Neither a property nor an operation: in no kind list.
    EXPECT_TRUE(c->getPropertyDefinitions().empty());
    EXPECT_TRUE(c->getOperationDefinitions().empty());
}

// The lookup of properties by id follows the member maps: the last member with an id wins, and one that
// is not a property hides an earlier property with that id. Enough properties with scattered ids that
// the lookup's table must grow and its probes collide.
TEST(ClassDefinition, PropertyLookupByIdFollowsTheLastMemberWithThatId) {
    // The 40 ids run from 1000 to 160744 in steps of 4096, so all of them have the same low twelve
    // bits. A table that picks its slot from those bits alone would send them all to one place.
    SmartPtr<pindra::core::ObjectClassDefinition> c(new pindra::core::ObjectClassDefinition(String("c"), 30));
    // Keeps a reference to each relationship so the lookups below can be compared with the very
    // object that was added.
    std::vector<SmartPtr<ProbeRelationship>> many;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("p" + std::to_string(i));
        many.emplace_back(new ProbeRelationship(names.back().c_str(), 1000 + i * 4096, pindra::core::Ownership::WEAK));
        c->addMember(many.back().get());
    }
    // Two pairs share an id each. Three of these four are properties, which together with the 40
    // above makes the 43 expected at the end.
    SmartPtr<ProbeRelationship> hidden(new ProbeRelationship("hidden", 5, pindra::core::Ownership::WEAK));
    SmartPtr<MemberDefinition> hiding(new ProbeMember("hiding", 5));
    SmartPtr<ProbeRelationship> replaced(new ProbeRelationship("replaced", 6, pindra::core::Ownership::WEAK));
    SmartPtr<ProbeRelationship> replacing(new ProbeRelationship("replacing", 6, pindra::core::Ownership::WEAK));
    // The order is the point of the test: "hiding" has to follow "hidden", and "replacing" has to
    // follow "replaced". The element type is spelled out because the pointers have different
    // types.
    for (MemberDefinition* member : std::initializer_list<MemberDefinition*>{hidden.get(), hiding.get(), replaced.get(),
                                                                             replacing.get()})
        c->addMember(member);

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(c->getPropertyDefinition(1000 + i * 4096), many[static_cast<size_t>(i)].get()) << i;
    EXPECT_EQ(c->getMemberDefinition(5), hiding.get());
    // The last member with id 5 is no property, so the answer is null. Falling back to the earlier
    // property would contradict the general lookup in the line before.
    EXPECT_EQ(c->getPropertyDefinition(5), nullptr);
    EXPECT_EQ(c->getPropertyDefinition(6), replacing.get());
    // The name of the replaced property does not bring it back: the id 6 decides, and it belongs
    // to the later one.
    EXPECT_EQ(c->getPropertyDefinition(PropertyIdentifier(String("replaced"), 6)), replacing.get());
    // Tries an id next to a real one, the next step after the last id, 164840, and also zero and a
    // negative number. A search in the table has to end for each of them.
    for (int32_t missing : {0, 1, 7, 1001, 1000 + 40 * 4096, -1000})
        EXPECT_EQ(c->getPropertyDefinition(missing), nullptr) << missing;
    // Both stay in the order of the wire.
    EXPECT_EQ(c->getPropertyDefinitions().size(), 43u);
}

// The three kinds of ownership are all relationships and properties, but only the strong one also
// goes into the list of owned relationships.
TEST(ClassDefinition, StrongRelationshipsAreAlsoOwned) {
    SmartPtr<pindra::core::ObjectClassDefinition> c(new pindra::core::ObjectClassDefinition(String("c"), 30));
    SmartPtr<ProbeRelationship> strong(new ProbeRelationship("children", 1, pindra::core::Ownership::STRONG));
    SmartPtr<ProbeRelationship> shared(new ProbeRelationship("shared", 2, pindra::core::Ownership::SHARED));
    SmartPtr<ProbeRelationship> weak(new ProbeRelationship("weak", 3, pindra::core::Ownership::WEAK));
    c->addMember(strong.get());
    c->addMember(shared.get());
    c->addMember(weak.get());
    EXPECT_EQ(namesOf(c->getRelationshipDefinitions()), (std::vector<std::string>{"children", "shared", "weak"}));
    // Shared ownership does not count as owned here, so code that walks this list never meets the
    // "shared" relationship.
    EXPECT_EQ(namesOf(c->getOwnedRelationshipDefinitions()), std::vector<std::string>{"children"});
    EXPECT_EQ(namesOf(c->getPropertyDefinitions()), (std::vector<std::string>{"children", "shared", "weak"}));
    EXPECT_TRUE(c->getAttributeDefinitions().empty());
    EXPECT_EQ(c->getRelationshipDefinition(String("weak")), weak.get());
    EXPECT_EQ(c->getRelationshipDefinition(1), strong.get());
    // The id exists but belongs to a relationship, so the attribute lookup gives null.
    EXPECT_EQ(c->getAttributeDefinition(1), nullptr);
    EXPECT_EQ(text(strong->getOwnership()->getName()), "strong");
    EXPECT_EQ(text(pindra::core::Ownership::WEAK->asString()), "weak");
}

// Each row names a class, a possible ancestor and the expected answers. A class inherits from
// itself but not strictly, siblings are unrelated, and null is nobody's ancestor.
TEST_F(TestModelTest, InheritanceIsTheChainOfParents) {
    ClassDefinition* object = core()->getObjectClassDefinition();
    ClassDefinition* unique = core()->getUniqueObjectClassDefinition();
    ClassDefinition* track = trackClass();
    ClassDefinition* audio = AudioTrackClass::getInstance();
    ClassDefinition* midi = MidiTrackClass::getInstance();
    ClassDefinition* clip = ClipClass::getInstance();
    struct Case {
        ClassDefinition* c;
        ClassDefinition* other;
        bool inherits;
        bool strictly;
    } const cases[] = {
        {track, track, true, false},     {audio, track, true, true},    {midi, track, true, true},
        {audio, object, true, true},     {track, audio, false, false},  {audio, midi, false, false},
        {clip, unique, true, true},      {clip, object, true, true},    {track, unique, false, false},
        {object, object, true, false},   {track, nullptr, false, false},
    };
    for (Case const& c : cases) {
        // One row has a null class, so the label for a failure has to test for it before asking
        // for a name.
        SCOPED_TRACE(text(c.c->getFullName()) + " / " + (c.other ? text(c.other->getFullName()) : "null"));
        EXPECT_EQ(c.c->inherits(c.other), c.inherits);
        EXPECT_EQ(c.c->strictlyInherits(c.other), c.strictly);
    }
    // Subclasses in the order their parents were set, across modules.
    EXPECT_EQ(track->getSubClasses(), (std::vector<ClassDefinition*>{audio, midi}));
    EXPECT_EQ(unique->getSubClasses(), std::vector<ClassDefinition*>{clip});
    // Only direct subclasses are listed: audio and midi appear under track and not again here.
    EXPECT_EQ(object->getSubClasses(), (std::vector<ClassDefinition*>{unique, track, GroupClass::getInstance()}));
}

// Two definitions count as the same member when their ids match, or their names if they have no
// id, and one of their classes inherits from the other.
TEST_F(TestModelTest, AMemberIsTheSameAsItsRecreationInARelatedClass) {
    ClassDefinition* track = trackClass();
    ClassDefinition* audio = AudioTrackClass::getInstance();
    ClassDefinition* midi = MidiTrackClass::getInstance();
    MemberDefinition* pitch = track->getMemberDefinition(4803);
    EXPECT_TRUE(pitch->isSameAs(pitch));
    EXPECT_TRUE(pitch->isSameAs(audio->getMemberDefinition(4803)));
    // The relation has to work in both directions, from the parent's definition to the subclass's
    // and back.
    EXPECT_TRUE(audio->getMemberDefinition(4803)->isSameAs(pitch));
    // Both audio's and midi's definitions match the track's, yet they do not match each other. The
    // relation is therefore not transitive and must not be used to group members or as a key.
    EXPECT_TRUE(midi->getMemberDefinition(4803)->isSameAs(pitch));
    // Siblings are not related.
    EXPECT_FALSE(audio->getMemberDefinition(4803)->isSameAs(midi->getMemberDefinition(4803)));
    // The classes are the same here, but the ids 4803 and 4804 differ.
    EXPECT_FALSE(pitch->isSameAs(track->getMemberDefinition(4804)));
    EXPECT_FALSE(pitch->isSameAs(nullptr));
    // Without an id the names decide.
    EXPECT_TRUE(track->getMemberDefinition(String("scratch"))->isSameAs(audio->getMemberDefinition(String("scratch"))));
    // Only one of the two has an id, and their names differ as well, so neither way of matching
    // applies.
    EXPECT_FALSE(track->getMemberDefinition(String("scratch"))->isSameAs(track->getMemberDefinition(4803)));
}

// A class has one type object of its own that leads back to it, so types can be compared by
// address.
TEST_F(TestModelTest, TheClassTypeBelongsToTheClass) {
    auto* type = dynamic_cast<pindra::core::ClassType*>(trackClass()->getType());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, trackClass()->getType());
    EXPECT_EQ(type->getClassDefinition(), trackClass());
    EXPECT_EQ(text(type->asString()), "test_model.track");
    EXPECT_TRUE(type->isConcrete());
    // The group class is abstract, and its type reports that by not being concrete.
    EXPECT_FALSE(GroupClass::getInstance()->getType()->isConcrete());
}

// newInstance needs a default constructor, which clip has, while allocate also works for a class
// such as track that lacks one. Either way the result starts with a single reference.
TEST_F(TestModelTest, NewInstanceAndAllocateMakeObjectsOfTheClass) {
    SmartPtr<pindra::core::ModelObject> clip = ClipClass::getInstance()->newInstance();
    ASSERT_NE(clip.get(), nullptr);
    EXPECT_EQ(clip->getRefCount(), 1);
    EXPECT_EQ(clip->getDefinition(), ClipClass::getInstance());
    // An object is an instance of its class and of every class above it, but not of one in another
    // branch.
    EXPECT_TRUE(clip->isInstanceOf(core()->getUniqueObjectClassDefinition()));
    EXPECT_FALSE(clip->isInstanceOf(trackClass()));
    EXPECT_EQ(clip->getType(), ClipClass::getInstance()->getType());
    // A new object has neither number assigned: 0 stands for no managed id and -1 for no write
    // info id.
    EXPECT_EQ(clip->getManagedObjectId(), 0);
    EXPECT_EQ(clip->getWriteInfoId(), -1);
    clip->setWriteInfoId(0x12345);  // all 32 bits: a document has more than 32,767 objects
    // 0x12345 needs 17 bits. A 16-bit field would return 0x2345 instead.
    EXPECT_EQ(clip->getWriteInfoId(), 0x12345);
    clip->setWriteInfoId(-1);
    EXPECT_EQ(clip->getWriteInfoId(), -1);

    SmartPtr<pindra::core::ModelObject> track(trackClass()->allocate());
    EXPECT_EQ(track->getRefCount(), 1);
    EXPECT_EQ(track->getDefinition(), trackClass());
    EXPECT_TRUE(track->isInstanceOf(core()->getObjectClassDefinition()));
    // An object of the parent class is not an instance of a subclass, though the reverse holds, as
    // the audio object below shows.
    EXPECT_FALSE(track->isInstanceOf(AudioTrackClass::getInstance()));

    SmartPtr<pindra::core::ModelObject> audio(AudioTrackClass::getInstance()->allocate());
    EXPECT_EQ(audio->getDefinition(), AudioTrackClass::getInstance());
    EXPECT_TRUE(audio->isInstanceOf(trackClass()));
}

// The built-in attributes are used through clip's inherited definitions and checked against the
// object's own getters, so both sides must refer to the same stored value.
TEST_F(TestModelTest, TheIdAndUUIDAttributesGoThroughTheObjectsOwnAccessors) {
    SmartPtr<pindra::core::ModelObject> clip(ClipClass::getInstance()->allocate());
    // The cast is unchecked and relies on id 14 being the int32 attribute that every class gets
    // from the root.
    auto* id = static_cast<pindra::core::Int32AttributeDefinition*>(ClipClass::getInstance()->getMemberDefinition(14));
    id->initValue(clip.get(), 42);
    EXPECT_EQ(clip->getManagedObjectId(), 42);
    EXPECT_EQ(id->getInt32Value(clip.get()), 42);
    SmartPtr<pindra::core::Member> member = id->getMember(clip.get());
    auto* holder = dynamic_cast<pindra::core::Int32Attribute*>(member.get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getInt32Value(), 42);
    // Puts the 42 back to 0, the same state a newly created object has.
    id->initWithDefaultInitialValue(clip.get());
    EXPECT_EQ(clip->getManagedObjectId(), 0);

    auto* uuid = static_cast<pindra::core::UUIDAttributeDefinition*>(ClipClass::getInstance()->getMemberDefinition(15));
    // The two halves differ, so a mix-up of their order would show in the comparisons.
    base::core::UUID value(0x0123456789abcdefULL, 0xfedcba9876543210ULL);
    uuid->initValue(clip.get(), value);
    EXPECT_EQ(static_cast<testmodel::ClipBase*>(clip.get())->getUUID(), value);
    EXPECT_EQ(uuid->getUUIDValue(clip.get()), value);
    // The temporary holder lives until the end of this statement. That is enough here because only
    // the type is tested and no pointer to it is kept.
    EXPECT_NE(dynamic_cast<pindra::core::UUIDAttribute*>(uuid->getMember(clip.get()).get()), nullptr);
    // The clip class holds its own copy of this definition, while the declaring class stays the
    // unique object class.
    EXPECT_EQ(uuid->getDeclaringClass(), core()->getUniqueObjectClassDefinition());
    EXPECT_EQ(uuid->getClassDefinition(), ClipClass::getInstance());
}

// A condition given as text is refused by an assertion, whatever it says; here even "true" is not
// accepted.
TEST(ClassDefinition, TextualInvariantsAreNotImplemented) {
    SmartPtr<pindra::core::ObjectClassDefinition> c(new pindra::core::ObjectClassDefinition(String("c"), 30));
    // Turns a failed assertion into an exception for the duration of this test, so it can be
    // caught. The matching pop below has to run, or later tests would keep this handler.
    base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
    try {
        c->addInvariant(String("true"));
        // ADD_FAILURE records the failure and goes on. FAIL would return from the test at once and
        // skip the pop.
        ADD_FAILURE() << "no assertion";
    } catch (base::core::AssertionFailedException const& e) {
        // Only a part of the message is searched for, so whatever stands around it does not
        // matter.
        EXPECT_NE(text(e.getMessage()).find("Condition: false\nNot implemented"), std::string::npos);
    }
    base::core::popAssertionInteractionMode();
    // The refusal must leave nothing behind: no half-made invariant may be in the list.
    EXPECT_TRUE(c->getInvariants().empty());
}

namespace {

// No class of the system declares invariants (textual ones are refused), so this class files them
// in its list directly.
class ClassWithInvariants : public pindra::core::ObjectClassDefinition {
public:
    ClassWithInvariants() : ObjectClassDefinition(String("checked"), 31) {}
    void add(pindra::core::Assertion* invariant) {
        // Works only because getInvariants returns a reference to the class's own list. If it ever
        // returned a copy, the added invariant would be lost without notice.
        const_cast<std::vector<SmartPtr<pindra::core::Assertion>>&>(getInvariants()).emplace_back(invariant);
    }
};

} // namespace

// Separates three outcomes of a check: no invariants, one that cannot be evaluated and one that
// plainly fails. The difference shows in the type of the exception.
TEST_F(TestModelTest, AnInvariantThatCannotBeEvaluatedFailsTheCheckWithTheEvaluationErrorAsCause) {
    using pindra::core::Assertion;
    using pindra::core::InvariantCouldNotBeEvaluatedException;
    using pindra::core::InvariantFailedException;
    SmartPtr<pindra::core::ModelObject> clip(ClipClass::getInstance()->allocate());
    SmartPtr<pindra::core::Expression> literal(new pindra::core::Int32Literal(1));

    SmartPtr<ClassWithInvariants> none(new ClassWithInvariants);
    // With an empty list there is nothing to evaluate, so the lack of an evaluator does not
    // matter.
    EXPECT_NO_THROW(none->checkInvariant(clip.get()));

    // The check builds its own evaluation context, which has no evaluator: every expression is an
    // evaluation error, never a silent pass.
    SmartPtr<ClassWithInvariants> checked(new ClassWithInvariants);
    SmartPtr<Assertion> invariant(new Assertion(literal.get()));
    // The literal is harmless in itself; the failure comes from evaluating it at all and not from
    // its value.
    checked->add(invariant.get());
    try {
        checked->checkInvariant(clip.get());
        ADD_FAILURE() << "the invariant passed";
    } catch (InvariantCouldNotBeEvaluatedException const& e) {
        EXPECT_EQ(e.getMessage(), String("Invariant failed"));
        EXPECT_EQ(e.getModelObject(), clip.get());
        EXPECT_EQ(e.getInvariant(), invariant.get());
        // The next lines go through the cause, so a null must end the test here.
        ASSERT_NE(e.getCause(), nullptr);
        EXPECT_EQ(e.getCause()->getMessage(), String("No evaluator installed"));
        // The cause points to the very expression that failed, which tells it apart when an
        // invariant is made of several.
        EXPECT_EQ(e.getCause()->getExpression(), literal.get());
        SmartPtr<InvariantCouldNotBeEvaluatedException> copy(e.clone());
        // The copy shares the cause and the invariant with the exception it came from; both are
        // compared by address.
        EXPECT_EQ(copy->getCause(), e.getCause());
        EXPECT_EQ(copy->getInvariant(), invariant.get());
    }

    // Invariants run in order and the first that fails is reported; one without an expression never
    // holds and is a plain failure.
    SmartPtr<ClassWithInvariants> ordered(new ClassWithInvariants);
    SmartPtr<Assertion> empty(new Assertion);
    // Both invariants would fail, so the one without an expression goes first. Finding it in the
    // exception shows that the check runs in list order and stops at the first failure.
    ordered->add(empty.get());
    ordered->add(invariant.get());
    try {
        ordered->checkInvariant(clip.get());
        ADD_FAILURE() << "the invariants passed";
    } catch (InvariantFailedException const& e) {
        // The handler above takes the base type and would also catch the more specific exception,
        // so this makes sure it was the plain failure.
        EXPECT_EQ(dynamic_cast<InvariantCouldNotBeEvaluatedException const*>(&e), nullptr);
        EXPECT_EQ(e.getInvariant(), empty.get());
    }
}

// The setter is a static function of the class definition, but what it sets belongs to the
// operation and is read back from there.
TEST(ClassDefinition, TheStopReducingOperationIsStoredOnTheOperation) {
    // The smallest operation that can be created. It is never added to a class or invoked, so null
    // results are enough.
    struct Probe : pindra::core::OperationDefinition {
        Probe() : OperationDefinition(String("op"), 1) {}
        ClassDefinition* getDeclaringClass() const override { return nullptr; }
        bool isAbstract() const override { return false; }
        pindra::core::Type* getReturnType() const override { return nullptr; }
        SmartPtr<base::core::Object> invoke(pindra::core::ModelObject*,
                                            std::vector<SmartPtr<base::core::Object>> const&) const override {
            return nullptr;
        }
    };
    SmartPtr<Probe> operation(new Probe);
    SmartPtr<Probe> stop(new Probe);
    EXPECT_EQ(operation->getStopReducingOperationDefinition(), nullptr);
    ClassDefinition::setStopReducingOperationDefinition(operation.get(), stop.get());
    EXPECT_EQ(operation->getStopReducingOperationDefinition(), stop.get());
    // Giving an operation a stop operation does not by itself make it reducible.
    EXPECT_FALSE(operation->canBeReduced());
}

using TestModelDeathTest = TestModelTest;

// Tries one abstract class of the test model and the built-in root; both have to stop with the
// same message instead of returning null.
TEST_F(TestModelDeathTest, AbstractClassesCannotBeAllocated) {
    EXPECT_DEATH(GroupClass::getInstance()->allocate(),
                 "Illegal state: Cannot allocate an instance of a class that is abstract");
    EXPECT_DEATH(core()->getObjectClassDefinition()->allocate(),
                 "Illegal state: Cannot allocate an instance of a class that is abstract");
}

TEST_F(TestModelDeathTest, NewInstanceNeedsADefaultConstructor) {
    // The flag and the behaviour have to agree: callers can ask first, since calling newInstance
    // without a default constructor ends the process.
    EXPECT_FALSE(trackClass()->hasDefaultConstructor());
    EXPECT_DEATH(trackClass()->newInstance(), "Illegal state: test_model.track does not have a default constructor");
    // The message carries the full name with the module, and midi_track lives in test_model_ext
    // and not in test_model like its parent.
    EXPECT_DEATH(MidiTrackClass::getInstance()->newInstance(),
                 "Illegal state: test_model_ext.midi_track does not have a default constructor");
}
