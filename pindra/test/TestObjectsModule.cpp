/*
 * Builds the "test_objects" schema and carries out the changes of its storage classes. The module
 * creates the class definitions, then init links parents, adds members and adds invariants in
 * three passes; definitions find each other through the module's static instance. Constructors of
 * objects with relationships take the relationship definitions from there, so such objects can be
 * made only after init. Owning setters and inserts share one order: announce the change while the
 * old state stands, change storage and parent links, then report a new item with descendantAdded.
 * Node overrides hooks of its base to write log lines.
 */
#include "pindra/test/TestObjectsModule.h"

#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/InvariantFailedException.h"

namespace testmodel {

namespace {

// The core classes are reached through the model, so the class definition must already belong to
// one. That is why registerModule hands the module to the model before it calls init.
pindra::core::ObjectClassDefinition* coreObjectClass(ClassDefinition const* classDefinition) {
    return classDefinition->getModel()->getCoreModuleDefinition()->getObjectClassDefinition();
}

} // namespace

// ---- "sample_data" ----

SampleDataClass::SampleDataClass() : ObjectClassDefinition("sample_data", 1020) {}

// Releases the member definitions in the reverse order of addMembers. The other destructors of
// class definitions here do the same.
SampleDataClass::~SampleDataClass() {
    mCache = nullptr;
    mNames = nullptr;
    mDoubles = nullptr;
    mFloats = nullptr;
    mLongs = nullptr;
    mInts = nullptr;
    mShorts = nullptr;
    mBytes = nullptr;
    mFlags = nullptr;
}

// Follows the module's static pointer without a null check, so the module must be alive. The other
// classes' getInstance methods work the same way.
SampleDataClass* SampleDataClass::getInstance() {
    return TestObjectsModule::getInstance()->getSampleDataClass();
}

// The new object has no owner yet, so the caller must put it into a SmartPtr, as makeNode does
// with a node.
ModelObject* SampleDataClass::allocate() const {
    return new SampleDataBase;
}

void SampleDataClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

// The base class adds its own members first. Each definition is stored in its SmartPtr before
// addMember gets the raw pointer, so this class holds a reference from the start. A new member
// needs both steps here and a release in the destructor.
void SampleDataClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mFlags = createFlagsDefinition();
    addMember(mFlags.get());
    mBytes = createBytesDefinition();
    addMember(mBytes.get());
    mShorts = createShortsDefinition();
    addMember(mShorts.get());
    mInts = createIntsDefinition();
    addMember(mInts.get());
    mLongs = createLongsDefinition();
    addMember(mLongs.get());
    mFloats = createFloatsDefinition();
    addMember(mFloats.get());
    mDoubles = createDoublesDefinition();
    addMember(mDoubles.get());
    mNames = createNamesDefinition();
    addMember(mNames.get());
    mCache = createCacheDefinition();
    addMember(mCache.get());
}

SampleDataClass::FlagsAttributeDefinition* SampleDataClass::createFlagsDefinition() const {
    return new FlagsAttributeDefinition;
}
SampleDataClass::FlagsAttributeDefinition* SampleDataClass::getFlagsAttributeDefinition() const {
    return mFlags.get();
}
SampleDataClass::BytesAttributeDefinition* SampleDataClass::createBytesDefinition() const {
    return new BytesAttributeDefinition;
}
SampleDataClass::BytesAttributeDefinition* SampleDataClass::getBytesAttributeDefinition() const {
    return mBytes.get();
}
SampleDataClass::ShortsAttributeDefinition* SampleDataClass::createShortsDefinition() const {
    return new ShortsAttributeDefinition;
}
SampleDataClass::ShortsAttributeDefinition* SampleDataClass::getShortsAttributeDefinition() const {
    return mShorts.get();
}
SampleDataClass::IntsAttributeDefinition* SampleDataClass::createIntsDefinition() const {
    return new IntsAttributeDefinition;
}
SampleDataClass::IntsAttributeDefinition* SampleDataClass::getIntsAttributeDefinition() const {
    return mInts.get();
}
SampleDataClass::LongsAttributeDefinition* SampleDataClass::createLongsDefinition() const {
    return new LongsAttributeDefinition;
}
SampleDataClass::LongsAttributeDefinition* SampleDataClass::getLongsAttributeDefinition() const {
    return mLongs.get();
}
SampleDataClass::FloatsAttributeDefinition* SampleDataClass::createFloatsDefinition() const {
    return new FloatsAttributeDefinition;
}
SampleDataClass::FloatsAttributeDefinition* SampleDataClass::getFloatsAttributeDefinition() const {
    return mFloats.get();
}
SampleDataClass::DoublesAttributeDefinition* SampleDataClass::createDoublesDefinition() const {
    return new DoublesAttributeDefinition;
}
SampleDataClass::DoublesAttributeDefinition* SampleDataClass::getDoublesAttributeDefinition() const {
    return mDoubles.get();
}
SampleDataClass::NamesAttributeDefinition* SampleDataClass::createNamesDefinition() const {
    return new NamesAttributeDefinition;
}
SampleDataClass::NamesAttributeDefinition* SampleDataClass::getNamesAttributeDefinition() const {
    return mNames.get();
}
SampleDataClass::CacheAttributeDefinition* SampleDataClass::createCacheDefinition() const {
    return new CacheAttributeDefinition;
}
SampleDataClass::CacheAttributeDefinition* SampleDataClass::getCacheAttributeDefinition() const {
    return mCache.get();
}

// ---- "node" ----

NodeClass::NodeClass() : ObjectClassDefinition("node", 1021) {}

NodeClass::~NodeClass() {
    mFavourite = nullptr;
    mClips = nullptr;
    mAttachment = nullptr;
    mLink = nullptr;
    mChildren = nullptr;
    mWantsRemovals = nullptr;
    mNotifies = nullptr;
    mLabel = nullptr;
}

NodeClass* NodeClass::getInstance() {
    return TestObjectsModule::getInstance()->getNodeClass();
}

// Makes a Node and not a plain NodeBase, so nodes created through the schema have the logging
// hooks.
ModelObject* NodeClass::allocate() const {
    return new Node;
}

void NodeClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

// The constructor of NodeBase asks for the five relationship definitions made here. They are null
// until this has run, so no node may be created earlier.
void NodeClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mLabel = createLabelDefinition();
    addMember(mLabel.get());
    mNotifies = createNotifiesDefinition();
    addMember(mNotifies.get());
    mWantsRemovals = createWantsRemovalsDefinition();
    addMember(mWantsRemovals.get());
    mChildren = createChildrenDefinition();
    addMember(mChildren.get());
    mLink = createLinkDefinition();
    addMember(mLink.get());
    mAttachment = createAttachmentDefinition();
    addMember(mAttachment.get());
    mClips = createClipsDefinition();
    addMember(mClips.get());
    mFavourite = createFavouriteDefinition();
    addMember(mFavourite.get());
}

NodeClass::LabelAttributeDefinition* NodeClass::createLabelDefinition() const {
    return new LabelAttributeDefinition;
}
NodeClass::NotifiesAttributeDefinition* NodeClass::createNotifiesDefinition() const {
    return new NotifiesAttributeDefinition;
}
NodeClass::WantsRemovalsAttributeDefinition* NodeClass::createWantsRemovalsDefinition() const {
    return new WantsRemovalsAttributeDefinition;
}
NodeClass::ChildrenRelationshipDefinition* NodeClass::createChildrenDefinition() const {
    return new ChildrenRelationshipDefinition;
}
NodeClass::LinkRelationshipDefinition* NodeClass::createLinkDefinition() const {
    return new LinkRelationshipDefinition;
}
NodeClass::AttachmentRelationshipDefinition* NodeClass::createAttachmentDefinition() const {
    return new AttachmentRelationshipDefinition;
}
NodeClass::ClipsRelationshipDefinition* NodeClass::createClipsDefinition() const {
    return new ClipsRelationshipDefinition;
}
NodeClass::FavouriteRelationshipDefinition* NodeClass::createFavouriteDefinition() const {
    return new FavouriteRelationshipDefinition;
}

// ---- "bundle" ----

BundleClass::BundleClass() : ObjectClassDefinition("bundle", 1022) {}

BundleClass::~BundleClass() {
    mParts = nullptr;
    mMain = nullptr;
}

BundleClass* BundleClass::getInstance() {
    return TestObjectsModule::getInstance()->getBundleClass();
}

ModelObject* BundleClass::allocate() const {
    return new BundleBase;
}

void BundleClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

void BundleClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mMain = createMainDefinition();
    addMember(mMain.get());
    mParts = createPartsDefinition();
    addMember(mParts.get());
}

BundleClass::MainRelationshipDefinition* BundleClass::createMainDefinition() const {
    return new MainRelationshipDefinition;
}
BundleClass::PartsRelationshipDefinition* BundleClass::createPartsDefinition() const {
    return new PartsRelationshipDefinition;
}

// ---- "example_root" and "example_item" ----

ExampleRootClass::ExampleRootClass() : ObjectClassDefinition("example_root", 300) {}

ExampleRootClass::~ExampleRootClass() {
    mFirst = nullptr;
    mItems = nullptr;
    mCount = nullptr;
}

ExampleRootClass* ExampleRootClass::getInstance() {
    return TestObjectsModule::getInstance()->getExampleRootClass();
}

ModelObject* ExampleRootClass::allocate() const {
    return new ExampleRootBase;
}

void ExampleRootClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

void ExampleRootClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mCount = createCountDefinition();
    addMember(mCount.get());
    mItems = createItemsDefinition();
    addMember(mItems.get());
    mFirst = createFirstDefinition();
    addMember(mFirst.get());
}

ExampleRootClass::CountAttributeDefinition* ExampleRootClass::createCountDefinition() const {
    return new CountAttributeDefinition;
}
ExampleRootClass::ItemsRelationshipDefinition* ExampleRootClass::createItemsDefinition() const {
    return new ItemsRelationshipDefinition;
}
ExampleRootClass::FirstRelationshipDefinition* ExampleRootClass::createFirstDefinition() const {
    return new FirstRelationshipDefinition;
}

ExampleItemClass::ExampleItemClass() : ObjectClassDefinition("example_item", 301) {}

ExampleItemClass* ExampleItemClass::getInstance() {
    return TestObjectsModule::getInstance()->getExampleItemClass();
}

ModelObject* ExampleItemClass::allocate() const {
    return new ExampleItemBase;
}

// With no members of its own, this class leaves addMembers to its base and has nothing to release
// in a destructor.
void ExampleItemClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

// ---- "anonymous" ----

AnonymousClass::AnonymousClass() : ObjectClassDefinition("anonymous", 0) {}

AnonymousClass::~AnonymousClass() {
    mValue = nullptr;
}

AnonymousClass* AnonymousClass::getInstance() {
    return TestObjectsModule::getInstance()->getAnonymousClass();
}

ModelObject* AnonymousClass::allocate() const {
    return new AnonymousBase;
}

void AnonymousClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

void AnonymousClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mValue = createValueDefinition();
    addMember(mValue.get());
}

AnonymousClass::ValueAttributeDefinition* AnonymousClass::createValueDefinition() const {
    return new ValueAttributeDefinition;
}

// ---- "slot" ----

SlotClass::SlotClass() : ObjectClassDefinition("slot", 1023) {}

SlotClass::~SlotClass() {
    mShelf = nullptr;
    mClip = nullptr;
}

SlotClass* SlotClass::getInstance() {
    return TestObjectsModule::getInstance()->getSlotClass();
}

ModelObject* SlotClass::allocate() const {
    return new SlotBase;
}

void SlotClass::initParentClass() {
    setParentClass(coreObjectClass(this));
}

void SlotClass::addMembers() {
    ObjectClassDefinition::addMembers();
    mClip = createClipDefinition();
    addMember(mClip.get());
    mShelf = createShelfDefinition();
    addMember(mShelf.get());
}

SlotClass::ClipRelationshipDefinition* SlotClass::createClipDefinition() const {
    return new ClipRelationshipDefinition;
}
SlotClass::ShelfRelationshipDefinition* SlotClass::createShelfDefinition() const {
    return new ShelfRelationshipDefinition;
}

// ---- storage ----

void SampleDataBase::doSetInts(std::vector<int32_t> const& value) {
    if (mInts != value)
        mInts = value;
}

int NodeBase::sLiveCount = 0;

// Ties each relationship object to this node and to its definition; the storage operations pass
// these objects along when they announce a change. The counter is a plain int, so it is exact only
// while nodes are made and released on one thread.
NodeBase::NodeBase() {
    ++sLiveCount;
    NodeClass* c = NodeClass::getInstance();
    mChildrenRelationship.init(this, c->getChildrenRelationshipDefinition());
    mLinkRelationship.init(this, c->getLinkRelationshipDefinition());
    mAttachmentRelationship.init(this, c->getAttachmentRelationshipDefinition());
    mClipsRelationship.init(this, c->getClipsRelationshipDefinition());
    mFavouriteRelationship.init(this, c->getFavouriteRelationshipDefinition());
}

// The index runs from 0 to the child count, and the count itself appends; keeping to that range is
// the caller's duty. With children [a, c], adding b at 1 gives [a, b, c]. The list and the parent
// link agree before descendantAdded is called.
void NodeBase::addChild(NodeBase* item, unsigned long index) {
    aboutToInsertItem(&mChildrenRelationship, item, index);
    mChildren.emplace(mChildren.begin() + static_cast<std::ptrdiff_t>(index), item);
    item->setParentRelationship(&mChildrenRelationship);
    descendantAdded(item);
}

// The position is looked up, so an item that is not a child leaves the node untouched and nothing
// is announced. The deleted flag only goes into the announcement; the storage steps are the same
// for both values.
void NodeBase::removeChild(NodeBase* item, bool deleted) {
    int64_t index = mChildrenRelationship.indexOf(item);
    if (index < 0)
        return;
    aboutToRemoveItem(&mChildrenRelationship, item, static_cast<unsigned long>(index), deleted);
    // Erasing the entry may drop the last other reference. This one keeps the item alive until its
    // parent link is cleared below.
    SmartPtr<ModelObject> kept = mChildren[static_cast<size_t>(index)];
    mChildren.erase(mChildren.begin() + index);
    item->setParentRelationship(nullptr);
}

// One announcement stands for the whole list. The parent links are cleared while the vector still
// holds the children, because clear may destroy them.
void NodeBase::removeAllChildren() {
    aboutToRemoveAllItems(&mChildrenRelationship);
    for (SmartPtr<ModelObject> const& child : mChildren)
        child->setParentRelationship(nullptr);
    mChildren.clear();
}

// Setting the present object again ends here without an announcement. The old attachment loses its
// parent link before the assignment, which may release it. A null value just empties the field.
void NodeBase::setAttachment(NodeBase* value) {
    if (mAttachment.get() == value)
        return;
    aboutToChangeOneToOneRelationship(&mAttachmentRelationship, value, true);
    if (mAttachment)
        mAttachment->setParentRelationship(nullptr);
    mAttachment = value;
    if (value) {
        value->setParentRelationship(&mAttachmentRelationship);
        descendantAdded(value);
    }
}

// The link is weak: the target gets no parent link, is not reported as a descendant and is not
// kept alive. Unlike setAttachment, this announces the change even when the value stays the same.
void NodeBase::setLink(NodeBase* value) {
    aboutToChangeOneToOneRelationship(&mLinkRelationship, value, false);
    mLink = value;
}

std::vector<std::string>* Node::sLog = nullptr;

// A node gives its label and any other object the name of its class, so a slot appears as "slot".
// Null has its own text because hooks may name an object that is not there.
std::string Node::labelOf(ModelObject const* object) {
    if (!object)
        return "null";
    if (auto const* node = dynamic_cast<NodeBase const*>(object))
        return node->getLabel().getStdString();
    return object->getDefinition()->getName().getStdString();
}

void Node::log(std::string const& event) const {
    if (sLog)
        sLog->push_back(event);
}

// Leaving early spares the building of the string when no log is set; the other hooks do likewise.
// A node "a" put below "b" gives "added a to b".
void Node::addedToAncestor(ModelObject* ancestor) {
    if (!sLog)
        return;
    log("added " + labelOf(this) + " to " + labelOf(ancestor));
}

// This node is the one that leaves: "removing a from b kept", or "deleted" at the end when it goes
// for good.
void Node::aboutToRemoveFromAncestor(ModelObject* ancestor, bool deleted) {
    if (!sLog)
        return;
    log("removing " + labelOf(this) + " from " + labelOf(ancestor) + (deleted ? " deleted" : " kept"));
}

// This node is the one being left, so the labels come in the other order: "descendant a leaves b
// deleted".
void Node::aboutToRemoveDescendant(ModelObject* descendant, bool deleted) {
    if (!sLog)
        return;
    log("descendant " + labelOf(descendant) + " leaves " + labelOf(this) + (deleted ? " deleted" : " kept"));
}

void Node::afterClone(ModelObject const* source) {
    if (!sLog)
        return;
    log("cloned " + labelOf(this) + " from " + labelOf(source));
}

void Node::afterRead(pindra::core::ReadOptions*) {
    if (!sLog)
        return;
    log("read " + labelOf(this));
}

void Node::onMessageFromAncestor(pindra::core::MessageId*, void*) {
    if (!sLog)
        return;
    log("message " + labelOf(this));
}

// The line is written before the label is tested, so a node labelled "bad" still shows up as
// "checked bad" ahead of the exception. If the base check throws, no line is written.
void Node::checkInvariant() const {
    NodeBase::checkInvariant();
    if (sLog)
        log("checked " + labelOf(this));
    if (getLabel() == String("bad"))
        throw pindra::core::InvariantFailedException(this, nullptr);
}

BundleBase::BundleBase() {
    mMainRelationship.init(this, BundleClass::getInstance()->getMainRelationshipDefinition());
    mPartsRelationship.init(this, BundleClass::getInstance()->getPartsRelationshipDefinition());
}

ExampleRootBase::ExampleRootBase() {
    // The relationships are found by name here: the test class keeps no getters for them.
    ClassDefinition* c = ExampleRootClass::getInstance();
    // The casts are unchecked, so "items" must stay a one-to-many and "first" a one-to-one
    // relationship. Both lookups need addMembers to have run.
    mItemsRelationship.init(this, static_cast<pindra::core::OneToManyRelationshipDefinition*>(
                                      c->getRelationshipDefinition(String("items"))));
    mFirstRelationship.init(this, static_cast<pindra::core::OneToOneRelationshipDefinition*>(
                                      c->getRelationshipDefinition(String("first"))));
}

// Items are appended, and each must be non-null because its parent link is set at once. The first
// object is stored as a bare pointer without a parent link, so something else, such as the item
// list, must keep it alive.
void ExampleRootBase::initForTest(int32_t count, std::vector<ModelObject*> const& items, ModelObject* first) {
    mCount = count;
    for (ModelObject* item : items) {
        mItems.emplace_back(item);
        item->setParentRelationship(&mItemsRelationship);
    }
    mFirst = first;
}

SlotBase::SlotBase() {
    mClipRelationship.init(this, SlotClass::getInstance()->getClipRelationshipDefinition());
    mShelfRelationship.init(this, SlotClass::getInstance()->getShelfRelationshipDefinition());
}

// Stands apart from setClip so that a subclass can act on the change and still leave the storage
// work to setClip.
void SlotBase::doSetClip(NodeBase* clip) {
    setClip(clip);
}

// Takes the same steps as NodeBase::setAttachment. Only the last argument of the announcement
// varies: true for a plain change, false while doReleaseClipForMove is at work.
void SlotBase::setClip(NodeBase* clip) {
    if (mClip.get() == clip)
        return;
    aboutToChangeOneToOneRelationship(&mClipRelationship, clip, !mReleasingClipForMove);
    if (mClip)
        mClip->setParentRelationship(nullptr);
    mClip = clip;
    if (clip) {
        clip->setParentRelationship(&mClipRelationship);
        descendantAdded(clip);
    }
}

// An empty slot returns without running the hook. Otherwise the slot gives up its reference here,
// so whoever moves the clip must hold one of its own to keep it alive.
void SlotBase::doReleaseClipForMove() {
    if (!mClip)
        return;
    mReleasingClipForMove = true;
    doSetClip(nullptr);
    mReleasingClipForMove = false;
}

void SlotBase::addShelfItem(NodeBase* item, unsigned long index) {
    aboutToInsertItem(&mShelfRelationship, item, index);
    mShelf.emplace(mShelf.begin() + static_cast<std::ptrdiff_t>(index), item);
    item->setParentRelationship(&mShelfRelationship);
    descendantAdded(item);
}

// The index is taken as given: it must be the position of this very item, or one node would be
// erased and another would lose its parent link. With the shelf [a, b, c], removing b takes index
// 1 and leaves [a, c].
void SlotBase::removeShelfItem(NodeBase* item, unsigned long index, bool deleted) {
    aboutToRemoveItem(&mShelfRelationship, item, index, deleted);
    SmartPtr<ModelObject> kept = mShelf[index];
    mShelf.erase(mShelf.begin() + static_cast<std::ptrdiff_t>(index));
    item->setParentRelationship(nullptr);
}

void SlotBase::removeAllShelfItems() {
    aboutToRemoveAllItems(&mShelfRelationship);
    for (SmartPtr<ModelObject> const& item : mShelf)
        item->setParentRelationship(nullptr);
    mShelf.clear();
}

// ---- module ----

TestObjectsModule* TestObjectsModule::sInstance = nullptr;

// The guard looks at the static instance and not at the model passed in, so while one module
// lives, a call with another model registers nothing. The local SmartPtr holds the module through
// registration and init.
void TestObjectsModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    TestModelModule::registerModule(model);
    SmartPtr<TestObjectsModule> module(new TestObjectsModule);
    model->registerModule(module.get());
    module->init();
}

// The instance is set before the first class definition is made, so getInstance answers already
// during construction. The getter of a class not yet created gives null at that stage.
TestObjectsModule::TestObjectsModule() : ModuleDefinition("test_objects") {
    sInstance = this;
    mSampleDataClass = new SampleDataClass;
    registerClass(mSampleDataClass.get());
    mNodeClass = new NodeClass;
    registerClass(mNodeClass.get());
    mBundleClass = new BundleClass;
    registerClass(mBundleClass.get());
    mExampleRootClass = new ExampleRootClass;
    registerClass(mExampleRootClass.get());
    mExampleItemClass = new ExampleItemClass;
    registerClass(mExampleItemClass.get());
    mAnonymousClass = new AnonymousClass;
    registerClass(mAnonymousClass.get());
    mSlotClass = new SlotClass;
    registerClass(mSlotClass.get());
}

// The instance is cleared first, so from here on registerModule can build a new module. The
// classes then go in the reverse order of their creation.
TestObjectsModule::~TestObjectsModule() {
    sInstance = nullptr;
    mSlotClass = nullptr;
    mAnonymousClass = nullptr;
    mExampleItemClass = nullptr;
    mExampleRootClass = nullptr;
    mBundleClass = nullptr;
    mNodeClass = nullptr;
    mSampleDataClass = nullptr;
}

// Each pass finishes for all classes before the next starts, so every class has its parent when
// members are added, and every member exists when invariants are added. A new class must be listed
// here as well as registered in the constructor, or its member definitions stay null.
void TestObjectsModule::init() {
    addDependency(TestModelModule::getInstance());
    pindra::core::ObjectClassDefinition* classes[] = {mSampleDataClass.get(),  mNodeClass.get(),
                                                      mBundleClass.get(),      mExampleRootClass.get(),
                                                      mExampleItemClass.get(), mAnonymousClass.get(),
                                                      mSlotClass.get()};
    for (auto* classDefinition : classes)
        classDefinition->initParentClass();
    for (auto* classDefinition : classes)
        classDefinition->addMembers();
    for (auto* classDefinition : classes)
        classDefinition->addInvariants();
}

} // namespace testmodel
