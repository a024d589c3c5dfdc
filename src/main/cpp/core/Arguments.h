// The values of one node message: up to six typed slots in a fixed-size record that fits one 128-byte block
// of the base library's lock-free pool (the heap when there is no pool or it is full).
//
// Records are created on the model thread (and on the audio thread for messages back to the model), handed
// over with a message id through the node manager's rings, read by the receiver's onMessage and then
// deleted by the delivery code. A record is written by one thread before it is handed over and read by one
// thread afterwards; creating and deleting records is lock-free from any thread.
//
// A record owns its data blocks and holds one reference to each of its strings; both are released when the
// record is deleted, whether or not the message was delivered. Reading a string hands the receiver a
// reference of its own, so reading it again is harmless.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <cstddef>
#include <cstdint>

namespace engine {

class EngineNode;

class Arguments {
public:
    static constexpr int MAX_SLOTS = 6;
    static constexpr size_t POOL_BLOCK_SIZE = 128;
    static constexpr uint32_t MAX_DATA_SIZE = 65535;

    enum SlotType : int16_t {
        INT = 1,
        INT64 = 2,
        BOOL = 3,
        FLOAT = 4,
        DOUBLE = 5,
        DATA = 6,
        POINTER = 7,
        NODE_POINTER = 8,
        STRING = 9,
        BEAT_TIME = 10,
    };

    Arguments() = default;
    virtual ~Arguments();
    Arguments(Arguments const&) = delete;
    Arguments& operator=(Arguments const&) = delete;

    // Records live in pool blocks: new and delete go through the pool.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;
    static void* operator new(size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    // A block for a record: from the 128-byte pool, else from the heap. Never null.
    static void* getBlockFromPool();
    // Back to the pool, or to the heap when it did not come from the pool.
    static void freeBlockToPool(void* block);
    // The blocks getBlockFromPool took from the heap (no pool, or none free in it) since the start: each
    // an allocation wherever the record was made, the audio thread included. Any thread.
    static long getPoolMissCount();

    // Each appends one slot (five for a time signature) and returns the record; at most six slots.
    Arguments* addInt(int value);
    Arguments* addInt64(int64_t value);
    Arguments* addBool(bool value);
    Arguments* addFloat(float value);
    Arguments* addDouble(double value);
    // A new uninitialised 32-byte-aligned block of size bytes (at most 65535) owned by the record, for the
    // caller to fill. Throws std::bad_alloc and leaves the record unchanged when there is no memory.
    void* addVoidData(uint32_t size);
    Arguments* addVoidDataByCopy(void const* source, uint32_t size);
    Arguments* addPointer(void* pointer);
    // A pointer whose object the message hands over to its receiver (a larger list, new processors, new
    // delay lines): read as a POINTER slot. The node manager hands it over when it applies the message
    // (handOverOwnedPointers); a record deleted before that, with its change set destroyed unapplied or
    // its message dropped for want of a node, deletes the object as a T. Model thread.
    template <typename T>
    Arguments* addOwnedPointer(T* pointer) {
        static uint16_t const deleter = registerPointerDeleter([](void* p) { delete static_cast<T*>(p); });
        return addPointerWithDeleter(pointer, deleter);
    }
    // The receiver has the owned pointers now: the record no longer deletes them. Any thread.
    void handOverOwnedPointers();
    Arguments* addNodePointer(EngineNode* node);
    // Takes a reference to the string's buffer.
    Arguments* addString(base::core::String const& string);
    Arguments* addBeatTime(BeatTime value);
    Arguments* addTimeSignature(TimeSignature const& signature);

    // Slot i as the requested type; the type is not checked.
    int getInt(size_t i) const { return mSlots[i].value.i32; }
    int64_t getInt64(size_t i) const { return mSlots[i].value.i64; }
    bool getBool(size_t i) const { return mSlots[i].value.b; }
    float getFloat(size_t i) const { return mSlots[i].value.f; }
    double getDouble(size_t i) const { return mSlots[i].value.d; }
    void* getData(size_t i) const { return mSlots[i].value.pointer; }
    uint16_t getDataSize(size_t i) const { return mSlots[i].size; }
    void* getPointer(size_t i) const { return mSlots[i].value.pointer; }
    EngineNode* doGetNodePointer(size_t i) const { return mSlots[i].value.node; }
    // A string sharing the record's buffer; the record keeps its own reference until it is deleted.
    base::core::String getString(size_t i) const { return base::core::String(mSlots[i].value.string); }
    BeatTime getBeatTime(size_t i) const { return mSlots[i].value.i64; }
    // Slots i to i + 4.
    TimeSignature getTimeSignature(size_t i) const;

    int getCount() const { return mCount; }
    int16_t getSlotType(size_t i) const { return mSlots[i].type; }

    static Arguments* createWithInt(int value);
    static Arguments* createWithInt(int first, int second);
    static Arguments* createWithInt64(int64_t value);
    static Arguments* createWithBool(bool value);
    static Arguments* createWithFloat(float value);
    static Arguments* createWithDouble(double value);
    static Arguments* createWithDouble(double first, double second);
    static Arguments* createWithIntBool(int first, bool second);
    static Arguments* createWithIntDouble(int first, double second);
    static Arguments* createWithIntFloat(int first, float second);
    static Arguments* createWithPointer(void* pointer);
    static Arguments* createWithNodePointer(EngineNode* node);
    static Arguments* createWithString(base::core::String const& string);
    static Arguments* createWithBeatTime(BeatTime value);
    template <typename T>
    static Arguments* create(T value);

private:
    using PointerDeleter = void (*)(void*);
    // The table of deleters an owned pointer's slot names by index (in its size field, plus 1).
    static constexpr uint16_t MAX_POINTER_DELETERS = 64;
    static uint16_t registerPointerDeleter(PointerDeleter deleter);
    Arguments* addPointerWithDeleter(void* pointer, uint16_t deleter);

    struct Slot {
        union {
            int32_t i32;
            int64_t i64;
            bool b;
            float f;
            double d;
            void* pointer;
            EngineNode* node;
            base::core::StringBuffer const* string;
        } value;
        int16_t type;
        // DATA: the block's size. POINTER: 0 for a plain pointer, else 1 + the index of the deleter of
        // the object it owns.
        uint16_t size;
    };

    Slot& nextSlot(SlotType type);

    Slot mSlots[MAX_SLOTS];
    int32_t mCount = 0;
};

template <>
Arguments* Arguments::create<int>(int value);
template <>
Arguments* Arguments::create<bool>(bool value);
template <>
Arguments* Arguments::create<double>(double value);
template <>
Arguments* Arguments::create<TimeSignature>(TimeSignature value);

} // namespace engine
