/*
 * Fills, reads back and releases the records that carry message values. The add methods take slots
 * in order through nextSlot, and the create functions chain them onto a fresh record. A slot's
 * type and size fields then tell the destructor what it must release. Memory for the records goes
 * through one pair of pool functions, while data blocks come straight from the C heap. The deleter
 * table and the miss counter are shared by the whole process and are atomic.
 */
#include "src/main/cpp/core/Arguments.h"

#include "base/core/Assert.h"
#include "base/core/TemporaryAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

// Pool blocks are requested by this constant and not by the record's real size, so a larger record
// would write past its block.
static_assert(sizeof(Arguments) <= Arguments::POOL_BLOCK_SIZE, "a record must fit one pool block");

namespace {

// A plain statistic that orders no other memory, so relaxed access is enough.
std::atomic<long> gPoolMisses{0};

} // namespace

// Both heap routes count as a miss: no pool at all, or a pool that returned a block from outside
// its own range, which contains detects.
void* Arguments::getBlockFromPool() {
    base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(POOL_BLOCK_SIZE);
    if (pool == nullptr) {
        gPoolMisses.fetch_add(1, std::memory_order_relaxed);
        void* block = std::malloc(sizeof(Arguments));
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    // The pool falls back to a heap block itself when it is full or its search finds no free bit.
    void* block = pool->allocateBlock();
    if (!pool->contains(block))
        gPoolMisses.fetch_add(1, std::memory_order_relaxed);
    return block;
}

long Arguments::getPoolMissCount() {
    return gPoolMisses.load(std::memory_order_relaxed);
}

// Makes the same pool lookup as getBlockFromPool, so a block from malloc meets free and a block
// from the pool object, heap fallback included, returns to that object.
void Arguments::freeBlockToPool(void* block) {
    base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(POOL_BLOCK_SIZE);
    if (pool == nullptr)
        std::free(block);
    else
        pool->releaseBlock(block);
}

// The requested size is ignored, so a derived class may not add fields: without a pool the block
// is exactly sizeof(Arguments).
void* Arguments::operator new(size_t) {
    return getBlockFromPool();
}

void Arguments::operator delete(void* block) noexcept {
    freeBlockToPool(block);
}

namespace {

// Filled from the front and never shrunk, so an index stored in a slot stays valid for the life of
// the process.
std::atomic<void (*)(void*)> pointerDeleters[64];
std::atomic<uint16_t> pointerDeleterCount{0};

} // namespace

// Only the first mCount slots are initialised, so only those are visited. Plain pointers (size 0)
// and node pointers are left alone because the record does not own them. An owned pointer with
// size 3 is deleted by table entry 2.
Arguments::~Arguments() {
    for (int i = 0; i < mCount; ++i) {
        Slot& slot = mSlots[i];
        if (slot.type == DATA)
            std::free(slot.value.pointer);
        else if (slot.type == STRING && slot.value.string != nullptr)
            slot.value.string->decrementRefCount();
        else if (slot.type == POINTER && slot.size != 0 && slot.value.pointer != nullptr)
            pointerDeleters[slot.size - 1].load(std::memory_order_acquire)(slot.value.pointer);
    }
}

// Runs once per pointer type, from the function-local static in addOwnedPointer. The atomic
// increment gives types registering at the same time different entries; 63 is the last index
// accepted. The release store pairs with the destructor's acquire load.
uint16_t Arguments::registerPointerDeleter(PointerDeleter deleter) {
    static_assert(sizeof pointerDeleters / sizeof pointerDeleters[0] == MAX_POINTER_DELETERS);
    uint16_t const index = pointerDeleterCount.fetch_add(1, std::memory_order_acq_rel);
    if (index >= MAX_POINTER_DELETERS)
        QUENDA_ILLEGAL_STATE("too many kinds of owned node message pointers");
    pointerDeleters[index].store(deleter, std::memory_order_release);
    return index;
}

// The shift by one keeps size 0 free to mean a pointer that is not owned: deleter 0 is stored as
// 1.
Arguments* Arguments::addPointerWithDeleter(void* pointer, uint16_t deleter) {
    Slot& slot = nextSlot(POINTER);
    slot.value.pointer = pointer;
    slot.size = uint16_t(deleter + 1);
    return this;
}

// Only the ownership mark goes; the pointer values stay readable through getPointer. Calling it
// again changes nothing.
void Arguments::handOverOwnedPointers() {
    for (int i = 0; i < mCount; ++i)
        if (mSlots[i].type == POINTER)
            mSlots[i].size = 0;
}

// Zeroing all eight bytes first matters because the slot array starts uninitialised and narrow
// types write only part of the union. The size is cleared too, so that a new POINTER slot starts
// as not owned.
Arguments::Slot& Arguments::nextSlot(SlotType type) {
    QUENDA_ASSERT(mCount < MAX_SLOTS, "a node message carries at most six values");
    Slot& slot = mSlots[mCount];
    slot.value.i64 = 0;
    slot.type = type;
    slot.size = 0;
    ++mCount;
    return slot;
}

Arguments* Arguments::addInt(int value) {
    nextSlot(INT).value.i32 = value;
    return this;
}

Arguments* Arguments::addInt64(int64_t value) {
    nextSlot(INT64).value.i64 = value;
    return this;
}

Arguments* Arguments::addBool(bool value) {
    nextSlot(BOOL).value.b = value;
    return this;
}

Arguments* Arguments::addFloat(float value) {
    nextSlot(FLOAT).value.f = value;
    return this;
}

Arguments* Arguments::addDouble(double value) {
    nextSlot(DOUBLE).value.d = value;
    return this;
}

// Size 0 still allocates one byte, so the caller gets a real block, while the slot records 0. The
// upper limit comes from the 16-bit size field.
void* Arguments::addVoidData(uint32_t size) {
    QUENDA_ASSERT(size <= MAX_DATA_SIZE, "node message data is at most 65535 bytes");
    // Allocated before the slot is taken, so that a failure leaves the record as it was.
    void* block = nullptr;
    if (posix_memalign(&block, 32, size == 0 ? 1 : size) != 0 || block == nullptr)
        throw std::bad_alloc();
    Slot& slot = nextSlot(DATA);
    slot.value.pointer = block;
    slot.size = uint16_t(size);
    return block;
}

// With size 0 the source is never read and may be null.
Arguments* Arguments::addVoidDataByCopy(void const* source, uint32_t size) {
    void* block = addVoidData(size);
    if (size != 0)
        std::memcpy(block, source, size);
    return this;
}

Arguments* Arguments::addPointer(void* pointer) {
    nextSlot(POINTER).value.pointer = pointer;
    return this;
}

Arguments* Arguments::addNodePointer(EngineNode* node) {
    nextSlot(NODE_POINTER).value.node = node;
    return this;
}

// The extra reference keeps the buffer alive after the caller's string is gone. A string without a
// buffer is stored as null, which the destructor skips.
Arguments* Arguments::addString(base::core::String const& string) {
    base::core::StringBuffer const* buffer = string.getStringBuffer();
    if (buffer != nullptr)
        buffer->incrementRefCount();
    nextSlot(STRING).value.string = buffer;
    return this;
}

Arguments* Arguments::addBeatTime(BeatTime value) {
    nextSlot(BEAT_TIME).value.i64 = value;
    return this;
}

// The order of these five slots is the layout getTimeSignature reads back, so both must change
// together. It leaves room for just one more value in the record.
Arguments* Arguments::addTimeSignature(TimeSignature const& signature) {
    addInt(signature.getValue());
    addBeatTime(signature.getStartTime());
    addInt(signature.getStartMeasure());
    addInt(signature.getStartTicks());
    return addBool(signature.isClipTimeSignature());
}

// The index may be 0 or 1 at most, since the signature ends at slot i + 4 and the last slot is 5.
TimeSignature Arguments::getTimeSignature(size_t i) const {
    return TimeSignature(getInt(i), getBeatTime(i + 1), getInt(i + 2), getInt(i + 3), getBool(i + 4));
}

Arguments* Arguments::createWithInt(int value) {
    return (new Arguments())->addInt(value);
}

Arguments* Arguments::createWithInt(int first, int second) {
    return (new Arguments())->addInt(first)->addInt(second);
}

Arguments* Arguments::createWithInt64(int64_t value) {
    return (new Arguments())->addInt64(value);
}

Arguments* Arguments::createWithBool(bool value) {
    return (new Arguments())->addBool(value);
}

Arguments* Arguments::createWithFloat(float value) {
    return (new Arguments())->addFloat(value);
}

Arguments* Arguments::createWithDouble(double value) {
    return (new Arguments())->addDouble(value);
}

Arguments* Arguments::createWithDouble(double first, double second) {
    return (new Arguments())->addDouble(first)->addDouble(second);
}

Arguments* Arguments::createWithIntBool(int first, bool second) {
    return (new Arguments())->addInt(first)->addBool(second);
}

Arguments* Arguments::createWithIntDouble(int first, double second) {
    return (new Arguments())->addInt(first)->addDouble(second);
}

Arguments* Arguments::createWithIntFloat(int first, float second) {
    return (new Arguments())->addInt(first)->addFloat(second);
}

Arguments* Arguments::createWithPointer(void* pointer) {
    return (new Arguments())->addPointer(pointer);
}

Arguments* Arguments::createWithNodePointer(EngineNode* node) {
    return (new Arguments())->addNodePointer(node);
}

Arguments* Arguments::createWithString(base::core::String const& string) {
    return (new Arguments())->addString(string);
}

Arguments* Arguments::createWithBeatTime(BeatTime value) {
    return (new Arguments())->addBeatTime(value);
}

// The header declares the general template without a body, so a type needs its own specialisation
// to link.
template <>
Arguments* Arguments::create<int>(int value) {
    return createWithInt(value);
}

template <>
Arguments* Arguments::create<bool>(bool value) {
    return createWithBool(value);
}

template <>
Arguments* Arguments::create<double>(double value) {
    return createWithDouble(value);
}

template <>
Arguments* Arguments::create<TimeSignature>(TimeSignature value) {
    return (new Arguments())->addTimeSignature(value);
}

} // namespace engine
