// A second hand-written schema module, in the form the model generator produces, for the tests of
// model objects: array attributes, relationships of every ownership with the storage operations of the
// generated classes, and classes shaped for the byte-exact encoding examples.
//
// Module "test_objects" (depends on "test_model"):
//   class "sample_data" (1020, parent "object"): "flags" bool[] 4860, "bytes" byte[] 4861, "shorts"
//     int16[] 4862, "ints" int32[] 4863, "longs" int64[] 4864, "floats" float[] 4865, "doubles" double[]
//     4866, "names" string[] 4867, "cache" int32[] 4868 transient
//   class "node" (1021, parent "object"): "label" string 4870 default ""; "notifies" bool 4871 default
//     false; "wants_removals" bool 4872 default false; "children" strong 1-many of "node" 4873;
//     "link" weak 1-1 optional of "node" 4874; "attachment" strong 1-1 optional of "node" 4875;
//     "clips" strong 1-many of "test_model.clip" 4876; "favourite" shared 1-1 optional of
//     "test_model.clip" 4877
//   class "bundle" (1022, parent "object"): "main" strong 1-1 required of "node" 4880; "parts" strong
//     1-many of "node", 1..2, 4881
//   class "example_root" (300, parent "object"): "count" int32 1 (no default); "items" strong 1-many
//     of "example_item" 2; "first" weak 1-1 optional of "example_item" 3
//   class "example_item" (301, parent "object"): no members
//   class "anonymous" (no id, parent "object"): "value" int32 4890 default 0
//   class "slot" (1023, parent "object"): "clip" movable strong 1-1 optional of "node" 4885, settable;
//     "shelf" strong 1-many of "node" 4886, edited through its definition
#pragma once

#include "pindra/core/BoolArrayAttribute.h"
#include "pindra/core/ByteArrayAttribute.h"
#include "pindra/core/DoubleArrayAttribute.h"
#include "pindra/core/FloatArrayAttribute.h"
#include "pindra/core/Int16ArrayAttribute.h"
#include "pindra/core/Int32ArrayAttribute.h"
#include "pindra/core/Int64ArrayAttribute.h"
#include "pindra/core/MovableOneToOneRelationshipDefinition.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/StringArrayAttribute.h"
#include "pindra/test/TestModule.h"

#include <string>
#include <utility>
#include <vector>

namespace testmodel {

using pindra::core::OneToManyRelationship;
using pindra::core::OneToOneRelationship;
using pindra::core::Ownership;

// ---- class definitions ----

class SampleDataClass : public pindra::core::ObjectClassDefinition {
public:
    // The nested definitions are only named here. Their bodies come after the storage classes,
    // because they read and write the fields of those classes, so code up to that point can pass
    // pointers to them around but cannot look inside.
    class FlagsAttributeDefinition;
    class BytesAttributeDefinition;
    class ShortsAttributeDefinition;
    class IntsAttributeDefinition;
    class LongsAttributeDefinition;
    class FloatsAttributeDefinition;
    class DoublesAttributeDefinition;
    class NamesAttributeDefinition;
    class CacheAttributeDefinition;

    SampleDataClass();
    // Has to be defined where the nested types are complete: releasing a SmartPtr calls into the
    // object it holds, which an inline destructor at this point could not do.
    ~SampleDataClass() override;
    static SampleDataClass* getInstance();

    // The class can be instantiated, and allocate returns a real object.
    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    // The module's init calls this for all classes first and addMembers after that. addMembers is
    // meant to run once: a second run would replace the stored definitions and add another set of
    // members.
    void initParentClass() override;
    void addMembers() override;

    // Each factory returns a new definition without an owner, and addMembers stores it. Since they
    // are virtual, a subclass can supply a definition of its own, as long as it derives from the
    // type named here.
    virtual FlagsAttributeDefinition* createFlagsDefinition() const;
    virtual BytesAttributeDefinition* createBytesDefinition() const;
    virtual ShortsAttributeDefinition* createShortsDefinition() const;
    virtual IntsAttributeDefinition* createIntsDefinition() const;
    virtual LongsAttributeDefinition* createLongsDefinition() const;
    virtual FloatsAttributeDefinition* createFloatsDefinition() const;
    virtual DoublesAttributeDefinition* createDoublesDefinition() const;
    virtual NamesAttributeDefinition* createNamesDefinition() const;
    virtual CacheAttributeDefinition* createCacheDefinition() const;

    // The pointers are borrowed from the fields below: they are null until addMembers has run and
    // must not be used once this class definition is gone.
    FlagsAttributeDefinition* getFlagsAttributeDefinition() const;
    BytesAttributeDefinition* getBytesAttributeDefinition() const;
    ShortsAttributeDefinition* getShortsAttributeDefinition() const;
    IntsAttributeDefinition* getIntsAttributeDefinition() const;
    LongsAttributeDefinition* getLongsAttributeDefinition() const;
    FloatsAttributeDefinition* getFloatsAttributeDefinition() const;
    DoublesAttributeDefinition* getDoublesAttributeDefinition() const;
    NamesAttributeDefinition* getNamesAttributeDefinition() const;
    CacheAttributeDefinition* getCacheAttributeDefinition() const;

private:
    // These references keep the definitions alive as long as the class definition, whatever the
    // list behind addMember does with the raw pointers it is given.
    SmartPtr<FlagsAttributeDefinition> mFlags;
    SmartPtr<BytesAttributeDefinition> mBytes;
    SmartPtr<ShortsAttributeDefinition> mShorts;
    SmartPtr<IntsAttributeDefinition> mInts;
    SmartPtr<LongsAttributeDefinition> mLongs;
    SmartPtr<FloatsAttributeDefinition> mFloats;
    SmartPtr<DoublesAttributeDefinition> mDoubles;
    SmartPtr<NamesAttributeDefinition> mNames;
    SmartPtr<CacheAttributeDefinition> mCache;
};

// Describes "node", the class in this schema that has relationships of all three ownerships:
// strong for children, attachment and clips, weak for link and shared for favourite. Both ends of
// children, link and attachment are nodes, so trees and cross links can be built from this one
// class.
class NodeClass : public pindra::core::ObjectClassDefinition {
public:
    class LabelAttributeDefinition;
    class NotifiesAttributeDefinition;
    class WantsRemovalsAttributeDefinition;
    class ChildrenRelationshipDefinition;
    class LinkRelationshipDefinition;
    class AttachmentRelationshipDefinition;
    class ClipsRelationshipDefinition;
    class FavouriteRelationshipDefinition;

    NodeClass();
    ~NodeClass() override;
    static NodeClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    // As with the sample data, addMembers calls each of these once and takes over the result.
    virtual LabelAttributeDefinition* createLabelDefinition() const;
    virtual NotifiesAttributeDefinition* createNotifiesDefinition() const;
    virtual WantsRemovalsAttributeDefinition* createWantsRemovalsDefinition() const;
    virtual ChildrenRelationshipDefinition* createChildrenDefinition() const;
    virtual LinkRelationshipDefinition* createLinkDefinition() const;
    virtual AttachmentRelationshipDefinition* createAttachmentDefinition() const;
    virtual ClipsRelationshipDefinition* createClipsDefinition() const;
    virtual FavouriteRelationshipDefinition* createFavouriteDefinition() const;

    // Returning a pointer needs no complete type, so these getters can be inline even though the
    // nested classes are defined much further down. A caller that wants to use the result must
    // come after those definitions.
    LabelAttributeDefinition* getLabelAttributeDefinition() const { return mLabel.get(); }
    NotifiesAttributeDefinition* getNotifiesAttributeDefinition() const { return mNotifies.get(); }
    WantsRemovalsAttributeDefinition* getWantsRemovalsAttributeDefinition() const { return mWantsRemovals.get(); }
    ChildrenRelationshipDefinition* getChildrenRelationshipDefinition() const { return mChildren.get(); }
    LinkRelationshipDefinition* getLinkRelationshipDefinition() const { return mLink.get(); }
    AttachmentRelationshipDefinition* getAttachmentRelationshipDefinition() const { return mAttachment.get(); }
    ClipsRelationshipDefinition* getClipsRelationshipDefinition() const { return mClips.get(); }
    FavouriteRelationshipDefinition* getFavouriteRelationshipDefinition() const { return mFavourite.get(); }

private:
    SmartPtr<LabelAttributeDefinition> mLabel;
    SmartPtr<NotifiesAttributeDefinition> mNotifies;
    SmartPtr<WantsRemovalsAttributeDefinition> mWantsRemovals;
    SmartPtr<ChildrenRelationshipDefinition> mChildren;
    SmartPtr<LinkRelationshipDefinition> mLink;
    SmartPtr<AttachmentRelationshipDefinition> mAttachment;
    SmartPtr<ClipsRelationshipDefinition> mClips;
    SmartPtr<FavouriteRelationshipDefinition> mFavourite;
};

// Describes the class with limits on how many objects it refers to: "main" must be set, and
// "parts" takes one or two. The limits stand in the constructor arguments of the two nested
// definitions.
class BundleClass : public pindra::core::ObjectClassDefinition {
public:
    class MainRelationshipDefinition;
    class PartsRelationshipDefinition;

    BundleClass();
    ~BundleClass() override;
    static BundleClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    virtual MainRelationshipDefinition* createMainDefinition() const;
    virtual PartsRelationshipDefinition* createPartsDefinition() const;
    MainRelationshipDefinition* getMainRelationshipDefinition() const { return mMain.get(); }
    PartsRelationshipDefinition* getPartsRelationshipDefinition() const { return mParts.get(); }

private:
    SmartPtr<MainRelationshipDefinition> mMain;
    SmartPtr<PartsRelationshipDefinition> mParts;
};

// Unlike the node and bundle classes, this one offers no getters for its members, so code outside
// finds them by name, as the constructor of ExampleRootBase does. Its member ids, 1 to 3, are the
// smallest in this schema.
class ExampleRootClass : public pindra::core::ObjectClassDefinition {
public:
    class CountAttributeDefinition;
    class ItemsRelationshipDefinition;
    class FirstRelationshipDefinition;

    ExampleRootClass();
    ~ExampleRootClass() override;
    static ExampleRootClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    virtual CountAttributeDefinition* createCountDefinition() const;
    virtual ItemsRelationshipDefinition* createItemsDefinition() const;
    virtual FirstRelationshipDefinition* createFirstDefinition() const;

private:
    SmartPtr<CountAttributeDefinition> mCount;
    SmartPtr<ItemsRelationshipDefinition> mItems;
    SmartPtr<FirstRelationshipDefinition> mFirst;
};

// Has no member definitions to hold, so it declares neither addMembers nor a destructor, and the
// inherited ones serve.
class ExampleItemClass : public pindra::core::ObjectClassDefinition {
public:
    ExampleItemClass();
    static ExampleItemClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
};

// The constructor passes 0 as the class id, which in this schema means that the class has none.
// Its one attribute still has an id, 4890.
class AnonymousClass : public pindra::core::ObjectClassDefinition {
public:
    class ValueAttributeDefinition;

    AnonymousClass();
    ~AnonymousClass() override;
    static AnonymousClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    virtual ValueAttributeDefinition* createValueDefinition() const;

private:
    SmartPtr<ValueAttributeDefinition> mValue;
};

// ---- storage classes ----

class SampleDataBase : public ModelObject {
public:
    // The definition is fetched from the module at each call and not stored in the object. An
    // object may therefore not be asked for it after the module is gone.
    ClassDefinition* getDefinition() const override { return SampleDataClass::getInstance(); }

    // These getters return references into the object, not copies. They are valid as long as the
    // object lives, and they show later changes, for example those made by doSetInts or through a
    // pointer from getFieldPointer.
    std::vector<bool> const& getFlags() const { return mFlags; }
    std::vector<unsigned char> const& getBytes() const { return mBytes; }
    std::vector<int16_t> const& getShorts() const { return mShorts; }
    std::vector<int32_t> const& getInts() const { return mInts; }
    std::vector<int64_t> const& getLongs() const { return mLongs; }
    std::vector<float> const& getFloats() const { return mFloats; }
    std::vector<double> const& getDoubles() const { return mDoubles; }
    std::vector<String> const& getNames() const { return mNames; }
    std::vector<int32_t> const& getCache() const { return mCache; }

    // Hook of the change from the peer: copies the array in when it differs.
    virtual void doSetInts(std::vector<int32_t> const& value);

private:
    // The friendship extends to the classes nested in SampleDataClass, because they are its
    // members. Their getFieldPointer methods depend on it to reach the private fields.
    friend class SampleDataClass;

    // This vector packs its values as bits, so there is no bool in memory that a pointer could
    // refer to. Code that fills it has to work on the vector itself and not on a plain array, as
    // it could with the other element types.
    std::vector<bool> mFlags;
    std::vector<unsigned char> mBytes;
    std::vector<int16_t> mShorts;
    std::vector<int32_t> mInts;
    std::vector<int64_t> mLongs;
    std::vector<float> mFloats;
    std::vector<double> mDoubles;
    std::vector<String> mNames;
    std::vector<int32_t> mCache;
};

// Storage for a node: the plain fields, and a relationship object for each relationship that ties
// this node to the definition. Children and attachment are held by SmartPtr and get a parent link
// to the relationship that owns them; the weak link has neither. Extra behaviour belongs in Node,
// which builds on this class.
class NodeBase : public ModelObject {
public:
    // Nodes alive now: the tests see with it that failed reads and released trees leave none behind.
    static int sLiveCount;

    NodeBase();
    // Balances the increment in the constructor. Because both sit in this base class, every Node
    // is counted as well, and the count returns to its earlier value once a whole tree has been
    // released.
    ~NodeBase() override { --sLiveCount; }

    ClassDefinition* getDefinition() const override { return NodeClass::getInstance(); }

    String getLabel() const { return mLabel; }
    bool isNotifies() const { return mNotifies; }
    bool isWantsRemovals() const { return mWantsRemovals; }
    uint64_t getChildCount() const { return mChildren.size(); }
    // There is no range check: the index must be below getChildCount, whereas getValueAt of the
    // definition answers null past the end. The cast is unchecked too, so whoever fills the list
    // through getFieldPointer must put in nodes only.
    NodeBase* getChildAt(uint64_t index) const { return static_cast<NodeBase*>(mChildren[index].get()); }
    NodeBase* getLink() const { return static_cast<NodeBase*>(mLink); }
    NodeBase* getAttachment() const { return static_cast<NodeBase*>(mAttachment.get()); }
    uint64_t getClipCount() const { return mClips.size(); }
    // Like getChildAt, this needs an index below the count. Clips come back as ModelObject, so the
    // caller casts to the clip type.
    ModelObject* getClipAt(uint64_t index) const { return mClips[index].get(); }
    ModelObject* getFavourite() const { return mFavourite.get(); }
    // The relationship objects are part of the node, so these pointers die with it and must not be
    // deleted.
    OneToManyRelationship* getChildrenRelationship() { return &mChildrenRelationship; }
    OneToOneRelationship* getAttachmentRelationship() { return &mAttachmentRelationship; }

    // The storage operations of the generated class: announce the change, then make it.
    void addChild(NodeBase* item, unsigned long index);
    // The deleted flag says whether the child goes for good or is kept, for example to be put
    // elsewhere. It reaches the hooks, where Node logs it as "deleted" or "kept".
    void removeChild(NodeBase* item, bool deleted);
    void removeAllChildren();
    // Null empties the field. A new object becomes this node's property and gets its parent link,
    // so it should not sit under another parent at that moment: the link to that parent would be
    // overwritten while the parent still listed it.
    void setAttachment(NodeBase* value);
    // Keeps only the address. The target may be any node, this one or one of its own descendants
    // included, since no ownership cycle can arise from it.
    void setLink(NodeBase* value);

private:
    friend class NodeClass;

    String mLabel;
    bool mNotifies = false;
    bool mWantsRemovals = false;
    // The elements are typed as ModelObject and not NodeBase because getFieldPointer gives out the
    // vector's address as void*. Code that casts it back must name exactly this type, and it is
    // the same for children, clips, parts, items and shelf.
    std::vector<SmartPtr<ModelObject>> mChildren;
    // A bare pointer that does not count as a reference, so some owner elsewhere must keep the
    // target alive for as long as the link is followed.
    ModelObject* mLink = nullptr;
    SmartPtr<ModelObject> mAttachment;
    std::vector<SmartPtr<ModelObject>> mClips;
    // Held by a counted reference just like the attachment; what marks it as shared is the
    // ownership in its definition, not the type of the field.
    SmartPtr<ModelObject> mFavourite;
    // These objects live inside the node and are not allocated one by one. The constructor must
    // init each of them before use, so a relationship added here needs a line there as well.
    OneToManyRelationship mChildrenRelationship;
    OneToOneRelationship mLinkRelationship;
    OneToOneRelationship mAttachmentRelationship;
    OneToManyRelationship mClipsRelationship;
    OneToOneRelationship mFavouriteRelationship;
};

// The hand-written class: writes what reaches it into the log, when one is set, as
// "<event> <own label> <other label> ...".
class Node : public NodeBase {
public:
    // One pointer for all nodes, not owned by them. Whoever sets it must clear it before the
    // vector is destroyed; null switches the logging off.
    static std::vector<std::string>* sLog;

    // Both answers come from stored attributes, so a test decides for each node how it behaves:
    // the second and third argument of makeNode set them. As attributes they are also part of the
    // object's state in the schema, and not only a setting of the C++ object.
    bool shouldNotifyDescendantsWhenAddedOrRemoved() const override { return isNotifies(); }
    bool wantsAboutToRemoveDescendant() const override { return isWantsRemovals(); }
    // The hooks from here on only read labels and append to the log. They change nothing in the
    // tree, so they can run in the middle of a change without disturbing it.
    void addedToAncestor(ModelObject* ancestor) override;
    void aboutToRemoveFromAncestor(ModelObject* ancestor, bool deleted) override;
    void aboutToRemoveDescendant(ModelObject* descendant, bool deleted) override;
    void afterClone(ModelObject const* source) override;
    void afterRead(pindra::core::ReadOptions* options) override;
    // Ignores the id and the data: the line holds just the label, as in "message a", so the log
    // shows which nodes were reached but not by which message.
    void onMessageFromAncestor(pindra::core::MessageId* id, void* data) override;
    // The class's check, then one of its own: a node labelled "bad" breaks it.
    void checkInvariant() const override;

    // Accepts any model object, null included, so that a hook can name the other party without
    // knowing whether it is a node.
    static std::string labelOf(ModelObject const* object);

private:
    void log(std::string const& event) const;
};

class BundleBase : public ModelObject {
public:
    // Only ties the two relationship objects to their definitions. A new bundle has a null "main"
    // and no parts, so it does not yet meet the limits of its own schema until it has been filled.
    BundleBase();

    ClassDefinition* getDefinition() const override { return BundleClass::getInstance(); }
    NodeBase* getMain() const { return static_cast<NodeBase*>(mMain.get()); }
    uint64_t getPartCount() const { return mParts.size(); }

private:
    friend class BundleClass;

    // There are no setters for these fields. The nested definitions reach them through the
    // friendship above, and their getFieldPointer gives the address to fill.
    SmartPtr<ModelObject> mMain;
    std::vector<SmartPtr<ModelObject>> mParts;
    OneToOneRelationship mMainRelationship;
    OneToManyRelationship mPartsRelationship;
};

class ExampleRootBase : public ModelObject {
public:
    // Needs the members of "example_root" to be registered, as it looks up both relationship
    // definitions by name.
    ExampleRootBase();

    ClassDefinition* getDefinition() const override { return ExampleRootClass::getInstance(); }
    int32_t getCount() const { return mCount; }
    uint64_t getItemCount() const { return mItems.size(); }
    // The index must be below getItemCount. The item stays owned by this object, so a caller that
    // wants to keep it longer needs a reference of its own.
    ModelObject* getItemAt(uint64_t index) const { return mItems[index].get(); }
    ModelObject* getFirst() const { return mFirst; }

    // Test set-up without hooks, as a reader would fill the object.
    void initForTest(int32_t count, std::vector<ModelObject*> const& items, ModelObject* first);

private:
    friend class ExampleRootClass;

    // This 0 is only the starting value in C++. The schema gives "count" no default, so it does
    // not stand for a value that someone supplied.
    int32_t mCount = 0;
    std::vector<SmartPtr<ModelObject>> mItems;
    ModelObject* mFirst = nullptr;
    OneToManyRelationship mItemsRelationship;
    OneToOneRelationship mFirstRelationship;
};

// Carries no state beyond its base class, so two items can be told apart only by identity or by
// their place in a list.
class ExampleItemBase : public ModelObject {
public:
    ClassDefinition* getDefinition() const override { return ExampleItemClass::getInstance(); }
};

// Describes the class whose relationships are changed through their definitions. Calls such as
// setValue, doReleaseObjectForMove or doAddItem arrive at the nested definitions with general
// object types, are cast there and end in the storage methods of SlotBase, which announce and make
// the change.
class SlotClass : public pindra::core::ObjectClassDefinition {
public:
    class ClipRelationshipDefinition;
    class ShelfRelationshipDefinition;

    SlotClass();
    ~SlotClass() override;
    static SlotClass* getInstance();

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    virtual ClipRelationshipDefinition* createClipDefinition() const;
    virtual ShelfRelationshipDefinition* createShelfDefinition() const;
    // Used by the constructor of SlotBase, so both must be filled by addMembers before the first
    // slot is made.
    ClipRelationshipDefinition* getClipRelationshipDefinition() const { return mClip.get(); }
    ShelfRelationshipDefinition* getShelfRelationshipDefinition() const { return mShelf.get(); }

private:
    SmartPtr<ClipRelationshipDefinition> mClip;
    SmartPtr<ShelfRelationshipDefinition> mShelf;
};

class AnonymousBase : public ModelObject {
public:
    ClassDefinition* getDefinition() const override { return AnonymousClass::getInstance(); }
    int32_t getValue() const { return mValue; }

private:
    friend class AnonymousClass;

    int32_t mValue = 0;
};

class SlotBase : public ModelObject {
public:
    SlotBase();

    ClassDefinition* getDefinition() const override { return SlotClass::getInstance(); }
    NodeBase* getClip() const { return static_cast<NodeBase*>(mClip.get()); }
    uint64_t getShelfCount() const { return mShelf.size(); }
    // The index must be below getShelfCount; nothing is checked here.
    NodeBase* getShelfItemAt(uint64_t index) const { return static_cast<NodeBase*>(mShelf[index].get()); }
    OneToOneRelationship* getClipRelationship() { return &mClipRelationship; }

    // The hook of a change from the peer.
    virtual void doSetClip(NodeBase* clip);
    // The storage setter: announces the change (the old clip leaves for good unless it is released
    // for a move), then makes it.
    void setClip(NodeBase* clip);
    // With a clip: marks the release, runs the hook with none, clears the mark.
    void doReleaseClipForMove();
    // An index equal to getShelfCount appends, and a smaller one moves the later items up by one.
    // The shelf becomes an owner of the item and sets its parent link.
    void addShelfItem(NodeBase* item, unsigned long index);
    // The index must be the item's own position. NodeBase::removeChild looks the position up by
    // itself, but this method relies on what its caller passes.
    void removeShelfItem(NodeBase* item, unsigned long index, bool deleted);
    void removeAllShelfItems();

private:
    friend class SlotClass;

    SmartPtr<ModelObject> mClip;
    OneToOneRelationship mClipRelationship;
    std::vector<SmartPtr<ModelObject>> mShelf;
    OneToManyRelationship mShelfRelationship;
    // True only while doReleaseClipForMove runs. The release goes through doSetClip, which has no
    // parameter for it, so setClip learns from this field whether to announce the old clip as kept
    // or as gone for good.
    bool mReleasingClipForMove = false;
};

// ---- nested member definitions ----

class SampleDataClass::FlagsAttributeDefinition : public pindra::core::BoolArrayAttributeDefinition {
public:
    // The arguments are the name, the member id and whether the attribute is transient. The last
    // one is false for all arrays here except "cache".
    FlagsAttributeDefinition() : BoolArrayAttributeDefinition("flags", 4860, false) {}
    // Asked of the module at each call, so the definition needs no pointer back to its class. It
    // works only while the module is alive.
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    // Each call makes a new attribute object for this object and this definition, so two calls
    // give two different objects, and each goes away with its last reference. Relationship
    // definitions differ: they return the object embedded in the owner.
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::BoolArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    // The object must really be a SampleDataBase, since the cast does not check. The const_cast
    // turns read access into write access, which is valid because allocate creates objects that
    // are not const. Writes through the pointer run no hook, and the other array definitions give
    // out their fields the same way.
    std::vector<bool>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mFlags;
    }
};

class SampleDataClass::BytesAttributeDefinition : public pindra::core::ByteArrayAttributeDefinition {
public:
    BytesAttributeDefinition() : ByteArrayAttributeDefinition("bytes", 4861, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::ByteArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<unsigned char>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mBytes;
    }
};

class SampleDataClass::ShortsAttributeDefinition : public pindra::core::Int16ArrayAttributeDefinition {
public:
    ShortsAttributeDefinition() : Int16ArrayAttributeDefinition("shorts", 4862, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int16ArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<int16_t>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mShorts;
    }
};

class SampleDataClass::IntsAttributeDefinition : public pindra::core::Int32ArrayAttributeDefinition {
public:
    IntsAttributeDefinition() : Int32ArrayAttributeDefinition("ints", 4863, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32ArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<int32_t>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mInts;
    }
    // The only array here with an override for setting a value. It goes through the virtual
    // doSetInts, so a subclass sees the change, and an equal array costs nothing more than the
    // comparison: [1, 2] set over [1, 2] is not copied.
    void doSetInt32ArrayValue(ModelObject* object, std::vector<int32_t> const& value) const override {
        static_cast<SampleDataBase*>(object)->doSetInts(value);
    }
};

class SampleDataClass::LongsAttributeDefinition : public pindra::core::Int64ArrayAttributeDefinition {
public:
    LongsAttributeDefinition() : Int64ArrayAttributeDefinition("longs", 4864, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int64ArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<int64_t>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mLongs;
    }
};

class SampleDataClass::FloatsAttributeDefinition : public pindra::core::FloatArrayAttributeDefinition {
public:
    FloatsAttributeDefinition() : FloatArrayAttributeDefinition("floats", 4865, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::FloatArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<float>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mFloats;
    }
};

class SampleDataClass::DoublesAttributeDefinition : public pindra::core::DoubleArrayAttributeDefinition {
public:
    DoublesAttributeDefinition() : DoubleArrayAttributeDefinition("doubles", 4866, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::DoubleArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<double>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mDoubles;
    }
};

class SampleDataClass::NamesAttributeDefinition : public pindra::core::StringArrayAttributeDefinition {
public:
    NamesAttributeDefinition() : StringArrayAttributeDefinition("names", 4867, false) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::StringArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<String>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mNames;
    }
};

class SampleDataClass::CacheAttributeDefinition : public pindra::core::Int32ArrayAttributeDefinition {
public:
    // The final true makes this attribute transient, the one thing besides name and id that sets
    // it apart from "ints". The element type and the access to the field are the same.
    CacheAttributeDefinition() : Int32ArrayAttributeDefinition("cache", 4868, true) {}
    ClassDefinition* getDeclaringClass() const override { return SampleDataClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32ArrayAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    std::vector<int32_t>* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SampleDataBase*>(static_cast<SampleDataBase const*>(object))->mCache;
    }
};


class NodeClass::LabelAttributeDefinition : public pindra::core::StringAttributeDefinition {
public:
    LabelAttributeDefinition()
        : StringAttributeDefinition("label", 4870, false, true, String(""), String::EMPTY, 0, 2147483647) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::StringAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    // Reads the field of the object directly; like all accessors here it relies on the caller to
    // pass an object of the declaring class.
    String getStringValue(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mLabel;
    }
    // Writes straight into the field, with no comparison, no announcement and no hook. That suits
    // an object that is still being filled, as in makeNode; it gives no notice to anyone when used
    // on a finished one.
    void initValue(ModelObject* object, String const& value) const override {
        static_cast<NodeBase*>(object)->mLabel = value;
    }
    // A named rvalue reference counts as an ordinary variable inside the function, so without
    // std::move the text would be copied. The caller should not rely on the content of its string
    // afterwards.
    void moveInitValue(ModelObject* object, String&& value) const override {
        static_cast<NodeBase*>(object)->mLabel = std::move(value);
    }
};

class NodeClass::NotifiesAttributeDefinition : public pindra::core::BoolAttributeDefinition {
public:
    // The default is the ready-made false object, so a node filled from its defaults starts with
    // this flag off. "wants_removals" uses the same object.
    NotifiesAttributeDefinition()
        : BoolAttributeDefinition("notifies", 4871, false, base::core::BoolObject::VALUE_FALSE) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::BoolAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    void initValue(ModelObject* object, bool value) const override { static_cast<NodeBase*>(object)->mNotifies = value; }
    bool getBoolValue(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mNotifies;
    }
};

class NodeClass::WantsRemovalsAttributeDefinition : public pindra::core::BoolAttributeDefinition {
public:
    WantsRemovalsAttributeDefinition()
        : BoolAttributeDefinition("wants_removals", 4872, false, base::core::BoolObject::VALUE_FALSE) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::BoolAttribute(object, this));
    }
    bool isObservable() const override { return false; }
    void initValue(ModelObject* object, bool value) const override {
        static_cast<NodeBase*>(object)->mWantsRemovals = value;
    }
    bool getBoolValue(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mWantsRemovals;
    }
};

class NodeClass::ChildrenRelationshipDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    ChildrenRelationshipDefinition()
        : OneToManyRelationshipDefinition("children", 4873, Ownership::STRONG, "children", false, 0, false, 0) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    // Equal to the declaring class, so children can have children to any depth. The lookup happens
    // when the method is called and not in the constructor, which lets a definition refer to its
    // own class while that class is still being set up.
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    // Returns the relationship object that sits inside the node, so repeated calls give the same
    // one. The const_cast is needed because the object arrives as const while a Member reference
    // allows changes.
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mChildrenRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mChildren.size();
    }
    // An index past the end gives null, so a caller may probe without asking for the count first:
    // with two children, index 2 gives null. Since the index is unsigned, one comparison covers
    // the whole range.
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& items = static_cast<NodeBase const*>(object)->mChildren;
        return index < items.size() ? items[index].get() : nullptr;
    }
    // The void pointer says nothing about what it refers to. For a one-to-many relationship here
    // it is the address of a std::vector<SmartPtr<ModelObject>>, and the caller must cast it back
    // to just that.
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mChildren;
    }
    // Compares addresses and not contents, from the front, and returns the first match, so the
    // cost grows with the list. -1 means that the item is not there; with children [a, b], b gives
    // 1.
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& items = static_cast<NodeBase const*>(object)->mChildren;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
};

class NodeClass::LinkRelationshipDefinition : public pindra::core::OneToOneRelationshipDefinition {
public:
    // WEAK has to match the field, which is a bare pointer. A change of ownership here would need
    // a change of the field's type in NodeBase and of the steps in setLink.
    LinkRelationshipDefinition() : OneToOneRelationshipDefinition("link", 4874, Ownership::WEAK, "link", false, true) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mLinkRelationship);
    }
    Object* getValue(ModelObject const* object) const override { return static_cast<NodeBase const*>(object)->mLink; }
    // Gives the address of a bare ModelObject pointer, whereas the strong and shared relationships
    // give that of a SmartPtr. The caller must choose by ownership: treated as a SmartPtr, this
    // field would release a reference that it never took.
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mLink;
    }
};

class NodeClass::AttachmentRelationshipDefinition : public pindra::core::OneToOneRelationshipDefinition {
public:
    // STRONG goes together with the SmartPtr field and with the parent link that setAttachment
    // sets. The last argument is true for the optional relationships of this schema, so a node
    // without an attachment is valid.
    AttachmentRelationshipDefinition()
        : OneToOneRelationshipDefinition("attachment", 4875, Ownership::STRONG, "attachment", false, true) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(
            &const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mAttachmentRelationship);
    }
    Object* getValue(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mAttachment.get();
    }
    // The address of a SmartPtr<ModelObject>. An assignment through it keeps the reference count
    // right but sets no parent link, which is left to the caller.
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mAttachment;
    }
};

class NodeClass::ClipsRelationshipDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    ClipsRelationshipDefinition()
        : OneToManyRelationshipDefinition("clips", 4876, Ownership::STRONG, "clips", false, 0, false, 0) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    // The clip class belongs to the module "test_model", which must therefore be registered as
    // well. This is why registerModule registers it first and init declares the dependency.
    ClassDefinition* getToClass() const override { return ClipClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mClipsRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mClips.size();
    }
    // Answers null past the end, while NodeBase::getClipAt does not check its index.
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& items = static_cast<NodeBase const*>(object)->mClips;
        return index < items.size() ? items[index].get() : nullptr;
    }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mClips;
    }
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& items = static_cast<NodeBase const*>(object)->mClips;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
};

class NodeClass::FavouriteRelationshipDefinition : public pindra::core::OneToOneRelationshipDefinition {
public:
    // SHARED lets several nodes refer to the same clip: each holds a reference, and the clip lives
    // until the last one is dropped. NodeBase has no operation that would make it the parent of
    // its favourite.
    FavouriteRelationshipDefinition()
        : OneToOneRelationshipDefinition("favourite", 4877, Ownership::SHARED, "favourite", false, true) {}
    ClassDefinition* getDeclaringClass() const override { return NodeClass::getInstance(); }
    ClassDefinition* getToClass() const override { return ClipClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mFavouriteRelationship);
    }
    Object* getValue(ModelObject const* object) const override {
        return static_cast<NodeBase const*>(object)->mFavourite.get();
    }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<NodeBase*>(static_cast<NodeBase const*>(object))->mFavourite;
    }
};

class BundleClass::MainRelationshipDefinition : public pindra::core::OneToOneRelationshipDefinition {
public:
    // The last argument is false here and true for the optional relationships, which makes "main"
    // the one single relationship in this schema that must be set.
    MainRelationshipDefinition() : OneToOneRelationshipDefinition("main", 4880, Ownership::STRONG, "main", false, false) {}
    ClassDefinition* getDeclaringClass() const override { return BundleClass::getInstance(); }
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<BundleBase*>(static_cast<BundleBase const*>(object))->mMainRelationship);
    }
    Object* getValue(ModelObject const* object) const override {
        return static_cast<BundleBase const*>(object)->mMain.get();
    }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<BundleBase*>(static_cast<BundleBase const*>(object))->mMain;
    }
};

class BundleClass::PartsRelationshipDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    // The numbers give a minimum of 1 and, switched on by the true between them, a maximum of 2:
    // one or two parts are allowed, none or three are not. "children" passes false, 0, false, 0 in
    // the same places and so has no limits.
    PartsRelationshipDefinition()
        : OneToManyRelationshipDefinition("parts", 4881, Ownership::STRONG, "parts", false, 1, true, 2) {}
    ClassDefinition* getDeclaringClass() const override { return BundleClass::getInstance(); }
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<BundleBase*>(static_cast<BundleBase const*>(object))->mPartsRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override {
        return static_cast<BundleBase const*>(object)->mParts.size();
    }
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& items = static_cast<BundleBase const*>(object)->mParts;
        return index < items.size() ? items[index].get() : nullptr;
    }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<BundleBase*>(static_cast<BundleBase const*>(object))->mParts;
    }
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& items = static_cast<BundleBase const*>(object)->mParts;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
};

class ExampleRootClass::CountAttributeDefinition : public pindra::core::Int32AttributeDefinition {
public:
    // The first of the three null pointers stands where "value" of AnonymousClass passes its
    // default, so this attribute has none.
    CountAttributeDefinition() : Int32AttributeDefinition("count", 1, false, nullptr, nullptr, nullptr) {}
    ClassDefinition* getDeclaringClass() const override { return ExampleRootClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    int32_t getInt32Value(ModelObject const* object) const override {
        return static_cast<ExampleRootBase const*>(object)->mCount;
    }
    // Stores the number directly and tells no one. ExampleRootBase::initForTest gets the same
    // effect by writing the field itself.
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<ExampleRootBase*>(object)->mCount = value;
    }
};

class ExampleRootClass::ItemsRelationshipDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    ItemsRelationshipDefinition()
        : OneToManyRelationshipDefinition("items", 2, Ownership::STRONG, "items", false, 0, false, 0) {}
    ClassDefinition* getDeclaringClass() const override { return ExampleRootClass::getInstance(); }
    ClassDefinition* getToClass() const override { return ExampleItemClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(
            &const_cast<ExampleRootBase*>(static_cast<ExampleRootBase const*>(object))->mItemsRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override {
        return static_cast<ExampleRootBase const*>(object)->mItems.size();
    }
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& items = static_cast<ExampleRootBase const*>(object)->mItems;
        return index < items.size() ? items[index].get() : nullptr;
    }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<ExampleRootBase*>(static_cast<ExampleRootBase const*>(object))->mItems;
    }
    // The items hold no data of their own, so comparing addresses is the only way to tell which
    // one is meant.
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& items = static_cast<ExampleRootBase const*>(object)->mItems;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
};

class ExampleRootClass::FirstRelationshipDefinition : public pindra::core::OneToOneRelationshipDefinition {
public:
    // Weak, so the object it points to gets no reference and no parent link from here. It may be
    // one of the "items" of the same root, which then keep it alive.
    FirstRelationshipDefinition() : OneToOneRelationshipDefinition("first", 3, Ownership::WEAK, "first", false, true) {}
    ClassDefinition* getDeclaringClass() const override { return ExampleRootClass::getInstance(); }
    ClassDefinition* getToClass() const override { return ExampleItemClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(
            &const_cast<ExampleRootBase*>(static_cast<ExampleRootBase const*>(object))->mFirstRelationship);
    }
    Object* getValue(ModelObject const* object) const override {
        return static_cast<ExampleRootBase const*>(object)->mFirst;
    }
    // As with "link", this is the address of a bare pointer and not of a SmartPtr.
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<ExampleRootBase*>(static_cast<ExampleRootBase const*>(object))->mFirst;
    }
};

class AnonymousClass::ValueAttributeDefinition : public pindra::core::Int32AttributeDefinition {
public:
    // The default is a number object with the value 0, made here and passed on to the base class;
    // the two null pointers after it leave the remaining settings empty.
    ValueAttributeDefinition() : Int32AttributeDefinition("value", 4890, false, new base::core::Int32(0), nullptr, nullptr) {}
    ClassDefinition* getDeclaringClass() const override { return AnonymousClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(new pindra::core::Int32Attribute(object, this));
    }
    bool isObservable() const override { return false; }
    int32_t getInt32Value(ModelObject const* object) const override {
        return static_cast<AnonymousBase const*>(object)->mValue;
    }
    void initValue(ModelObject* object, int32_t value) const override {
        static_cast<AnonymousBase*>(object)->mValue = value;
    }
};

class SlotClass::ClipRelationshipDefinition : public pindra::core::MovableOneToOneRelationshipDefinition {
public:
    // This constructor takes no ownership, unlike those of the other relationships. The field
    // behind it is a SmartPtr, and setClip treats the clip as owned, with a parent link.
    ClipRelationshipDefinition() : MovableOneToOneRelationshipDefinition("clip", 4885, "clip", false, true) {}
    ClassDefinition* getDeclaringClass() const override { return SlotClass::getInstance(); }
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<SlotBase*>(static_cast<SlotBase const*>(object))->mClipRelationship);
    }
    Object* getValue(ModelObject const* object) const override { return static_cast<SlotBase const*>(object)->mClip.get(); }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SlotBase*>(static_cast<SlotBase const*>(object))->mClip;
    }
    bool isObservable() const override { return false; }
    // Goes straight to the storage setter and so passes by an override of doSetClip. The casts
    // step down from Object through ModelObject to NodeBase without a check, so the value must be
    // a node or null; null stays null and empties the slot.
    void setValue(ModelObject* object, Object* value) const override {
        static_cast<SlotBase*>(object)->setClip(static_cast<NodeBase*>(static_cast<ModelObject*>(value)));
    }
    // Goes through the virtual hook, so a subclass of SlotBase can react before or after the
    // change. In SlotBase itself the hook just calls setClip, and both ways end in the same
    // result.
    void doSetValue(ModelObject* object, Object* value) const override {
        static_cast<SlotBase*>(object)->doSetClip(static_cast<NodeBase*>(static_cast<ModelObject*>(value)));
    }
    // Empties the slot and has the old clip announced as kept, not as deleted. The clip itself is
    // not returned, so the caller must fetch it and take a reference before this call.
    void doReleaseObjectForMove(ModelObject* object) const override {
        static_cast<SlotBase*>(object)->doReleaseClipForMove();
    }
};

class SlotClass::ShelfRelationshipDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    ShelfRelationshipDefinition()
        : OneToManyRelationshipDefinition("shelf", 4886, Ownership::STRONG, "shelf_item", false, 0, false, 0) {}
    ClassDefinition* getDeclaringClass() const override { return SlotClass::getInstance(); }
    ClassDefinition* getToClass() const override { return NodeClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<SlotBase*>(static_cast<SlotBase const*>(object))->mShelfRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override {
        return static_cast<SlotBase const*>(object)->mShelf.size();
    }
    // Safe to call with an index past the end, for which it gives null, in contrast to
    // SlotBase::getShelfItemAt.
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& items = static_cast<SlotBase const*>(object)->mShelf;
        return index < items.size() ? items[index].get() : nullptr;
    }
    void* getFieldPointer(ModelObject const* object) const override {
        return &const_cast<SlotBase*>(static_cast<SlotBase const*>(object))->mShelf;
    }
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& items = static_cast<SlotBase const*>(object)->mShelf;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
    bool isObservable() const override { return false; }
    // The item must be a node, as the cast does not check, and the index must lie between 0 and
    // the present count. addShelfItem then announces the insertion and sets the parent link.
    void doAddItem(ModelObject* object, ModelObject* item, unsigned long index) const override {
        static_cast<SlotBase*>(object)->addShelfItem(static_cast<NodeBase*>(item), index);
    }
    // The item and the index must belong together; indexOf gives the right index for an item. The
    // deleted flag is passed on for the announcement only.
    void doRemoveItem(ModelObject* object, ModelObject* item, unsigned long index, bool deleted) const override {
        static_cast<SlotBase*>(object)->removeShelfItem(static_cast<NodeBase*>(item), index, deleted);
    }
    // Announces once for the whole shelf, and not once for each item as repeated calls of
    // doRemoveItem would.
    void doRemoveAllItems(ModelObject* object) const override { static_cast<SlotBase*>(object)->removeAllShelfItems(); }
};

// ---- module ----

class TestObjectsModule : public pindra::core::ModuleDefinition {
public:
    // Registers "test_model" first; does nothing when the module exists already.
    static void registerModule(pindra::core::Model* model);
    // Null before the first registration and again after the module is destroyed. The getInstance
    // methods of all classes in this module go through it without a check.
    static TestObjectsModule* getInstance() { return sInstance; }

    // Creates and registers the class definitions but leaves them without parents and members.
    // registerModule is the way to a module that can be used, since it also calls init.
    TestObjectsModule();
    ~TestObjectsModule() override;
    // Must run once, after the module has been given to a model, because the parent classes are
    // looked up through that model.
    void init();

    // The class definitions exist from the constructor to the destructor of the module, and these
    // pointers are borrowed from it.
    SampleDataClass* getSampleDataClass() const { return mSampleDataClass.get(); }
    NodeClass* getNodeClass() const { return mNodeClass.get(); }
    BundleClass* getBundleClass() const { return mBundleClass.get(); }
    ExampleRootClass* getExampleRootClass() const { return mExampleRootClass.get(); }
    ExampleItemClass* getExampleItemClass() const { return mExampleItemClass.get(); }
    AnonymousClass* getAnonymousClass() const { return mAnonymousClass.get(); }
    SlotClass* getSlotClass() const { return mSlotClass.get(); }

private:
    // A bare pointer that does not keep the module alive. The constructor sets it and the
    // destructor clears it, so there should be one module at a time: a second would replace the
    // first here.
    static TestObjectsModule* sInstance;

    // References held for the module's whole life. A new class needs a field here, its creation
    // and registration in the constructor, a release in the destructor and an entry in the list of
    // init.
    SmartPtr<SampleDataClass> mSampleDataClass;
    SmartPtr<NodeClass> mNodeClass;
    SmartPtr<BundleClass> mBundleClass;
    SmartPtr<ExampleRootClass> mExampleRootClass;
    SmartPtr<ExampleItemClass> mExampleItemClass;
    SmartPtr<AnonymousClass> mAnonymousClass;
    SmartPtr<SlotClass> mSlotClass;
};

} // namespace testmodel
