// Objects of the plug-in host by id: the list of all registered objects in registration order and an
// id-indexed array for lookups from any thread.
//
// Changes (putObject, removeObject) and the list belong to the host's main thread. getObject is safe from
// any thread, audio threads included: a reader takes its reference to the current array under a short
// spin lock that the replacement of the array also takes, so an array is never freed under a reader;
// a replaced array lives on until its last reader releases it. Each registered object holds one reference
// of the registry. enterObject lets a reader take a hold of the object itself (its own count, which the main
// thread waits for before it removes the object) under the lock that also clears a slot, so that the
// object it is handed cannot be removed and freed between the lookup and the hold.
#pragma once

#include "base/core/Assert.h"
#include "base/core/Object.h"
#include "base/core/Thread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

template <typename T>
class PluginObjectRegistry : public base::core::NonCopyable, public base::core::NonMovable {
public:
    // The id-indexed slots; reference-counted so that a reader keeps an array that was replaced meanwhile.
    class ObjectArray : public base::core::Object {
    public:
        explicit ObjectArray(int slotCount)
            : mSlotCount(slotCount), mSlots(std::make_unique<std::atomic<T*>[]>(static_cast<size_t>(slotCount))) {
            for (int i = 0; i < slotCount; ++i)
                mSlots[static_cast<size_t>(i)].store(nullptr, std::memory_order_relaxed);
        }
        int getSlotCount() const noexcept { return mSlotCount; }
        T* get(int id) const noexcept {
            return id >= 0 && id < mSlotCount ? mSlots[static_cast<size_t>(id)].load(std::memory_order_acquire) : nullptr;
        }
        void set(int id, T* object) noexcept { mSlots[static_cast<size_t>(id)].store(object, std::memory_order_release); }

    private:
        int mSlotCount;
        std::unique_ptr<std::atomic<T*>[]> mSlots;
    };

    PluginObjectRegistry(base::core::ThreadId mainThread, int initialCapacity)
        : mMainThread(mainThread), mArray(new ObjectArray(initialCapacity)) {
        mArray.load()->incrementRefCount();
    }

    ~PluginObjectRegistry() {
        for (T* object : mObjects)
            object->decrementRefCount();
        mArray.load()->decrementRefCount();
    }

    // Main thread only.
    void putObject(int id, T* object) {
        QUENDA_ASSERT(isMainThread(), "plug-in objects are registered on the host's main thread");
        QUENDA_ASSERT(id >= 0, "a plug-in object id is never negative");
        QUENDA_ASSERT(object != nullptr, "only objects are registered");
        if (id < 0 || object == nullptr)
            return;
        object->incrementRefCount();
        mObjects.push_back(object);
        ObjectArray* current = mArray.load(std::memory_order_relaxed);
        if (id < current->getSlotCount()) {
            current->set(id, object);
            return;
        }
        ObjectArray* grown = new ObjectArray(std::max(2 * current->getSlotCount(), id + 5));
        for (int i = 0; i < current->getSlotCount(); ++i)
            grown->set(i, current->get(i));
        grown->set(id, object);
        grown->incrementRefCount();
        lock();
        mArray.store(grown, std::memory_order_release);
        unlock();
        current->decrementRefCount();
    }

    // Any thread. Null for an id that is not registered, also for one outside the array.
    T* getObject(int id) const {
        ObjectArray* array = acquireArray();
        T* object = array->get(id);
        array->decrementRefCount();
        return object;
    }

    // Any thread. The object of id when enter(object) takes it, else null; enter runs under the lock of the
    // slots, with the object still registered. No allocation: a real-time thread may call it.
    template <typename Enter>
    T* enterObject(int id, Enter const& enter) const noexcept {
        lock();
        T* object = mArray.load(std::memory_order_acquire)->get(id);
        if (object != nullptr && !enter(*object))
            object = nullptr;
        unlock();
        return object;
    }

    // Main thread only. An id that is not registered changes nothing.
    void removeObject(int id) {
        QUENDA_ASSERT(isMainThread(), "plug-in objects are removed on the host's main thread");
        ObjectArray* current = mArray.load(std::memory_order_relaxed);
        T* object = current->get(id);
        if (object == nullptr)
            return;
        // Under the lock: an enterObject that found the object has finished with it.
        lock();
        current->set(id, nullptr);
        unlock();
        auto position = std::find(mObjects.begin(), mObjects.end(), object);
        if (position != mObjects.end()) {
            mObjects.erase(position);
            object->decrementRefCount();
        }
    }

    // Main thread only; in registration order.
    std::vector<T*> const& getAllObjects() const noexcept { return mObjects; }
    int getCount() const noexcept { return static_cast<int>(mObjects.size()); }
    bool isEmpty() const noexcept { return mObjects.empty(); }
    int getCapacity() const {
        ObjectArray* array = acquireArray();
        int count = array->getSlotCount();
        array->decrementRefCount();
        return count;
    }
    bool isMainThread() const noexcept { return base::core::Thread::getCurrentThreadId() == mMainThread; }

private:
    void lock() const noexcept {
        while (mArrayLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() const noexcept { mArrayLock.clear(std::memory_order_release); }

    ObjectArray* acquireArray() const {
        lock();
        ObjectArray* array = mArray.load(std::memory_order_acquire);
        array->incrementRefCount();
        unlock();
        return array;
    }

    base::core::ThreadId mMainThread;
    std::vector<T*> mObjects;
    std::atomic<ObjectArray*> mArray;
    mutable std::atomic_flag mArrayLock = ATOMIC_FLAG_INIT;
};
